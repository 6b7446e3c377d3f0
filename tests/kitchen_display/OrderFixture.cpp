/*
 * Writes order rows straight into ORDERI so that a kitchen test starts from a known state.
 * addOrder turns each dish name of an order into an Item and hands it to addItem, which inserts
 * one row and returns its number. The row goes in without a served date, and a second statement
 * adds one where the state calls for it.
 */
#include "OrderFixture.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <basBase.h>

namespace kitchen_test {

long addItem(platform::AdoConnection& connection, const Item& item)
{
    // These three are pieces of SQL, not values, since they may be NULL or a column name; the
    // other values are bound.
    QString updDate = QStringLiteral("NULL");
    QString opDate = QStringLiteral("NULL");
    QString mark = QStringLiteral("''");
    switch (item.state) {
    case Item::State::Open: break;
    case Item::State::Prepared:
        updDate = basBase::QuotDate(QDate(2001, 1, 1));
        mark = QStringLiteral("'12:01:00'");
        break;
    // Names the column, so the served time equals the row's own filing time. That needs a stored
    // row, hence the later UPDATE.
    case Item::State::Served: updDate = QStringLiteral("FileDate"); break;
    case Item::State::Closed: opDate = basBase::QuotDate(item.orderDate); break;
    }
    platform::AdoRecordset inserted = connection.execute(
        QStringLiteral("INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, ItemName, "
                       "ItemType, Price, Qty, KPort, POSID, DelMark, Remark, FileDate, UpdDate, RefKPType, ServType, "
                       "KSMark, StoreID, RefCheckNo) VALUES (") +
            opDate + QStringLiteral(", ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ") + mark +
            QStringLiteral(", ?, '機:1') RETURNING RNo"),
        {item.orderKey, basBase::StoredDateText(item.orderDate), item.orderTime, item.tableName, item.lineNumber,
         item.itemName, item.itemType, item.price, item.qty, item.group, item.posID, item.voided, item.remark,
         platform::Clock::now(), item.kitchenType, item.servType, item.storeID});
    long rowNumber = long(inserted.value(0).toLongLong());
    // Only Prepared and Served rows get here.
    if (item.state != Item::State::Open && item.state != Item::State::Closed)
        connection.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ") + updDate + QStringLiteral(" WHERE RNo = ?"),
                           {qlonglong(rowNumber)});
    return rowNumber;
}

void addOrder(platform::AdoConnection& connection, const Order& order, const QString& posID)
{
    int line = 0;
    for (const QString& name : order.items) {
        Item item;
        item.orderKey = order.key;
        item.tableName = order.table;
        item.orderTime = order.time;
        item.itemName = name;
        // Lines count from 1 in the order of the names.
        item.lineNumber = ++line;
        item.posID = posID;
        if (order.key.startsWith(QStringLiteral("外帶")))
            item.servType = QStringLiteral("外帶");
        addItem(connection, item);
    }
}

}  // namespace kitchen_test
