// The scenario of the printing run where ZAN_PF's ticket printer is a queue
// of the print scheduler, and the scheduler takes each document at once but
// answers it 12 s late for a minute while orders arrive (the relay in front
// of it holds the answers). A late answer is no refusal: every ticket must
// be on paper once, none lost and none printed again, during the late
// minute or once the scheduler answers in time again.
#include "PrintPaper.h"
#include "PrintRun.h"

namespace fault_injection {
namespace {

constexpr qint64 kLateMs = 60000;
constexpr int kLateDrops = 8;
// A ticket refused is tried again after the printer's rest of 30 s; a
// minute covers that, and the answers still held when the minute ended.
constexpr qint64 kPrintedAfterLateMs = 60000;
// ZAN_PF's log line for a ticket taken without the scheduler's answer.
const QString kTakenLateLine = QStringLiteral("視為已印出");

}  // namespace

void PrintRun::lateScheduler()
{
    if (ticketsOwed() != 0)
        problem(QStringLiteral("late scheduler: tickets of earlier scenarios still owed"));
    if (!useQueueForTickets())
        return problem(QStringLiteral("late scheduler: ZAN_PF did not start again on the queue"));
    const int loggedBefore = countInServiceLogs(kTakenLateLine);
    note(QStringLiteral("the ticket printer is the scheduler's queue; the scheduler answers each document 12 s late"));
    cupsRelay_->setMode(testsupport::TcpRelay::Mode::LateJobAnswers);
    const qint64 lateFrom = now();
    const QStringList dropped = dropMarkedOrdersOver(kLateDrops, kLateMs - 5000);
    figures_.lateImports = importDelays(dropped, QStringLiteral("late scheduler"));
    pump(std::max<qint64>(0, lateFrom + kLateMs - now()));
    figures_.ticketsOwedWhenLateEnded = ticketsOwed();
    cupsRelay_->setMode(testsupport::TcpRelay::Mode::Forward);
    figures_.schedulerLateMs = now() - lateFrom;
    note(QStringLiteral("the scheduler answers in time again, %1 tickets owed").arg(figures_.ticketsOwedWhenLateEnded));
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, kPrintedAfterLateMs))
        problem(QStringLiteral("late scheduler: tickets still owed %1 s after the scheduler answered in time again")
                    .arg(kPrintedAfterLateMs / 1000));
    // Long enough for a copy sent again to reach the paper.
    pump(5000);
    figures_.takenLateLogged = countInServiceLogs(kTakenLateLine) - loggedBefore;
    countTickets(dropped, queuePaper(), figures_.lateScheduler);
}

}  // namespace fault_injection
