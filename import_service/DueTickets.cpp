#include "DueTickets.h"

#include <AppError.h>
#include <Clock.h>
#include <basADODB.h>
#include <basBase.h>

namespace import_service {
namespace {

const QString kTrapName = QStringLiteral("fmMain_PrintDueTickets");

struct DueOrder {
    QVariant rowNumber;
    QString orderPID, orderTime;
    int ticketsTaken = 0;
};

QList<DueOrder> dueOrders()
{
    platform::AdoRecordset due = basADODB::gCnn.execute(
        QStringLiteral("SELECT RNo, OrderPID, OrderTime, TicketsTaken FROM TicketDue ORDER BY RNo"));
    QList<DueOrder> orders;
    for (; !due.eof(); due.moveNext())
        orders.append({due.value(0), due.value(1).toString(), due.value(2).toString(), due.value(3).toInt()});
    return orders;
}

void removeDue(const QVariant& rowNumber)
{
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM TicketDue WHERE RNo = ?"), {rowNumber});
}

// The record of a ticket the printer just took. Every failed try but the
// last goes to the error log; the last one's error goes to the caller.
void recordTaken(const QVariant& rowNumber, int ticketsTaken, bool last)
{
    for (int tried = 1;; ++tried) {
        try {
            if (last)
                removeDue(rowNumber);
            else
                basADODB::gCnn.execute(QStringLiteral("UPDATE TicketDue SET TicketsTaken = ? WHERE RNo = ?"),
                                       {ticketsTaken, rowNumber});
            return;
        } catch (...) {
            if (tried >= DueTickets::kRecordTries)
                throw;
            basBase::LogError(kTrapName);
        }
    }
}

}  // namespace

QPair<QString, QVariantList> DueTickets::dueStatement(const QString& orderPID, const QString& orderTime)
{
    return {QStringLiteral("INSERT INTO TicketDue (OrderPID, OrderTime, FileDate, TicketsTaken) VALUES (?, ?, ?, 0)"),
            {orderPID, orderTime, platform::Clock::now()}};
}

void DueTickets::printDue(const QString& printer, MarkedItemTicket* ticket, bool force)
{
    if (printer.isEmpty() || !ticket)
        return;
    if (!force && failedAt_.isValid() && failedAt_.elapsed() < retryAfter.count())
        return;
    try {
        for (const DueOrder& order : dueOrders()) {
            bool removed = false;
            const auto taken = [&](int ticketsTaken, bool last) {
                recordTaken(order.rowNumber, ticketsTaken, last);
                removed = last;
            };
            if (!ticket->PrintMarkItem(printer, order.orderPID, order.orderTime, order.ticketsTaken, taken)) {
                const QString failure = ticket->lastFailure();  // empty: no marked item, no fault
                if (!failure.isEmpty()) {
                    log_.gridAndFile(QStringLiteral("列印菜條"), QStringLiteral("出單錯誤:") + printer + QStringLiteral("=>") +
                                                                    order.orderPID + u'-' + order.orderTime +
                                                                    QStringLiteral(", ") + failure);
                    failedAt_.start();
                    return;
                }
            }
            failedAt_.invalidate();
            if (!removed)  // no marked item, or no ticket left to print
                removeDue(order.rowNumber);
        }
    } catch (...) {
        basBase::LogError(kTrapName);
        if (storeAtFault)
            storeAtFault();
    }
}

}  // namespace import_service
