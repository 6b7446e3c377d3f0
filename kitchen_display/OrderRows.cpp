// Reading, ordering and paging the shown rows (see OrderRows.h).
#include "OrderRows.h"

#include <VbRuntime.h>

#include <algorithm>

namespace kitchen_display {
namespace {

QString text(const platform::AdoRecordset& rows, const char* name)
{
    return vb::CStr(rows.value(QString::fromLatin1(name)));
}

}  // namespace

OrderRow::Place OrderRow::place() const
{
    return {orderDate, orderTime, orderKey, storeID, group, lineNumber, rowNumber};
}

OrderRow orderRowFromRecord(const platform::AdoRecordset& rows)
{
    OrderRow row;
    row.rowNumber = long(vb::Val(rows.value(QStringLiteral("RNo"))));
    QVariant date = rows.value(QStringLiteral("OrderDate"));
    if (vb::IsDate(date))
        row.orderDate = vb::CDate(date);
    row.orderTime = text(rows, "OrderTime");
    row.orderKey = text(rows, "OrderPID");
    row.tableName = text(rows, "TblName");
    row.storeID = text(rows, "StoreID");
    row.group = text(rows, "KPort");
    row.lineNumber = long(vb::Val(rows.value(QStringLiteral("ListNo"))));
    row.quantity = vb::Val(rows.value(QStringLiteral("Qty")));
    row.voided = vb::Val(rows.value(QStringLiteral("DelMark")));
    row.itemName = text(rows, "ItemName");
    row.itemType = text(rows, "ItemType");
    row.remark = text(rows, "Remark");
    row.kitchenType = text(rows, "RefKPType");
    row.preparedAt = text(rows, "KSMark");
    row.updateText = text(rows, "UpdDate");
    return row;
}

QVector<OrderRow> orderedRows(platform::AdoRecordset& rows)
{
    QVector<OrderRow> ordered;
    for (; !rows.eof(); rows.moveNext())
        ordered.append(orderRowFromRecord(rows));
    std::sort(ordered.begin(), ordered.end(),
              [](const OrderRow& a, const OrderRow& b) { return a.place() < b.place(); });
    return ordered;
}

QVector<OrderRow> rowsFrom(const QVector<OrderRow>& ordered, const std::optional<OrderRow::Place>& pageStart)
{
    if (!pageStart)
        return ordered;
    auto first = std::partition_point(ordered.begin(), ordered.end(),
                                      [&](const OrderRow& row) { return row.place() < *pageStart; });
    return QVector<OrderRow>(first, ordered.end());
}

}  // namespace kitchen_display
