#include "DueTickets.h"

#include <AppError.h>
#include <Clock.h>
#include <basADODB.h>
#include <basBase.h>

namespace import_service {

QPair<QString, QVariantList> DueTickets::dueStatement(const QString& orderPID, const QString& orderTime)
{
    return {QStringLiteral("INSERT INTO TicketDue (OrderPID, OrderTime, FileDate) VALUES (?, ?, ?)"),
            {orderPID, orderTime, platform::Clock::now()}};
}

void DueTickets::printDue(const QString& printer, MarkedItemTicket* ticket, bool force)
{
    if (printer.isEmpty() || !ticket)
        return;
    if (!force && failedAt_.isValid() && failedAt_.elapsed() < retryAfter.count())
        return;
    try {
        platform::AdoRecordset due =
            basADODB::gCnn.execute(QStringLiteral("SELECT RNo, OrderPID, OrderTime FROM TicketDue ORDER BY RNo"));
        QList<QVariantList> rows;
        for (; !due.eof(); due.moveNext())
            rows.append({due.value(0), due.value(1), due.value(2)});
        for (const QVariantList& row : std::as_const(rows)) {
            const QString orderKey = row[1].toString(), orderTime = row[2].toString();
            if (!ticket->PrintMarkItem(printer, orderKey, orderTime)) {
                const QString failure = ticket->lastFailure();  // empty: no marked item, no fault
                if (!failure.isEmpty()) {
                    log_.gridAndFile(QStringLiteral("列印菜條"), QStringLiteral("出單錯誤:") + printer + QStringLiteral("=>") +
                                                                    orderKey + u'-' + orderTime + QStringLiteral(", ") +
                                                                    failure);
                    failedAt_.start();
                    return;
                }
            }
            failedAt_.invalidate();
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM TicketDue WHERE RNo = ?"), {row[0]});
        }
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_PrintDueTickets"));
    }
}

}  // namespace import_service
