// The marked-item tickets that orders still owe (table TicketDue). The
// import records an order's ticket as due inside the order's own transaction;
// the ticket is printed after the commit, and its row removed once the ticket
// printer took it. An order whose ticket did not print, because the program
// ended in between or the printer did not take it, is printed at the next
// scan or the next start: each order's ticket prints once after its commit
// (a crash between the printer taking a ticket and the row's removal can
// print it again, never lose it).
//
// A printer that failed a ticket is left alone for a while: its tickets stay
// due, and the scan goes on importing orders instead of waiting on it.
#pragma once

#include "MarkedItemTicket.h"
#include "ServiceLog.h"

#include <QElapsedTimer>
#include <QString>
#include <chrono>

namespace import_service {

class DueTickets {
public:
    explicit DueTickets(const ServiceLog& log) : log_(log) {}

    // How long a printer that failed a ticket is left alone.
    std::chrono::milliseconds retryAfter{30000};

    // The statement, run in the order's transaction, that makes its ticket due.
    static QPair<QString, QVariantList> dueStatement(const QString& orderPID, const QString& orderTime);

    // Prints the due tickets, oldest first, on the printer; stops at the
    // first ticket the printer does not take (logged "出單錯誤:" with its
    // reason). A ticket whose order has no marked item is no longer due.
    // Nothing is printed while the printer rests after a failure, unless
    // force is set. Store errors go to the error log; the tickets stay due.
    void printDue(const QString& printer, MarkedItemTicket* ticket, bool force = false);

private:
    const ServiceLog& log_;
    QElapsedTimer failedAt_;  // valid while the printer rests after a failure
};

}  // namespace import_service
