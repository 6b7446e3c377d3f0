// fdVT_OShift: the store's settings and change funds from the head office.
// The change funds of a file go in as one transaction: each allocation
// date's slips are deleted once and the file's slips of that date inserted,
// so a store keeps every allocation of a day, and a failure leaves the store
// as it was. An allocation whose date is no date is refused, never stored
// without one.
#include "HeadOfficeFile.h"
#include "RecordWriter.h"
#include "ShiftValues.h"
#include "SqlValues.h"
#include "TableWriter.h"
#include "fdVT_OShift.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QDate>
#include <QSet>
#include <optional>

namespace fdVT_OShift {
namespace {

using back_office::ColumnKind;

// Copies head office data into the store in two separate loads. fdVT_LoadHQSetting writes the
// settings row straight into store parameters. fdVT_LoadINDRAW_X first reads the delivery time and
// all allocations into memory, then lets importAllocations write them, and only afterwards tells
// the user which allocations were refused. fdVT_CheckDayINDRAW reads a day's slip back from
// M_SLIP. This column list serves both the import and ADD_M_SLIP, so a slip has the same columns
// whichever way it is written.
const std::vector<back_office::FieldColumn<MSlipRec>> kSlipColumns{
    {"SlipType", ColumnKind::Text, &MSlipRec::SlipType}, {"SlipDate", ColumnKind::Date, &MSlipRec::SlipDate},
    {"SlipNo", ColumnKind::Text, &MSlipRec::SlipNo},     {"SlipItem", ColumnKind::Text, &MSlipRec::SlipItem},
    {"SlipCode", ColumnKind::Text, &MSlipRec::SlipCode}, {"Amt", ColumnKind::Number, &MSlipRec::Amt},
    {"UserID", ColumnKind::Text, &MSlipRec::UserID},     {"UPdUserID", ColumnKind::Text, &MSlipRec::UPdUserID},
    {"Remark", ColumnKind::Text, &MSlipRec::Remark},
};
// Used by ADD_M_SLIP alone; importAllocations names the table itself and appends FileDate by hand.
const back_office::TableShape kSlipShape{QStringLiteral("M_SLIP"), true, true};

// The store's INCOP_X row, when it has one.
std::optional<platform::AdoRecordset> storeSettings(back_office::HeadOfficeFile& file)
{
    // Callers read this row by position: 0 the store name, 1 the delivery time, 2 the stamp mark,
    // 3 to 6 the invoice heading lines. Keep the order when adding a column.
    platform::AdoRecordset row = file.connection().execute(
        QStringLiteral("SELECT 店名, 配送時間, 蓋橡皮店章, 發票抬頭1, 發票抬頭2, 發票抬頭3, 發票抬頭4 FROM INCOP_X") +
            back_office::headOfficeStoreCondition(),
        back_office::headOfficeStoreKey());
    if (row.eof())
        return std::nullopt;
    return row;
}

// Turns a false result into an exception, so that a failed write ends the whole load and, inside
// importAllocations, leads to the rollback.
void setParameter(const QString& id, const QVariant& value)
{
    if (!basADODB::SetParamValue(id, value))
        throw platform::AppError(5, QStringLiteral("The store parameter could not be written: ") + id);
}

// An allocation date "101/5/3" (ROC year, month, day) as its day.
QDate allocationDay(const QString& rocDate)
{
    const QStringList parts = rocDate.split(u'/');
    if (parts.size() != 3)
        return {};
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = parts[0].trimmed().toInt(&yearOk);
    const int month = parts[1].trimmed().toInt(&monthOk);
    const int day = parts[2].trimmed().toInt(&dayOk);
    // An invalid QDate is the sign for "no date" throughout; callers test it with isValid().
    if (!yearOk || !monthOk || !dayOk || year <= 0)
        return {};
    // ROC year 101 is 101 + 1911 = 2012, so "101/5/3" becomes 3 May 2012. A day that does not
    // exist, such as "101/2/30", also comes out invalid.
    return QDate(year + 1911, month, day);
}

// One row of the file. An invalid day marks an allocation that is kept only to be reported and is
// not inserted.
struct Allocation {
    MSlipRec slip;
    QDate day;
    QString failureText;  // "轉入撥補金錯誤:" date "/" reference
};

// Keeps rows with an unreadable date as well, because fdVT_LoadINDRAW_X names them to the user
// after the import.
std::vector<Allocation> readAllocations(back_office::HeadOfficeFile& file)
{
    platform::AdoRecordset rows = file.connection().execute(
        QStringLiteral("SELECT 撥補日期, 類別, 金額, 說明, eUser FROM INDRAW_X") + back_office::headOfficeStoreCondition(),
        back_office::headOfficeStoreKey());
    std::vector<Allocation> allocations;
    for (; !rows.eof(); rows.moveNext()) {
        Allocation allocation;
        const QString date = shiftText(rows.value(0));
        MSlipRec& slip = allocation.slip;
        slip.SlipType = shiftText(rows.value(1));
        slip.Amt = shiftNumber(rows.value(2));
        slip.SlipNo = shiftText(rows.value(3));
        slip.UserID = shiftText(rows.value(4));
        slip.SlipItem = QStringLiteral("撥補金");
        slip.SlipCode = QString();
        slip.UPdUserID = QString();
        // The date exactly as the file wrote it, while SlipDate below holds the converted form:
        // "101/5/3" here, "2012/05/03" there.
        slip.Remark = date;
        allocation.day = allocationDay(date);
        slip.SlipDate = allocation.day.isValid() ? allocation.day.toString(QStringLiteral("yyyy/MM/dd")) : QString();
        allocation.failureText = QStringLiteral("轉入撥補金錯誤:") + date + u'/' + vb::CStr(slip.SlipNo);
        allocations.push_back(allocation);
    }
    return allocations;
}

// Replaces each allocation date's slips by the file's, and the delivery
// time, in one transaction. On a failure the transaction is rolled back and
// the failure reported; false.
bool importAllocations(std::vector<Allocation>& allocations, const std::optional<QString>& deliveryTime)
{
    platform::AdoConnection& store = basADODB::gCnn;
    import_service::WriterFailure failure;
    // Holds text only while an allocation's insert is running, which tells the catch block whether
    // one allocation or the import as a whole failed.
    QString failedAllocation;
    store.beginTrans();
    try {
        // Without a settings row the stored delivery time stays as it is.
        if (deliveryTime)
            setParameter(QStringLiteral("VT_MOBatch"), *deliveryTime);
        // With two allocations of 101/5/3, the first deletes that day's slips and goes in, the
        // second only goes in. Deleting again for the second would remove the first.
        QSet<QDate> cleared;
        for (Allocation& allocation : allocations) {
            if (!allocation.day.isValid())
                continue;
            if (!cleared.contains(allocation.day)) {
                // Removes all slips of the date, whatever their type; dates that the file does not
                // mention are left alone.
                store.execute(QStringLiteral("DELETE FROM M_SLIP WHERE SlipDate = ?"),
                              {back_office::dateValue(allocation.slip.SlipDate)});
                cleared.insert(allocation.day);
            }
            // Set after the delete, so a failing delete is reported as a general error and not
            // blamed on this allocation.
            failedAllocation = allocation.failureText;
            QList<import_service::RecordColumn> columns = back_office::recordColumns(kSlipColumns, allocation.slip);
            columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
            allocation.slip.RNo = import_service::insertRow(
                store, QStringLiteral("M_SLIP"), columns, import_service::InsertReport{QStringLiteral("ADD_M_SLIP")},
                failure);
            // Cleared so that a later failure, such as that of the commit, does not name an
            // allocation that went in.
            failedAllocation.clear();
        }
        store.commitTrans();
        return true;
    } catch (...) {
        // Rolled back before any message is shown, so the store is not locked while a box is open.
        // An error from the rollback itself is dropped, and the first failure is the one reported.
        try {
            store.rollbackTrans();
        } catch (...) {
        }
        if (failedAllocation.isEmpty()) {
            basBase::ShowError(QStringLiteral("fdVT_LoadINDRAW_X"));
        } else {
            failure.report();
            back_office::showHeadOfficeMessage(failedAllocation);
        }
        return false;
    }
}

}  // namespace

// Opens no transaction: when one parameter fails, the later ones are not attempted and nothing
// here takes back the earlier ones.
void fdVT_LoadHQSetting(const QString& path)
{
    back_office::HeadOfficeFile file(path);
    if (!file.isOpen())
        return;
    try {
        std::optional<platform::AdoRecordset> row = storeSettings(file);
        if (!row)
            return;
        // The rubber stamp is printed where the head office marks 0 (or nothing).
        const QString printMark = shiftNumber(row->value(2)) == 0 ? QStringLiteral("Y") : QString();
        setParameter(QStringLiteral("VT_StoreName"), shiftText(row->value(0)));
        setParameter(QStringLiteral("VT_MOBatch"), shiftText(row->value(1)));
        setParameter(QStringLiteral("InvPrintMark"), printMark);
        // Columns 3 to 6 go to InvHead0 to InvHead3.
        for (int line = 0; line < 4; ++line)
            setParameter(QStringLiteral("InvHead") + QString::number(line), shiftText(row->value(3 + line)));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdVT_LoadHQSetting"));
    }
}

// True means that the import was committed, even if some allocations were refused for their date
// or the file had none for this store.
bool fdVT_LoadINDRAW_X(const QString& path)
{
    back_office::HeadOfficeFile file(path);
    if (!file.isOpen())
        return false;
    std::optional<QString> deliveryTime;
    std::vector<Allocation> allocations;
    try {
        // A store without a settings row still gets its allocations; only the delivery time is
        // skipped.
        if (std::optional<platform::AdoRecordset> row = storeSettings(file))
            deliveryTime = shiftText(row->value(1));
        allocations = readAllocations(file);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdVT_LoadINDRAW_X"));
        return false;
    }
    if (!importAllocations(allocations, deliveryTime))
        return false;
    // Told after the commit, so that no box waits while the store is locked.
    for (const Allocation& allocation : allocations)
        if (!allocation.day.isValid())
            back_office::showHeadOfficeMessage(allocation.failureText);
    return true;
}

// Gives the slip with the lowest RNo when the day has several. False stands both for a day without
// slips and for a reported error; when no slip is found, both outputs keep the caller's values.
bool fdVT_CheckDayINDRAW(const QVariant& slipDate, QString& slipNo, double& amount)
{
    try {
        platform::AdoRecordset row = basADODB::gCnn.execute(
            QStringLiteral("SELECT SlipNo, Amt FROM M_SLIP WHERE SlipDate = ? ORDER BY RNo"),
            {back_office::dateValue(slipDate)});
        if (row.eof())
            return false;
        slipNo = shiftText(row.value(0));
        amount = shiftNumber(row.value(1));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdVT_CheckDayINDRAW"));
        return false;
    }
}

// Writes on the caller's connection and puts the new row's number into record.RNo.
bool ADD_M_SLIP(MSlipRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kSlipShape, back_office::recordColumns(kSlipColumns, record),
                                     back_office::WriterReport{QStringLiteral("ADD_M_SLIP")}, &record.RNo);
}

}  // namespace fdVT_OShift
