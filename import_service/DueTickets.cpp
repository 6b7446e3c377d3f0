/*
 * Keeps a queue of owed kitchen tickets in the store and works it off on the printer.
 * dueStatements builds the inserts that the import runs in the order's transaction; printDue later
 * reads the queue back, looks up the current rows of each owed order and passes them to the ticket
 * printer. Progress is written from a callback during printing, so a later pass resumes from the
 * stored count. A printer failure ends the pass and starts a rest period, while an order whose
 * rows are missing is skipped and stays queued.
 */
#include "DueTickets.h"

#include "MarkedRows.h"

#include <AdoTransaction.h>
#include <AppError.h>
#include <Clock.h>
#include <basADODB.h>
#include <basBase.h>

namespace import_service {
namespace {

const QString kTrapName = QStringLiteral("fmMain_PrintDueTickets");
const QString kLogType = QStringLiteral("列印菜條");

struct DueOrder {
    qlonglong rowNumber = 0;
    QString orderPID, orderTime;  // as the order came in
    // Kept as a QVariant so that NULL stays distinct from a number; owedRows chooses its lookup by
    // it.
    QVariant headRowNumber;       // NULL: owed before the rows were listed
    int ticketsTaken = 0;
};

QList<DueOrder> dueOrders()
{
    platform::AdoRecordset due = basADODB::gCnn.execute(
        QStringLiteral("SELECT RNo, OrderPID, OrderTime, TicketsTaken, HeadRNo FROM TicketDue ORDER BY RNo"));
    // Read out in full before anything prints, since printing updates and deletes rows of this
    // same table.
    QList<DueOrder> orders;
    for (; !due.eof(); due.moveNext())
        orders.append({due.value(0).toLongLong(), due.value(1).toString(), due.value(2).toString(), due.value(4),
                       due.value(3).toInt()});
    return orders;
}

// What an owed order prints now: its marked rows; without them, why they
// cannot be found, or nothing when the order has no marked item.
struct OwedRows {
    QList<MarkedRow> rows;
    QString missing;
};

// Three results: rows to print; no rows with a reason, which keeps the order owed; or both empty,
// which lets printDue remove it.
OwedRows owedRows(const DueOrder& order)
{
    if (order.headRowNumber.isNull()) {
        const QList<MarkedRow> rows = markedRows::ofOpenOrder(order.orderPID, order.orderTime);
        if (!rows.isEmpty())
            return {rows, {}};
        // No marked rows can mean two things, so the open order itself is looked for: found,
        // nothing is owed; not found, it was moved, retimed or closed.
        platform::AdoRecordset open = basADODB::gCnn.execute(
            QStringLiteral("SELECT 1 FROM ORDERI WHERE OrderPID = ? AND OPDate IS NULL AND OrderTime = ?"),
            {order.orderPID, order.orderTime});
        if (!open.eof())
            return {};  // the order is there without a marked item
        return {{}, QStringLiteral("此桌號與時間已無未結點單(已改桌、改時間或已日結)")};
    }
    platform::AdoRecordset listed = basADODB::gCnn.execute(
        QStringLiteral("SELECT ItemRNo FROM TicketDueRow WHERE HeadRNo = ? ORDER BY ItemRNo"), {order.headRowNumber});
    QList<qint64> itemRows;
    for (; !listed.eof(); listed.moveNext())
        itemRows.append(listed.value(0).toLongLong());
    if (itemRows.isEmpty())
        return {};  // the order came in without a marked item
    const QList<MarkedRow> rows = markedRows::byNumber(itemRows);
    // Only when none of the listed rows is found is the order reported; if some remain, those are
    // printed.
    if (rows.isEmpty())
        return {{}, QStringLiteral("點單明細已不在資料庫")};
    return {rows, {}};
}

void removeDue(const DueOrder& order)
{
    platform::inOneTransaction(basADODB::gCnn, [&] {
        // With a NULL HeadRNo the first delete matches nothing, and the second still removes the
        // order by its own RNo.
        basADODB::gCnn.executeBatch({{QStringLiteral("DELETE FROM TicketDueRow WHERE HeadRNo = ?"), {order.headRowNumber}},
                                     {QStringLiteral("DELETE FROM TicketDue WHERE RNo = ?"), {order.rowNumber}}});
    });
}

// The record of a ticket the printer just took. Every failed try but the
// last goes to the error log; the last one's error goes to the caller.
void recordTaken(const DueOrder& order, int ticketsTaken, bool last)
{
    for (int tried = 1;; ++tried) {
        try {
            if (last)
                removeDue(order);
            else
                basADODB::gCnn.execute(QStringLiteral("UPDATE TicketDue SET TicketsTaken = ? WHERE RNo = ?"),
                                       {ticketsTaken, order.rowNumber});
            return;
        } catch (...) {
            // With kRecordTries at 3, failures 1 and 2 are logged and tried again, and failure 3
            // is rethrown.
            if (tried >= DueTickets::kRecordTries)
                throw;
            basBase::LogError(kTrapName);
        }
    }
}

}  // namespace

QList<QPair<QString, QVariantList>> DueTickets::dueStatements(qint64 headRowNumber, const QString& orderPID,
                                                              const QString& orderTime,
                                                              const QList<qint64>& markedItemRows)
{
    QList<QPair<QString, QVariantList>> statements = {
        {QStringLiteral("INSERT INTO TicketDue (OrderPID, OrderTime, FileDate, TicketsTaken, HeadRNo) VALUES (?, ?, ?, 0, ?)"),
         {orderPID, orderTime, platform::Clock::now(), headRowNumber}}};
    // The TicketDue row alone is enough here: owedRows finds no listed items and printDue then
    // removes it.
    if (markedItemRows.isEmpty())
        return statements;
    QStringList rows;
    QVariantList values;
    for (qint64 itemRow : markedItemRows) {
        rows.append(QStringLiteral("(?, ?)"));
        // Values must follow the placeholders pair by pair: head 5 with items 7 and 8 gives "(?,
        // ?), (?, ?)" and 5, 7, 5, 8.
        values << headRowNumber << itemRow;
    }
    statements.append({QStringLiteral("INSERT INTO TicketDueRow (HeadRNo, ItemRNo) VALUES ") + rows.join(QStringLiteral(", ")),
                       values});
    return statements;
}

void DueTickets::printDue(const QString& printer, MarkedItemTicket* ticket, bool force)
{
    if (printer.isEmpty() || !ticket)
        return;
    // An invalid failedAt_ means no rest is running; otherwise calls within retryAfter (30 seconds
    // by default) return without touching the store.
    if (!force && failedAt_.isValid() && failedAt_.elapsed() < retryAfter.count())
        return;
    try {
        for (const DueOrder& order : dueOrders()) {
            const OwedRows owed = owedRows(order);
            if (owed.rows.isEmpty() && !owed.missing.isEmpty()) {
                // Kept owed: the rows may come back (a time changed back, a
                // store restored); said once a run.
                if (!reported_.contains(order.rowNumber))
                    log_.gridAndFile(kLogType, QStringLiteral("菜條無法列印, 仍待列印:") + order.orderPID + u'-' +
                                                   order.orderTime + QStringLiteral(", ") + owed.missing);
                reported_.insert(order.rowNumber);
                continue;
            }
            // Found again, so a later disappearance in the same run is reported anew.
            reported_.remove(order.rowNumber);
            if (owed.rows.isEmpty()) {
                basBase::WriteLog(QStringLiteral("無法讀取點單明細檔:") + order.orderPID + u'/' + order.orderTime);
                removeDue(order);
                continue;
            }
            bool removed = false;
            const auto taken = [&](int ticketsTaken, bool last) {
                recordTaken(order, ticketsTaken, last);
                // Set only after recordTaken returned, so a record that threw never counts as
                // removed.
                removed = last;
            };
            if (!ticket->PrintMarkItem(printer, markedRows::numbers(owed.rows), order.ticketsTaken, taken)) {
                // The log names the key and time the rows carry now, which may differ from those
                // in the queue.
                const MarkedRow& now = owed.rows.first();
                log_.gridAndFile(kLogType, QStringLiteral("出單錯誤:") + printer + QStringLiteral("=>") + now.orderPID +
                                               u'-' + now.orderTime + QStringLiteral(", ") + ticket->lastFailure());
                // Starts the rest and leaves this order and those after it due.
                failedAt_.start();
                return;
            }
            failedAt_.invalidate();
            if (!removed)  // no ticket left to print
                removeDue(order);
        }
    } catch (...) {
        // A store error ends the pass but does not start the printer's rest, so the next call may
        // try at once.
        basBase::LogError(kTrapName);
        if (storeAtFault)
            storeAtFault();
    }
}

}  // namespace import_service
