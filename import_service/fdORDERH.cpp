// The ORDERH writers over the shared record writer.
#include "fdORDERH.h"
#include "RecordWriter.h"


namespace fdORDERH {
namespace {

using import_service::ColumnKind;
using import_service::RecordColumn;

// Columns OPDate to StoreID, as the insert and the update write them.
QList<RecordColumn> writtenColumns(const ORDERH_Rec& r)
{
    // Name, kind and value travel together, so the order here sets the order in both statements.
    // RNo is left out because the insert gets it back from the database and the update needs it in
    // its WHERE clause; FileDate and UpdDate are left out because each writer stamps them
    // differently. An OPDate that is no date is bound as NULL, which keeps the head open.
    return {
        {QStringLiteral("OPDate"), ColumnKind::Date, r.OPDate},
        {QStringLiteral("OrderPID"), ColumnKind::Text, r.OrderPID},
        {QStringLiteral("OrderDate"), ColumnKind::Date, r.OrderDate},
        {QStringLiteral("AreaNo"), ColumnKind::Number, r.AreaNo},
        {QStringLiteral("TblNo"), ColumnKind::Number, r.TblNo},
        {QStringLiteral("TblName"), ColumnKind::Text, r.TblName},
        {QStringLiteral("TblSeq"), ColumnKind::Number, r.TblSeq},
        {QStringLiteral("OrderAmt"), ColumnKind::Number, r.OrderAmt},
        {QStringLiteral("CheckNo"), ColumnKind::Text, r.CheckNo},
        {QStringLiteral("BillTime"), ColumnKind::Text, r.BillTime},
        {QStringLiteral("CustTotal"), ColumnKind::Number, r.CustTotal},
        {QStringLiteral("CustCount01"), ColumnKind::Number, r.CustCount01},
        {QStringLiteral("CustCount02"), ColumnKind::Number, r.CustCount02},
        {QStringLiteral("CustCount03"), ColumnKind::Number, r.CustCount03},
        {QStringLiteral("CustCount04"), ColumnKind::Number, r.CustCount04},
        {QStringLiteral("ServID"), ColumnKind::Text, r.ServID},
        {QStringLiteral("UserID"), ColumnKind::Text, r.UserID},
        {QStringLiteral("Remark"), ColumnKind::Text, r.Remark},
        {QStringLiteral("POSID"), ColumnKind::Text, r.POSID},
        {QStringLiteral("StoreID"), ColumnKind::Text, r.StoreID},
    };
}

// Shared by ORDERH_Insert and ADD_ORDERH, so both write the same row: 21 columns with 20
// parameters, as FileDate is an expression. UpdDate is not named and takes the column's default.
QList<RecordColumn> insertedColumns(const ORDERH_Rec& r)
{
    QList<RecordColumn> columns = writtenColumns(r);
    columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
    return columns;
}

// The error box names the writer; the statement goes to the activity log.
const import_service::InsertReport kInsertReport{QStringLiteral("ADD_ORDERH"), false};
const QString kTable = QStringLiteral("ORDERH");

}  // namespace

// The record is const here, so the new RNo is not stored in it as ADD_ORDERH does.
import_service::RowInsert ORDERH_Insert(const ORDERH_Rec& record)
{
    return import_service::rowInsert(kTable, insertedColumns(record), kInsertReport);
}

bool ADD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection)
{
    // RNo is passed by reference to receive the new number; it is not among the columns, so an old
    // value in it has no effect on the insert.
    return import_service::addRow(connection, kTable, insertedColumns(record), kInsertReport, record.RNo);
}

// Binds the 20 written columns and then RNo, 21 parameters in all. The record's own FileDate and
// UpdDate are neither read nor changed.
bool UPD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection)
{
    QList<RecordColumn> columns = writtenColumns(record);
    columns.append({QStringLiteral("FileDate"), ColumnKind::Keep, {}});
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Now, {}});
    return import_service::updateRow(connection, kTable, columns, record.RNo, QStringLiteral("UPD_ORDERH"));
}

}  // namespace fdORDERH
