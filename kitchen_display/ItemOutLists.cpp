/*
 * Reads order rows from the store and turns them into plain ItemOutRow values, so the caller never
 * holds an open recordset. The waiting and served lists go through one shared row builder and add
 * their own fields; the take-away and area lists fill a row field by field, since they show other
 * columns. The kitchen-row condition is text appended to an open WHERE clause, so it must come
 * before any ORDER BY. Nothing is kept between calls but the connection: each list is a fresh
 * query.
 */
#include "ItemOutLists.h"

#include "VbRuntime.h"

#include <AdoRecordset.h>
#include <basADODB.h>

namespace ZAN {
namespace {

// The kitchen rows the pass hands out.
const QString kKitchenRows = QStringLiteral(
    " AND i.Qty > 0 AND i.KPort <> '補單' AND substr(i.RefKPType, 1, 1) = 'K'");

using basADODB::FieldText;

// Goes through the field's text and takes its leading number, so an empty text counts as 0.
double number(platform::AdoRecordset& rows, const char* field)
{
    return vb::Val(FieldText(rows, QString::fromLatin1(field)));
}

// The query must select both columns. Qty 3 with DelMark 1 gives "2".
QString netQuantity(platform::AdoRecordset& rows)
{
    return ItemOutLists::NumberText(number(rows, "Qty") - number(rows, "DelMark"));
}

// The calling query must select every column read here. itemName, servedTime and headRemark stay
// empty for the caller to fill.
ItemOutRow tableRow(platform::AdoRecordset& rows)
{
    ItemOutRow row;
    row.rno = long(number(rows, "RNo"));
    row.orderKey = FieldText(rows, QStringLiteral("OrderPID"));
    const QString table = FieldText(rows, QStringLiteral("TblName"));
    // A table text such as "外帶1" names no seat, so the order key is shown in its place.
    row.table = ItemOutLists::IsTakeAway(table) ? row.orderKey : table;
    row.quantity = netQuantity(rows);
    row.remark = FieldText(rows, QStringLiteral("Remark"));
    row.flavour = ItemOutLists::FlavourText(FieldText(rows, QStringLiteral("PriceCap")), row.remark);
    // Cuts a stored "12:34:56" to "12:34".
    row.orderTime = FieldText(rows, QStringLiteral("OrderTime")).left(5);
    return row;
}

}  // namespace

ItemOutLists::ItemOutLists(platform::AdoConnection connection) : connection_(std::move(connection)) {}

// Only the start counts, so "外帶3" matches; a text of fewer than two characters never does.
bool ItemOutLists::IsTakeAway(const QString& tableText)
{
    const QString firstTwo = tableText.left(2);
    return firstTwo == u"外帶" || firstTwo == u"外賣";
}

// Null and the empty text are caught before formatting, so a row not yet served shows a blank and
// no made-up time.
QString ItemOutLists::ClockTime(const QVariant& value)
{
    return value.isNull() || vb::CStr(value).isEmpty() ? QString() : vb::Format(value, QStringLiteral("hh:mm"));
}

// Converting to a number and back drops padding: "2.50" becomes "2.5".
QString ItemOutLists::NumberText(const QVariant& value)
{
    return vb::CStr(vb::Val(value));
}

// Caption "大" with remark "少冰" gives "[大]少冰".
QString ItemOutLists::FlavourText(const QString& priceCap, const QString& remark)
{
    return priceCap.isEmpty() ? remark : u'[' + priceCap + u']' + remark;
}

std::vector<ItemOutRow> ItemOutLists::waiting(const QString& itemName)
{
    std::vector<ItemOutRow> list;
    // The head is matched on key and date together, which ties a row to the order of its own day.
    // As an inner join it also leaves out a row without a head.
    platform::AdoRecordset rows = connection_.execute(
        QStringLiteral("SELECT i.RNo, i.OrderPID, i.TblName, i.Qty, i.Remark, i.DelMark, i.OrderTime, i.PriceCap, "
                       "h.Remark AS RemarkH FROM ORDERH h JOIN ORDERI i ON (i.OrderPID = h.OrderPID AND "
                       "i.OrderDate = h.OrderDate) WHERE i.ItemName = ? AND i.OPDate IS NULL AND i.UpdDate IS NULL") +
            kKitchenRows + QStringLiteral(" ORDER BY i.FileDate, i.RNo"),
        {itemName});
    for (; !rows.eof(); rows.moveNext()) {
        ItemOutRow row = tableRow(rows);
        if (vb::Val(row.quantity) == 0)
            continue;  // voided whole: nothing to hand out
        row.headRemark = FieldText(rows, QStringLiteral("RemarkH"));
        list.push_back(row);
    }
    return list;
}

// The caller passes now, so the window follows the program's clock and not the store server's.
// With now at 13:00, a row served at 11:00 exactly is already out. Rows served together share one
// time, so RNo settles their order.
std::vector<ItemOutRow> ItemOutLists::served(const QString& itemName, const QDateTime& now)
{
    std::vector<ItemOutRow> list;
    platform::AdoRecordset rows = connection_.execute(
        QStringLiteral("SELECT i.RNo, i.OrderPID, i.TblName, i.Qty, i.Remark, i.PriceCap, i.DelMark, i.OrderTime, "
                       "i.UpdDate FROM ORDERI i WHERE i.ItemName = ? AND i.OPDate IS NULL") +
            kKitchenRows + QStringLiteral(" AND i.UpdDate IS NOT NULL AND i.UpdDate > ? ORDER BY i.UpdDate DESC, i.RNo DESC"),
        {itemName, now.addSecs(-2 * 3600)});
    for (; !rows.eof(); rows.moveNext()) {
        ItemOutRow row = tableRow(rows);
        row.servedTime = ClockTime(rows.value(QStringLiteral("UpdDate")));
        list.push_back(row);
    }
    return list;
}

// The station condition is left off on purpose of the query: rows of stations outside K are listed
// too, while the reprint group stays out. Rows whose net quantity is 0 are skipped. The table and
// flavour fields stay empty.
std::vector<ItemOutRow> ItemOutLists::takeAwayOrder(const QString& orderKey)
{
    std::vector<ItemOutRow> list;
    platform::AdoRecordset rows = connection_.execute(
        QStringLiteral("SELECT RNo, ItemName, OrderPID, TblName, Qty, Remark, DelMark, OrderTime, UpdDate FROM ORDERI "
                       "WHERE OPDate IS NULL AND OrderPID = ? AND Qty > 0 AND KPort <> '補單' ORDER BY FileDate, RNo"),
        {orderKey});
    for (; !rows.eof(); rows.moveNext()) {
        ItemOutRow row;
        row.rno = long(number(rows, "RNo"));
        row.quantity = netQuantity(rows);
        if (vb::Val(row.quantity) == 0)
            continue;
        row.itemName = FieldText(rows, QStringLiteral("ItemName"));
        row.remark = FieldText(rows, QStringLiteral("Remark"));
        row.orderTime = FieldText(rows, QStringLiteral("OrderTime")).left(5);
        row.servedTime = ClockTime(rows.value(QStringLiteral("UpdDate")));
        row.orderKey = FieldText(rows, QStringLiteral("OrderPID"));
        list.push_back(row);
    }
    return list;
}

// An empty result keeps an unknown table apart from a table whose area number is 0.
std::optional<long> ItemOutLists::areaOfTable(const QString& tableName)
{
    platform::AdoRecordset rows =
        connection_.execute(QStringLiteral("SELECT AreaNo FROM TBLINFO WHERE TblName = ?"), {tableName});
    if (rows.eof())
        return std::nullopt;
    return long(vb::Val(rows.value(0)));
}

// The area is a column of the order head, hence the join. DelMark is not read, so a row with Qty 2
// and DelMark 1 shows "2" here but "1" in the waiting list.
std::vector<ItemOutRow> ItemOutLists::otherItemsOfArea(long areaNo)
{
    std::vector<ItemOutRow> list;
    platform::AdoRecordset rows = connection_.execute(
        QStringLiteral("SELECT i.RNo, i.TblName, i.ItemName, i.Qty, i.Remark, i.OrderPID FROM ORDERH h "
                       "JOIN ORDERI i ON (i.OrderPID = h.OrderPID AND i.OrderDate = h.OrderDate) "
                       "WHERE h.AreaNo = ? AND i.OPDate IS NULL AND i.UpdDate IS NULL") +
            kKitchenRows + QStringLiteral(" ORDER BY i.FileDate, i.RNo"),
        {qlonglong(areaNo)});
    for (; !rows.eof(); rows.moveNext()) {
        ItemOutRow row;
        row.rno = long(number(rows, "RNo"));
        row.table = FieldText(rows, QStringLiteral("TblName"));
        row.itemName = FieldText(rows, QStringLiteral("ItemName"));
        row.quantity = NumberText(FieldText(rows, QStringLiteral("Qty")));
        row.remark = FieldText(rows, QStringLiteral("Remark"));
        row.orderKey = FieldText(rows, QStringLiteral("OrderPID"));
        list.push_back(row);
    }
    return list;
}

// Row number and order key must both match, so a number that belongs to another order in the store
// is not taken for the line shown.
bool ItemOutLists::waits(long rno, const QString& orderKey)
{
    return !connection_
                .execute(QStringLiteral("SELECT i.RNo FROM ORDERI i WHERE i.RNo = ? AND i.OrderPID = ? "
                                        "AND i.OPDate IS NULL AND i.UpdDate IS NULL") +
                             kKitchenRows,
                         {qlonglong(rno), orderKey})
                .eof();
}

}  // namespace ZAN
