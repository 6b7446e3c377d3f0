// The ORDERI writers over the shared record writer.
#include "fdORDERI.h"
#include "RecordWriter.h"


namespace fdORDERI {
namespace {

using import_service::ColumnKind;
using import_service::RecordColumn;

// Columns OPDate to Remark.
QList<RecordColumn> leadingColumns(const ORDERI_Rec& r)
{
    return {
        {QStringLiteral("OPDate"), ColumnKind::Date, r.OPDate},
        {QStringLiteral("OrderPID"), ColumnKind::Text, r.OrderPID},
        {QStringLiteral("OrderDate"), ColumnKind::Date, r.OrderDate},
        {QStringLiteral("OrderTime"), ColumnKind::Text, r.OrderTime},
        {QStringLiteral("TblName"), ColumnKind::Text, r.TblName},
        {QStringLiteral("TblSeq"), ColumnKind::Number, r.TblSeq},
        {QStringLiteral("TypeNo"), ColumnKind::Number, r.TypeNo},
        {QStringLiteral("ListNo"), ColumnKind::Number, r.ListNo},
        {QStringLiteral("ItemName"), ColumnKind::Text, r.ItemName},
        {QStringLiteral("ItemType"), ColumnKind::Text, r.ItemType},
        {QStringLiteral("Price"), ColumnKind::Number, r.Price},
        {QStringLiteral("Qty"), ColumnKind::Number, r.Qty},
        {QStringLiteral("Amt"), ColumnKind::Number, r.Amt},
        {QStringLiteral("PriceType"), ColumnKind::Text, r.PriceType},
        {QStringLiteral("PriceCap"), ColumnKind::Text, r.PriceCap},
        {QStringLiteral("KPort"), ColumnKind::Text, r.KPort},
        {QStringLiteral("POSID"), ColumnKind::Text, r.POSID},
        {QStringLiteral("DelMark"), ColumnKind::Text, r.DelMark},
        {QStringLiteral("KPMark"), ColumnKind::Text, r.KPMark},
        {QStringLiteral("Remark"), ColumnKind::Text, r.Remark},
    };
}

// Columns ItemCode to StoreID, but ServType only when it is written.
QList<RecordColumn> trailingColumns(const ORDERI_Rec& r, bool withServType)
{
    QList<RecordColumn> columns = {
        {QStringLiteral("ItemCode"), ColumnKind::Text, r.ItemCode},
        {QStringLiteral("OrderUserID"), ColumnKind::Text, r.OrderUserID},
        {QStringLiteral("RefCheckNo"), ColumnKind::Text, r.RefCheckNo},
        {QStringLiteral("RefKPType"), ColumnKind::Text, r.RefKPType},
    };
    if (withServType)
        columns.append({QStringLiteral("ServType"), ColumnKind::Text, r.ServType});
    columns.append({QStringLiteral("KSMark"), ColumnKind::Text, r.KSMark});
    columns.append({QStringLiteral("StoreID"), ColumnKind::Text, r.StoreID});
    return columns;
}

QList<RecordColumn> insertedColumns(const ORDERI_Rec& r)
{
    QList<RecordColumn> columns = leadingColumns(r) + trailingColumns(r, true);
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Null, {}});
    columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
    return columns;
}

// The error box shows the statement after the writer's name.
const import_service::InsertReport kInsertReport{QStringLiteral("ADD_ORDERI:"), true};
const QString kTable = QStringLiteral("ORDERI");

}  // namespace

import_service::RowInsert ORDERI_Insert(const ORDERI_Rec& record)
{
    return import_service::rowInsert(kTable, insertedColumns(record), kInsertReport);
}

bool ADD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection)
{
    return import_service::addRow(connection, kTable, insertedColumns(record), kInsertReport, record.RNo);
}

bool UPD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection)
{
    QList<RecordColumn> columns = leadingColumns(record);
    columns.append({QStringLiteral("FileDate"), ColumnKind::Keep, {}});
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Now, {}});
    columns += trailingColumns(record, false);
    return import_service::updateRow(connection, kTable, columns, record.RNo, QStringLiteral("UPD_ORDERI"));
}

}  // namespace fdORDERI
