// The ticket scenarios of the printing run that open the instant between a
// ticket's paper and its record on purpose: ZAN_PF killed in it, and an
// order of three tickets whose printer stops after the first. The instant
// is opened the same way in both: the ticket printer stops reading, the
// order arrives, and once ZAN_PF has committed it (and writes its first
// ticket into a printer that takes nothing for up to 3 s) the run locks
// TicketDue and lets the printer read. The ticket comes out whole while
// ZAN_PF waits on the lock to record it.
#include "PrintPaper.h"
#include "PrintRun.h"

namespace fault_injection {

// True once the order's first ticket is whole on paper while its TicketDue
// row still says none taken; the lock stays taken either way, and owed
// holds the tickets the order owes.
bool PrintRun::ticketInRecordWindow(const DropFile& file, StoreLock& lock, OrderTickets& owed)
{
    const QString order = file.upperName();
    ticketPrinter_.stopReading();
    if (!dropFile(file) || !awaitCommit(file, 20000)) {
        ticketPrinter_.resumeReading();
        problem(QStringLiteral("record window: %1 was not imported").arg(order));
        return false;
    }
    QString error;
    const bool locked = lock.take(error);
    ticketPrinter_.resumeReading();
    if (!locked) {
        problem(QStringLiteral("record window: TicketDue could not be locked: ") + error);
        return false;
    }
    owed = ticketsOwedBy(order);
    if (owed.keys.isEmpty())
        return false;
    const QString first = owed.keys.first();
    if (!pumpUntil([&] { return ticketsOnPaper(ticketPaper_).value(first) > 0; }, 20000)) {
        problem(QStringLiteral("record window: the first ticket of %1 did not come out while its record waited").arg(order));
        return false;
    }
    const int taken = ticketsTakenOf(order);
    if (taken != 0) {
        problem(QStringLiteral("record window: %1's row says %2 tickets taken while the store was locked").arg(order).arg(taken));
        return false;
    }
    return true;
}

// ZAN_PF killed after the ticket printer took the first ticket of a
// two-ticket order and before its record: after the restart that ticket may
// print again, once, and the second prints once.
void PrintRun::killInRecordWindow()
{
    const DropFile file = makeMarkedFile(random_, fileIndex_++, 2);
    StoreLock lock(store_, QStringLiteral("TicketDue"));
    OrderTickets owed;
    if (ticketInRecordWindow(file, lock, owed)) {
        service_->killHard();
        figures_.killedInRecordWindow = lock.endWaitingSessions();
        lock.release();
        note(QStringLiteral("ZAN_PF killed after the printer took the first ticket of %1, before its record").arg(file.upperName()));
        if (ticketsTakenOf(file.upperName()) != 0)
            problem(QStringLiteral("record window: the record of %1's first ticket was written after the kill").arg(file.upperName()));
        if (!service_->start())
            problem(QStringLiteral("record window: ZAN_PF did not start again"));
    }
    lock.release();
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, 30000))
        problem(QStringLiteral("record window: the tickets of %1 still owed 30 s after the restart").arg(file.upperName()));
    pump(2000);
    countTickets({file.upperName()}, ticketPaper_, figures_.recordWindow,
                 owed.keys.isEmpty() ? QSet<QString>() : QSet<QString>{owed.keys.first()});
}

// An order of three tickets whose printer stops once it took the first:
// ZAN_PF records the first, the second finds the printer taking nothing and
// is reported, and when the printer reads again the order goes on from the
// second ticket; the first never prints again.
void PrintRun::printerStopsAfterFirstTicket()
{
    const DropFile file = makeMarkedFile(random_, fileIndex_++, 3);
    const QString order = file.upperName();
    const int reportedBefore = countInServiceLogs(QStringLiteral("出單錯誤:"));
    StoreLock lock(store_, QStringLiteral("TicketDue"));
    OrderTickets owed;
    const bool inWindow = ticketInRecordWindow(file, lock, owed);
    // The printer stops while ZAN_PF waits to record the first ticket, so
    // the second meets a printer that takes nothing.
    ticketPrinter_.stopReading();
    lock.release();
    if (inWindow) {
        note(QStringLiteral("the ticket printer stops after the first ticket of %1").arg(order));
        figures_.stopReported =
            pumpUntil([&] { return countInServiceLogs(QStringLiteral("出單錯誤:")) > reportedBefore; }, 20000);
        figures_.ticketsTakenAtStop = ticketsTakenOf(order);
    }
    ticketPrinter_.resumeReading();
    note(QStringLiteral("the ticket printer reads again"));
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, 60000))
        problem(QStringLiteral("stopped printer: the tickets of %1 still owed a minute after the printer read again").arg(order));
    pump(2000);
    countTickets({order}, ticketPaper_, figures_.stoppedMidOrder);
}

}  // namespace fault_injection
