// Reading, ordering and paging the shown rows (see OrderRows.h).
#include "OrderRows.h"
#include <basADODB.h>

#include <VbRuntime.h>

#include <algorithm>

namespace kitchen_display {
namespace {

using basADODB::FieldText;

}  // namespace

// The tuple compares its members from left to right, so the member order here is the sort order,
// and rowsFrom relies on the same order to find a page start. The time compares as text, which
// follows the clock because it is "hh:mm:ss": "09:05:00" comes before "12:30:00".
OrderRow::Place OrderRow::place() const
{
    return {orderDate, orderTime, orderKey, storeID, group, lineNumber, rowNumber};
}

OrderRow orderRowFromRecord(const platform::AdoRecordset& rows)
{
    OrderRow row;
    row.rowNumber = long(vb::Val(rows.value(QStringLiteral("RNo"))));
    QVariant date = rows.value(QStringLiteral("OrderDate"));
    // A value that is not a date leaves orderDate invalid, and waitedTooLong then never counts the
    // row as waiting.
    if (vb::IsDate(date))
        row.orderDate = vb::CDate(date);
    row.orderTime = FieldText(rows, QStringLiteral("OrderTime"));
    row.orderKey = FieldText(rows, QStringLiteral("OrderPID"));
    row.tableName = FieldText(rows, QStringLiteral("TblName"));
    row.storeID = FieldText(rows, QStringLiteral("StoreID"));
    row.group = FieldText(rows, QStringLiteral("KPort"));
    row.lineNumber = long(vb::Val(rows.value(QStringLiteral("ListNo"))));
    row.quantity = vb::Val(rows.value(QStringLiteral("Qty")));
    row.voided = vb::Val(rows.value(QStringLiteral("DelMark")));
    row.itemName = FieldText(rows, QStringLiteral("ItemName"));
    row.itemType = FieldText(rows, QStringLiteral("ItemType"));
    row.remark = FieldText(rows, QStringLiteral("Remark"));
    row.kitchenType = FieldText(rows, QStringLiteral("RefKPType"));
    row.preparedAt = FieldText(rows, QStringLiteral("KSMark"));
    row.updateText = FieldText(rows, QStringLiteral("UpdDate"));
    return row;
}

// Reads forward from the record set's current position and leaves it at the end; it does not
// rewind first.
QVector<OrderRow> orderedRows(platform::AdoRecordset& rows)
{
    QVector<OrderRow> ordered;
    for (; !rows.eof(); rows.moveNext())
        ordered.append(orderRowFromRecord(rows));
    // std::sort does not keep equal elements in order; the row number at the end of place()
    // settles ties between rows of the same line.
    std::sort(ordered.begin(), ordered.end(),
              [](const OrderRow& a, const OrderRow& b) { return a.place() < b.place(); });
    return ordered;
}

QVector<OrderRow> rowsFrom(const QVector<OrderRow>& ordered, const std::optional<OrderRow::Place>& pageStart)
{
    if (!pageStart)
        return ordered;
    // The binary search needs the rows sorted by place, as orderedRows leaves them. With places 1,
    // 3 and 4 and a page start of 2, whose row has gone, it stops at 3. When every row lies before
    // the start, the page is empty.
    auto first = std::partition_point(ordered.begin(), ordered.end(),
                                      [&](const OrderRow& row) { return row.place() < *pageStart; });
    return QVector<OrderRow>(first, ordered.end());
}

}  // namespace kitchen_display
