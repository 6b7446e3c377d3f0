// The scenario of the printing run where ZAN_PF's ticket printer is a queue
// of the print scheduler, and the scheduler accepts connections and answers
// nothing for a minute while orders arrive (the relay in front of it goes
// silent). Every order must be imported within seconds of its drop, its
// tickets left due while the queue counts as not installed, and printed
// once each when the scheduler answers again.
#include "PrintPaper.h"
#include "PrintRun.h"

namespace fault_injection {
namespace {

constexpr qint64 kSilentMs = 60000;
constexpr int kSilentDrops = 8;
// The scheduler's silent spell is remembered for 30 s, and a printer that
// failed a ticket rests as long: a minute and a half covers both.
constexpr qint64 kPrintedAfterSilenceMs = 90000;

}  // namespace

// OF1 loses its device and so becomes the scheduler's raw queue of that
// name; ZAN_PF starts again to print there.
bool PrintRun::useQueueForTickets()
{
    service_->terminate(10000);
    return configureTicketPrinter(QString()) && service_->start();
}

void PrintRun::silentScheduler()
{
    if (ticketsOwed() != 0)
        problem(QStringLiteral("silent scheduler: tickets of earlier scenarios still owed"));
    if (!useQueueForTickets())
        return problem(QStringLiteral("silent scheduler: ZAN_PF did not start again on the queue"));
    note(QStringLiteral("the ticket printer is the scheduler's queue; the scheduler falls silent"));
    cupsRelay_->setMode(testsupport::TcpRelay::Mode::Silent);
    const qint64 silentFrom = now();
    const QStringList dropped = dropMarkedOrdersOver(kSilentDrops, kSilentMs - 5000);
    figures_.silentImports = importDelays(dropped, QStringLiteral("silent scheduler"));
    pump(std::max<qint64>(0, silentFrom + kSilentMs - now()));
    figures_.ticketsOwedWhileSilent = ticketsOwed();
    cupsRelay_->setMode(testsupport::TcpRelay::Mode::Forward);
    figures_.schedulerSilentMs = now() - silentFrom;
    note(QStringLiteral("the scheduler answers again, %1 tickets owed").arg(figures_.ticketsOwedWhileSilent));
    if (figures_.ticketsOwedWhileSilent <= 0)
        problem(QStringLiteral("silent scheduler: no ticket owed while the queue could not be reached"));
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, kPrintedAfterSilenceMs))
        problem(QStringLiteral("silent scheduler: tickets still owed %1 s after the scheduler answered again")
                    .arg(kPrintedAfterSilenceMs / 1000));
    note(QStringLiteral("the tickets owed are printed"));
    pump(2000);
    figures_.schedulerSilenceLogged = countInServiceLogs(QStringLiteral("印表機排程服務無回應"));
    countTickets(dropped, queuePaper(), figures_.silentScheduler);
}

}  // namespace fault_injection
