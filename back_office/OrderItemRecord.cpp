// The ORDERI columns the writers of both programs share.
#include "OrderItemRecord.h"

namespace fdORDERI {

using import_service::ColumnKind;
using import_service::RecordColumn;

// RNo is left out, since an update names its row by RNo in the WHERE clause instead. FileDate and
// UpdDate are in neither list, so a writer that sets them has to add them itself.
QList<RecordColumn> leadingColumns(const ORDERI_Rec& r)
{
    // The kind decides how the value is converted when bound: a Date that is no date becomes null,
    // Text is trimmed, and a Number goes through Val. Name and value stand in the same entry, so
    // the order here cannot mix up columns.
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

// The flags are bits and can be combined: 0 adds neither optional column, WithServType |
// WithStoreID (3) adds both.
QList<RecordColumn> trailingColumns(const ORDERI_Rec& r, int withColumns)
{
    QList<RecordColumn> columns = {
        {QStringLiteral("ItemCode"), ColumnKind::Text, r.ItemCode},
        {QStringLiteral("OrderUserID"), ColumnKind::Text, r.OrderUserID},
        {QStringLiteral("RefCheckNo"), ColumnKind::Text, r.RefCheckNo},
        {QStringLiteral("RefKPType"), ColumnKind::Text, r.RefKPType},
    };
    // Leaving a column out differs from writing it empty: an update then does not touch it, and an
    // insert leaves it to the table's default.
    if (withColumns & WithServType)
        columns.append({QStringLiteral("ServType"), ColumnKind::Text, r.ServType});
    columns.append({QStringLiteral("KSMark"), ColumnKind::Text, r.KSMark});
    if (withColumns & WithStoreID)
        columns.append({QStringLiteral("StoreID"), ColumnKind::Text, r.StoreID});
    return columns;
}

}  // namespace fdORDERI
