// The marked-item tickets that orders still owe (tables TicketDue and
// TicketDueRow). The import records an order's tickets as due inside the
// order's own transaction: a TicketDue row under the order head's RNo, and
// the order's marked ORDERI rows by their own RNo. They are printed after
// the commit. Each ticket the printer took is recorded at once, in one
// statement: the count of the order's tickets taken, or, after its last
// ticket, the removal of its rows. An order whose tickets did not all
// print, because the program ended in between or the printer stopped taking
// them, prints the rest at the next scan or the next start: the ticket that
// failed again whole, those the printer took never again, and the buzzer
// still on the order's last ticket.
//
// An owed ticket belongs to its rows, not to the order key and time they
// carried at the import: the kitchen may move the order to another table,
// change its time, release a pre-order or close the day meanwhile, and the
// ticket still prints once, under the key and time the rows carry when it
// prints. A row owed by a program before the rows were listed (HeadRNo
// empty) is still found by the key and time it was owed under, among the
// open rows.
//
// What holds: no ticket is ever lost. A printer acknowledges nothing, so a
// ticket is recorded only after the printer took it; a crash or a lost store
// in that instant prints that one ticket again, and nothing else. A record
// that fails is tried again before the error ends the order's printing. An
// order whose rows cannot be found is never dropped: it stays owed, and the
// service window and the activity log say why, once a run.
//
// A printer that failed a ticket is left alone for a while: its tickets stay
// due, and the scan goes on importing orders instead of waiting on it.
#pragma once

#include "MarkedItemTicket.h"
#include "ServiceLog.h"

#include <QElapsedTimer>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>

namespace import_service {

class DueTickets {
public:
    explicit DueTickets(const ServiceLog& log) : log_(log) {}

    // How long a printer that failed a ticket is left alone.
    std::chrono::milliseconds retryAfter{30000};
    // How often the record of a ticket the printer took is tried; each try
    // waits for a held lock as long as the store's statements may.
    static constexpr int kRecordTries = 3;
    // Told of a statement that failed, so that a store gone under the
    // printing is found lost and opened again as it is for the import (true:
    // the store is at fault).
    std::function<bool()> storeAtFault;

    // The statements, run in the order's transaction, that make its tickets
    // due, none of them taken yet: the order head's RNo, the key and time it
    // came in with, and its marked item rows (RNo).
    static QList<QPair<QString, QVariantList>> dueStatements(qint64 headRowNumber, const QString& orderPID,
                                                             const QString& orderTime,
                                                             const QList<qint64>& markedItemRows);

    // Prints the due tickets, oldest order first, on the printer; stops at
    // the first ticket the printer does not take (logged "出單錯誤:" with its
    // reason). An order that has no marked item is no longer due. Nothing is
    // printed while the printer rests after a failure, unless force is set.
    // Store errors go to the error log and to storeAtFault; the tickets not
    // recorded stay due.
    void printDue(const QString& printer, MarkedItemTicket* ticket, bool force = false);

private:
    const ServiceLog& log_;
    QElapsedTimer failedAt_;      // valid while the printer rests after a failure
    QSet<qlonglong> reported_;    // TicketDue rows whose rows were not found, said once a run
};

}  // namespace import_service
