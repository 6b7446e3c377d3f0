// The ORDERI rows that an order's marked-item tickets print (KPort "P*"),
// read as they are now: in print order (their RNo), each with the order key
// and time it carries at this moment.
#pragma once

#include <QList>
#include <QString>

namespace import_service {

struct MarkedRow {
    qint64 rNo = 0;
    QString orderPID, orderTime;
    QString itemName, itemType, refCheckNo;
    double qty = 0;
};

namespace markedRows {

// The marked rows of the open order under its key and time. Throws when
// they cannot be read.
QList<MarkedRow> ofOpenOrder(const QString& orderPID, const QString& orderTime);
// Those of the rows (by RNo) that are still in the store, open or closed.
// Throws when they cannot be read.
QList<MarkedRow> byNumber(const QList<qint64>& itemRows);
// Their row numbers.
QList<qint64> numbers(const QList<MarkedRow>& rows);

}  // namespace markedRows
}  // namespace import_service
