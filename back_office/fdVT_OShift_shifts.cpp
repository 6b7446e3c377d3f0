// fdVT_OShift: the shift table, its writers and the opening of the next
// shift of a day. Shift ids are texts ("1", "2" ... "10") compared as
// numbers; the unique index on (OPDate, ShiftID) refuses a shift that
// another station opened first.
#include "ShiftValues.h"
#include "SqlValues.h"
#include "TableWriter.h"
#include "fdQM3.h"
#include "fdVT_OShift.h"

#include <AdoRecordset.h>
#include <StoreSchema.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <algorithm>

namespace fdVT_OShift {
namespace {

using back_office::ColumnKind;
using Column = back_office::FieldColumn<OShiftRec>;

// The columns in statement order (FileDate is added by the writer).
const std::vector<Column> kColumns{
    {"OPDate", ColumnKind::Date, &OShiftRec::OPDate},
    {"ShiftID", ColumnKind::Text, &OShiftRec::ShiftID},
    {"ShiftName", ColumnKind::Text, &OShiftRec::ShiftName},
    {"UserID", ColumnKind::Text, &OShiftRec::UserID},
    {"TimeB", ColumnKind::Text, &OShiftRec::TimeB},
    {"TimeE", ColumnKind::Text, &OShiftRec::TimeE},
    {"InvNoB", ColumnKind::Text, &OShiftRec::InvNoB},
    {"InvNoE", ColumnKind::Text, &OShiftRec::InvNoE},
    {"U_CashAmt", ColumnKind::Number, &OShiftRec::U_CashAmt},
    {"U_CardAmt", ColumnKind::Number, &OShiftRec::U_CardAmt},
    {"U_CardTxnCount", ColumnKind::Number, &OShiftRec::U_CardTxnCount},
    {"U_T100", ColumnKind::Number, &OShiftRec::U_T100},
    {"U_T200", ColumnKind::Number, &OShiftRec::U_T200},
    {"U_T210", ColumnKind::Number, &OShiftRec::U_T210},
    {"U_S01", ColumnKind::Number, &OShiftRec::U_S01},
    {"U_S02", ColumnKind::Number, &OShiftRec::U_S02},
    {"U_S03", ColumnKind::Number, &OShiftRec::U_S03},
    {"U_F100", ColumnKind::Number, &OShiftRec::U_F100},
    {"U_F50", ColumnKind::Number, &OShiftRec::U_F50},
    {"U_AddCashAmt", ColumnKind::Number, &OShiftRec::U_AddCashAmt},
    {"U_AddCardAmt", ColumnKind::Number, &OShiftRec::U_AddCardAmt},
    {"U_AddCount", ColumnKind::Number, &OShiftRec::U_AddCount},
    {"U_TxnAmt", ColumnKind::Number, &OShiftRec::U_TxnAmt},
    {"U_TxnCount", ColumnKind::Number, &OShiftRec::U_TxnCount},
    {"InvAmt", ColumnKind::Number, &OShiftRec::InvAmt},
    {"InvCount", ColumnKind::Number, &OShiftRec::InvCount},
    {"InvDelCount", ColumnKind::Number, &OShiftRec::InvDelCount},
    {"UCardAmt", ColumnKind::Number, &OShiftRec::UCardAmt},
    {"CheckAmt", ColumnKind::Number, &OShiftRec::CheckAmt},
    {"CashAmt", ColumnKind::Number, &OShiftRec::CashAmt},
    {"PayAmt1", ColumnKind::Number, &OShiftRec::PayAmt1},
    {"PayAmt2", ColumnKind::Number, &OShiftRec::PayAmt2},
    {"PayAmt3", ColumnKind::Number, &OShiftRec::PayAmt3},
    {"PayAmt4", ColumnKind::Number, &OShiftRec::PayAmt4},
    {"T100", ColumnKind::Number, &OShiftRec::T100},
    {"T200", ColumnKind::Number, &OShiftRec::T200},
    {"T210", ColumnKind::Number, &OShiftRec::T210},
    {"S01", ColumnKind::Number, &OShiftRec::S01},
    {"S02", ColumnKind::Number, &OShiftRec::S02},
    {"S03", ColumnKind::Number, &OShiftRec::S03},
    {"F100", ColumnKind::Number, &OShiftRec::F100},
    {"F50", ColumnKind::Number, &OShiftRec::F50},
    {"ShiftCash", ColumnKind::Number, &OShiftRec::ShiftCash},
    {"ExpCash", ColumnKind::Number, &OShiftRec::ExpCash},
    {"SendCash", ColumnKind::Number, &OShiftRec::SendCash},
    {"Reward", ColumnKind::Number, &OShiftRec::Reward},
    {"InvItemQty", ColumnKind::Number, &OShiftRec::InvItemQty},
    {"InvDelItemQty", ColumnKind::Number, &OShiftRec::InvDelItemQty},
    {"PayType1Count", ColumnKind::Number, &OShiftRec::PayType1Count},
    {"CustTotal", ColumnKind::Number, &OShiftRec::CustTotal},
    {"CustPrice", ColumnKind::Number, &OShiftRec::CustPrice},
    {"PayType2Count", ColumnKind::Number, &OShiftRec::PayType2Count},
    {"ServiceCount", ColumnKind::Number, &OShiftRec::ServiceCount},
    {"ServiceAmt", ColumnKind::Number, &OShiftRec::ServiceAmt},
    {"Discount", ColumnKind::Number, &OShiftRec::Discount},
    {"DiscountAmt", ColumnKind::Number, &OShiftRec::DiscountAmt},
    {"SaveAnt", ColumnKind::Number, &OShiftRec::SaveAnt},
    {"TAX", ColumnKind::Number, &OShiftRec::TAX},
    {"InvDelAmt", ColumnKind::Number, &OShiftRec::InvDelAmt},
    {"POSID", ColumnKind::Text, &OShiftRec::POSID},
    {"Remark", ColumnKind::Text, &OShiftRec::Remark},
    {"StoreID", ColumnKind::Text, &OShiftRec::StoreID},
};
// Shared by ADD_OSHIFT and UPD_OSHIFT, so both write to the same table under the same settings.
const back_office::TableShape kShape{QStringLiteral("OSHIFT"), true, true};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_OSHIFT")};

// A row read back: the columns of the writer's list, texts as texts (Null
// reads ""), numbers as numbers (Null reads 0).
void fillFromRow(const platform::AdoRecordset& row, OShiftRec& record)
{
    // RNo is not in kColumns, so it is read on its own. UPD_OSHIFT finds its row by this number,
    // which lets a record filled here be changed and written back.
    record.RNo = shiftNumber(row.value(QStringLiteral("RNo")));
    for (const Column& column : kColumns) {
        // Read by name, so the order in which SELECT * returns the columns does not matter.
        const QVariant value = row.value(QString::fromLatin1(column.name));
        switch (column.kind) {
        case ColumnKind::Number:
            record.*column.field = shiftNumber(value);
            break;
        case ColumnKind::Date:
            // A missing date becomes an empty text, so the field does not hold Null after a read.
            record.*column.field = vb::IsNull(value) ? QVariant(QString()) : value;
            break;
        // In this list only the Text columns come here. A column of another kind added to kColumns
        // would be read as text too, unless it gets its own case.
        default:
            record.*column.field = shiftText(value);
        }
    }
}

// The part of a shift that CheckNewShift needs; an empty timeE means the shift has not been
// closed.
struct ShiftRow {
    QString id;
    QString name;
    QString timeE;
};

}  // namespace

// May be called repeatedly, as an existing table ends it at once. It shows no message, so false is
// the caller's only sign that there is no shift table.
bool fdOSHIFT_CreateOShift()
{
    platform::AdoConnection& connection = basADODB::gCnn;
    if (fdQM3::DBTableExists(connection, QStringLiteral("OShift")))
        return true;
    // The table and its indexes as the store's schema declares them, so a
    // store set up before shifts were kept gets the same table.
    QStringList table;
    QStringList indexes;
    // Picks the statements by their wording. The blank after OSHIFT keeps out tables whose names
    // merely begin with it, and the match is case-sensitive, so rewording these statements in the
    // schema script can make them go unfound here.
    for (const QString& statement : StoreSchema::statements(StoreSchema::script(connection.engine()))) {
        if (statement.contains(QStringLiteral("TABLE IF NOT EXISTS OSHIFT ")))
            table << statement;
        else if (statement.contains(QStringLiteral(" ON OSHIFT ")))
            indexes << statement;
    }
    try {
        // The script for this engine has no statement for the table, so there is nothing to
        // create.
        if (table.isEmpty())
            return false;
        connection.execute(table.first());
    } catch (...) {
        return false;
    }
    // Runs after the table exists, as an index needs it. Each index has its own try, so one that
    // fails neither stops the next nor changes the result: true speaks for the table only.
    for (const QString& index : indexes) {
        try {
            connection.execute(index);
        } catch (...) {
        }
    }
    return true;
}

// Hands over the whole of kColumns, including TimeB as the caller set it, and puts the new row's
// number into record.RNo.
bool ADD_OSHIFT(OShiftRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// Passes every column of the list and not just the changed ones, so the record should come from
// fdOSHIFT_Get_OShift first; a field left blank would be written as blank. The row is found by
// record.RNo, not by date and shift.
bool UPD_OSHIFT(OShiftRec& record, platform::AdoConnection& connection)
{
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_OSHIFT"));
}

// The record is touched only when a row is found. False covers both no such shift and an error,
// but only the error shows a message.
bool fdOSHIFT_Get_OShift(const QVariant& opDate, const QVariant& shiftID, OShiftRec& record)
{
    try {
        // All columns are fetched because RNo and FileDate are needed besides those in kColumns.
        platform::AdoRecordset row = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM OSHIFT WHERE OPDate = ? AND ShiftID = ?"),
            {back_office::dateValue(opDate), back_office::textValue(shiftID)});
        if (row.eof())
            return false;
        fillFromRow(row, record);
        // The shift began when its row was written, whatever the caller put.
        const QVariant inserted = row.value(QStringLiteral("FileDate"));
        // Must come after fillFromRow, which has just put the stored TimeB into the record. A
        // FileDate of 2012/05/03 09:15:20 gives "09:15:20"; if FileDate is no date, the stored
        // text stays.
        if (vb::IsDate(inserted))
            record.TimeB = vb::CDate(inserted).time().toString(QStringLiteral("HH:mm:ss"));
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdOSHIFT_Get_OShift"));
        return false;
    }
}

// True means that a new shift may be opened, with its id and name in the outputs. False with an id
// names the shift that is still open; a failed query also returns false but leaves the id empty.
// Nothing is inserted here, so two stations can be given the same id, and ADD_OSHIFT is where the
// second one meets the unique index.
bool CheckNewShift(const QVariant& opDate, QString& shiftID, QString& shiftName)
{
    // The empty id is also the starting point for a day without shifts, see the addition below.
    shiftID.clear();
    try {
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT ShiftID, ShiftName, TimeE FROM OSHIFT WHERE OPDate = ?"),
            {back_office::dateValue(opDate)});
        std::vector<ShiftRow> shifts;
        for (; !rows.eof(); rows.moveNext())
            shifts.push_back({shiftText(rows.value(0)), shiftText(rows.value(1)), shiftText(rows.value(2))});
        // By number: the tenth shift comes after the ninth, not after the first.
        std::stable_sort(shifts.begin(), shifts.end(),
                         [](const ShiftRow& a, const ShiftRow& b) { return vb::Val(a.id) < vb::Val(b.id); });
        // Goes from the lowest id up and stops at the first shift without an end time, even if a
        // later one is closed. If none is open, the loop leaves the highest id in shiftID.
        for (const ShiftRow& shift : shifts) {
            shiftID = shift.id;
            shiftName = shift.name;
            if (shift.timeE.isEmpty())
                return false;
        }
        // No shifts gives 0 + 1 = "1", and a highest id of "9" gives "10". Gaps are not filled:
        // after shifts 1 and 3 comes 4.
        shiftID = QString::number(qint64(vb::Val(shiftID)) + 1);
        // Replaces the name the loop left from the last shift; for id "2" it is 第2班.
        shiftName = QStringLiteral("第") + shiftID + QStringLiteral("班");
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CheckNewShift"));
        return false;
    }
}

// The parameter is stored as text; one that does not begin with a number reads as 0.
double ShiftCashSetting()
{
    return vb::Val(basADODB::ParamValue(QStringLiteral("VT_ShiftCash")));
}

// UpdateStoreMenu compares this with the first character of each item code, so a prefix of two or
// more characters finds no item and the menu is then left unchanged. Trimming keeps a stray blank
// in the setting from causing that.
QString ItemCodePrefixSetting()
{
    return basADODB::ParamValue(QStringLiteral("VT_ItemCodePrefix")).trimmed();
}

}  // namespace fdVT_OShift
