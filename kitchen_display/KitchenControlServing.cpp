// Serve, undo and void of the kitchen control screen (see KitchenControlServing.h).
#include "KitchenControlServing.h"
#include "fdORDERI.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basBase.h>

namespace ZAN {
namespace {

// The condition shared by serve, void and quantity query. Its one placeholder is RNo, so the row
// number is bound after the values of a SET list in front of it.
const QString kOpenLine = QStringLiteral(" WHERE RNo = ? AND OPDate IS NULL AND UpdDate IS NULL");

// The void's negative line: the original copied, with the void's values.
fdORDERI::ORDERI_Rec voidRecord(const platform::AdoRecordset& line, double count, const QDateTime& now)
{
    auto field = [&line](const char* name) { return line.value(QString::fromLatin1(name)); };
    fdORDERI::ORDERI_Rec r;
    r.OrderPID = field("OrderPID");
    r.OrderDate = field("OrderDate");
    r.TblName = field("TblName");
    r.TblSeq = field("TblSeq");
    r.TypeNo = field("TypeNo");
    r.ListNo = field("ListNo");
    r.ItemName = field("ItemName");
    r.ItemType = field("ItemType");
    r.Price = field("Price");
    r.PriceType = field("PriceType");
    r.PriceCap = field("PriceCap");
    r.KPort = field("KPort");
    r.POSID = field("POSID");
    r.KPMark = field("KPMark");
    r.Remark = field("Remark");
    r.ItemCode = field("ItemCode");
    r.OrderUserID = field("OrderUserID");
    r.RefCheckNo = field("RefCheckNo");
    r.RefKPType = field("RefKPType");
    r.ServType = field("ServType");
    r.KSMark = field("KSMark");
    r.Qty = -count;
    // A void of 2 at Price 80 gives Qty -2 and Amt -160.
    r.Amt = -(vb::Val(r.Price) * count);
    r.DelMark = QStringLiteral("D");
    r.OrderTime = vb::Format(now, QStringLiteral("hh:mm:ss"));
    return r;
}

}  // namespace

// The open test is part of the UPDATE itself, so of two screens serving the same line only the
// first changes a row; the other gets false and the first time stays.
bool serveLine(platform::AdoConnection& connection, qint64 rowNumber, const QDateTime& now)
{
    long changed = 0;
    connection.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?") + kOpenLine,
                       {basBase::StoredDateText(now), rowNumber}, &changed);
    return changed > 0;
}

bool undoServe(platform::AdoConnection& connection, qint64 rowNumber)
{
    long changed = 0;
    connection.execute(
        QStringLiteral("UPDATE ORDERI SET UpdDate = NULL WHERE RNo = ? AND OPDate IS NULL AND UpdDate IS NOT NULL"),
        {rowNumber}, &changed);
    return changed > 0;
}

// 0 can also mean an open line whose units are all voided, so the answer alone does not tell the
// two apart.
double openQuantity(platform::AdoConnection& connection, qint64 rowNumber)
{
    platform::AdoRecordset line =
        connection.execute(QStringLiteral("SELECT Qty, DelMark FROM ORDERI") + kOpenLine, {rowNumber});
    if (line.eof())
        return 0;
    return vb::Val(line.value(QStringLiteral("Qty"))) - vb::Val(line.value(QStringLiteral("DelMark")));
}

VoidOutcome voidLine(platform::AdoConnection& connection, qint64 rowNumber, double count, const QDateTime& now)
{
    // Declared outside the try so that the catch block can still report through it.
    import_service::WriterFailure failure{QStringLiteral("fmKC02_cmdCancel_Click"), {}};
    try {
        connection.beginTrans();
        platform::AdoRecordset line = connection.execute(QStringLiteral("SELECT * FROM ORDERI") + kOpenLine, {rowNumber});
        const double qty = line.eof() ? 0 : vb::Val(line.value(QStringLiteral("Qty")));
        const QVariant oldMark = line.eof() ? QVariant() : line.value(QStringLiteral("DelMark"));
        const double voided = vb::Val(oldMark) + count;
        // count is a number of units from 1 up. With Qty 3 and DelMark "1", a count of 2 is
        // accepted and a count of 3 is refused, as 4 exceeds 3.
        if (line.eof() || count < 1 || voided > qty) {
            connection.rollbackTrans();
            return VoidOutcome::NothingChanged;
        }
        // The mark as read: a void of another screen in between changes nothing here.
        const bool whole = voided >= qty;
        QString sql = QStringLiteral("UPDATE ORDERI SET DelMark = ?");
        // Qty 3, DelMark "1" and count 2 store "3" and stamp UpdDate, which closes the line; count
        // 1 stores "2" and leaves it open.
        QVariantList parameters{vb::CStr(voided)};
        if (whole) {
            sql += QStringLiteral(", UpdDate = ?");
            parameters << basBase::StoredDateText(now);
        }
        // COALESCE lets a NULL mark match an empty text. The values must follow the order of the
        // marks: DelMark, UpdDate if present, RNo, old mark.
        sql += kOpenLine + QStringLiteral(" AND COALESCE(DelMark, '') = ?");
        parameters << rowNumber << vb::CStr(oldMark);
        long changed = 0;
        connection.execute(sql, parameters, &changed);
        if (changed == 0) {
            connection.rollbackTrans();
            return VoidOutcome::NothingChanged;
        }
        // Comes after the guarded update, so no negative line is written for a void that changed
        // nothing. The record copies the line as read before that update.
        fdORDERI::insertOrderItem(voidRecord(line, count, now), connection, failure);
        connection.commitTrans();
        return VoidOutcome::Voided;
    } catch (...) {
        // The error may have come from beginTrans itself, when there is nothing to roll back.
        if (connection.inTransaction())
            connection.rollbackTrans();
        failure.report();
        return VoidOutcome::Failed;
    }
}

bool ItemCodeEntry::type(const QString& character)
{
    // isDigit also accepts digits of other scripts, such as full-width ones; the comparison with
    // '9' leaves just 0 to 9.
    if (character.size() != 1 || !character.at(0).isDigit() || character.at(0).unicode() > '9')
        return false;
    // A full code stays readable until the next valid digit: after 1, 2, 3 a 4 leaves "4" and
    // answers false.
    if (text_.size() >= 3)
        text_.clear();
    text_ += character;
    return text_.size() == 3;
}

}  // namespace ZAN
