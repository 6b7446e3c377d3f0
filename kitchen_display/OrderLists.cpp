/*
 * Reads the rows of the served and the pre-order list, turns them into tab-separated grid lines,
 * and writes the one change that belongs to each list. Both queries go through rowsOf, and the
 * time and key it puts into a row are what the two updates later need to find the group again.
 * Nothing is cached, so a list shows the state at the moment of its query.
 */
#include "OrderLists.h"

#include "VbRuntime.h"

#include <AdoRecordset.h>
#include <Clock.h>

namespace ZAN {

OrderLists::OrderLists(platform::AdoConnection connection) : connection_(std::move(connection)) {}

// withServeTime must match the query: UpdDate is read only when set, and the pre-order SELECT does
// not deliver that column.
std::vector<ListedOrderRow> OrderLists::rowsOf(const QString& sql, const QVariantList& parameters,
                                                bool withServeTime)
{
    std::vector<ListedOrderRow> rows;
    for (platform::AdoRecordset set = connection_.execute(sql, parameters); !set.eof(); set.moveNext()) {
        ListedOrderRow row;
        row.orderTime = vb::CStr(set.value(QStringLiteral("OrderTime")));
        row.orderKey = vb::CStr(set.value(QStringLiteral("OrderPID")));
        row.itemName = vb::CStr(set.value(QStringLiteral("ItemName")));
        // Passing through a number evens out the notation, so "2.00" is listed as "2".
        row.qty = vb::CStr(vb::Val(set.value(QStringLiteral("Qty"))));
        row.remark = vb::CStr(set.value(QStringLiteral("Remark")));
        if (withServeTime)
            row.served = vb::CStr(set.value(QStringLiteral("UpdDate")));
        rows.push_back(row);
    }
    return rows;
}

std::vector<ListedOrderRow> OrderLists::servedWithinAnHour()
{
    const QDateTime anHourAgo = platform::Clock::now().addSecs(-3600);
    return rowsOf(QStringLiteral("SELECT OrderTime, TblName, OrderPID, ItemName, Qty, FileDate, Remark, UpdDate "
                                 "FROM ORDERI WHERE OPDate IS NULL AND KPort <> '補單' AND UpdDate >= ? "
                                 "ORDER BY OrderTime, FileDate, OrderPID"),
                  {anHourAgo}, true);
}

std::vector<ListedOrderRow> OrderLists::preOrders()
{
    // One clock reading serves both the time and the date limit, so they cannot fall on different
    // sides of midnight.
    const QDateTime now = platform::Clock::now();
    return rowsOf(QStringLiteral("SELECT OrderTime, TblName, OrderPID, ItemName, Qty, FileDate, Remark FROM ORDERI "
                                 "WHERE OPDate IS NULL AND KPort <> '補單' AND OrderTime > ? AND OrderDate >= ? "
                                 "ORDER BY OrderTime, FileDate, OrderPID"),
                  {vb::Format(now, QStringLiteral("hh:mm:ss")), now.date()}, false);
}

void OrderLists::takeBackServeMark(const QString& orderKey, const QString& orderTime)
{
    // KSMark goes back to the empty text and not to NULL, because OrderChanges::markServed looks
    // for KSMark = '' when it fills in the time of marking.
    connection_.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = NULL, KSMark = '' "
                                       "WHERE OPDate IS NULL AND OrderPID = ? AND OrderTime = ?"),
                        {orderKey, orderTime});
}

void OrderLists::releasePreOrder(const QString& orderKey, const QString& orderTime)
{
    // The seconds are cut off: at 14:30:42 the group gets "14:30:00", which is no longer later
    // than the clock, so preOrders stops listing it.
    const QString thisMinute = vb::Format(platform::Clock::now(), QStringLiteral("hh:mm")) + QStringLiteral(":00");
    connection_.execute(
        QStringLiteral("UPDATE ORDERI SET OrderTime = ? WHERE OPDate IS NULL AND OrderPID = ? AND OrderTime = ?"),
        {thisMinute, orderKey, orderTime});
}

QStringList OrderLists::GridLines(const std::vector<ListedOrderRow>& rows, bool withServeTime)
{
    QStringList lines;
    QString previousTime;
    bool first = true;
    for (const ListedOrderRow& row : rows) {
        // The cells follow the grid's columns, and OrderListWindow::chosenGroup relies on time in
        // column 0 and key in column 1. Times 12:00:00, 12:00:00, 12:30:00 show as 12:00:00,
        // blank, 12:30:00, even when the first two belong to different orders.
        QStringList cells{first || row.orderTime != previousTime ? row.orderTime : QString(), row.orderKey,
                          row.itemName, row.qty, row.remark};
        if (withServeTime)
            cells << row.served;
        lines << cells.join(u'\t');
        previousTime = row.orderTime;
        first = false;
    }
    return lines;
}

}  // namespace ZAN
