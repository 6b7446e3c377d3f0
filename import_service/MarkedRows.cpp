// The rows of a marked-item ticket, as they are now (see MarkedRows.h).
#include "MarkedRows.h"

#include "MarkedItemTicket.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace import_service::markedRows {
namespace {

// Both queries add their own WHERE to this one SELECT and pass the result to read, which picks the
// columns by name, so a column dropped here breaks both. Each sorts by RNo, which gives the print
// order.
const QString kColumns = QStringLiteral("SELECT RNo, OrderPID, OrderTime, ItemName, ItemType, RefCheckNo, Qty FROM ORDERI");

// ItemType is trimmed so that a padded "S1 " still equals "S1" when the rows are split into
// tickets; a blank one becomes empty and counts as a main item.
QList<MarkedRow> read(platform::AdoRecordset rows)
{
    QList<MarkedRow> found;
    for (; !rows.eof(); rows.moveNext())
        found.append({rows.value(QStringLiteral("RNo")).toLongLong(), basADODB::FieldText(rows, QStringLiteral("OrderPID")),
                      basADODB::FieldText(rows, QStringLiteral("OrderTime")), vb::CStr(rows.value(QStringLiteral("ItemName"))),
                      vb::CStr(rows.value(QStringLiteral("ItemType"))).trimmed(),
                      vb::CStr(rows.value(QStringLiteral("RefCheckNo"))), vb::Val(rows.value(QStringLiteral("Qty")))});
    return found;
}

}  // namespace

QList<MarkedRow> ofOpenOrder(const QString& orderPID, const QString& orderTime)
{
    return read(basADODB::gCnn.execute(
        kColumns + QStringLiteral(" WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ? AND KPort = ? ORDER BY RNo"),
        {orderPID, orderTime, kMarkedItemPort}));
}

// The result can be shorter than the list: a missing row is left out and a repeated number yields
// one row. KPort is not checked again.
QList<MarkedRow> byNumber(const QList<qint64>& itemRows)
{
    if (itemRows.isEmpty())
        return {};
    QVariantList values;
    for (qint64 row : itemRows)
        values.append(row);
    // Three numbers give "?, ?, ?, ", cut by two characters to "?, ?, ?".
    const QString marks = QStringLiteral("?, ").repeated(itemRows.size()).chopped(2);
    return read(basADODB::gCnn.execute(kColumns + QStringLiteral(" WHERE RNo IN (%1) ORDER BY RNo").arg(marks), values));
}

QList<qint64> numbers(const QList<MarkedRow>& rows)
{
    QList<qint64> result;
    for (const MarkedRow& row : rows)
        result.append(row.rNo);
    return result;
}

}  // namespace import_service::markedRows
