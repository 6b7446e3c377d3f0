// The fault-injection run of the printing paths: the real ZAN_PF, the real
// order screen and two real kitchen control screens (ZAN /KC01) on one
// store, their printers and ports pseudo-terminals. The marked-item ticket
// printer and the bell stop reading while orders arrive; ZAN_PF is killed
// right after orders' commits, and once after the printer took a ticket and
// before its record; an order of three tickets meets a printer that stops
// after the first; an order is moved to another table and given another
// time while its printer is away; two control screens print the KDS slips of
// one store, which is lost after a slip printed and before its record, once
// for seconds and once for three minutes; the ticket
// printer becomes a queue of a print scheduler that falls silent for a
// minute while orders arrive, then answers each document 12 s late for a
// minute. Counted per ticket (the order and its main
// item) and per KDS row: none lost, none printed twice but the one in
// flight at a fault (once more at the most), every order imported within
// seconds, and no program standing still for a device.
//
//   print_fault_injection <sqlite|postgresql> <ZAN> <ZAN_PF> <schema folder>
//   FAULT_SEED=<n> repeats a run; FAULT_KEEP=1 keeps its folders.
#include "Install.h"
#include "PrintRun.h"
#include "RunStart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace fault_injection;

namespace {

// A stalled device holds a program at most its write deadline (3 s) at a
// time; a screen held by a device stands still for good. The limit leaves
// room for a busy test machine (the kitchen run allows 30 s).
constexpr qint64 kClockGapLimitMs = 15000;
constexpr int kKillsPlanned = 3;

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString tallyLine(const QString& name, const PaperTally& tally)
{
    return QStringLiteral("%1: due %2, printed %3, extra copies of the one in flight %4, other extra copies %5, lost %6")
        .arg(name)
        .arg(tally.due)
        .arg(tally.printed)
        .arg(tally.extraInFlight)
        .arg(tally.printedTwice)
        .arg(tally.lost);
}

QString importLine(const QString& scenario, const ImportDelays& delays)
{
    return QStringLiteral("orders dropped %1: %2, imported within %3 s: %4 (slowest %5)")
        .arg(scenario)
        .arg(delays.dropped)
        .arg(PrintRun::kImportLimitMs / 1000)
        .arg(delays.inTime)
        .arg(seconds(delays.slowestMs));
}

bool allInTime(const ImportDelays& delays)
{
    return delays.dropped > 0 && delays.inTime == delays.dropped;
}

// ZAN_PF with its four POS folders and the ticket printer OF1; the order
// screen with the bell; two control screens, each with its own folder.
bool install(const PrintFolders& folders, const QString& zan, const QString& zanPF, const QString& storeLines)
{
    bool ok = copyProgram(zanPF, folders.service, QStringLiteral("ZAN_PF"));
    for (const QString& screen : {folders.orderScreen, folders.controlA, folders.controlB})
        ok = ok && copyProgram(zan, screen, QStringLiteral("ZAN"));
    QStringList serviceLines = {storeLines.trimmed(), QStringLiteral("StoreNo=S001"), QStringLiteral("OFPrinter=OF1")};
    for (int pos = 1; pos <= 4; ++pos) {
        const QString posFolder = QDir(folders.service).filePath(QStringLiteral("POS%1").arg(pos));
        ok = ok && QDir().mkpath(posFolder);
        serviceLines << QStringLiteral("KPFileDir%1=%2").arg(pos).arg(posFolder);
    }
    const QStringList controlLines = {QStringLiteral("GCNT=") + gcntOf(storeLines), QStringLiteral("StoreNo=S001"),
                                      QStringLiteral("RefershTime=1")};
    return ok && writeIni(folders.service, serviceLines) &&
           writeIni(folders.orderScreen, {storeLines.trimmed(), QStringLiteral("StoreNo=S001"), QStringLiteral("ZAN_PF=N"),
                                          QStringLiteral("RefershTime=2"), QStringLiteral("BellCount=3"), QStringLiteral("MarkOnly=Y")}) &&
           writeIni(folders.controlA, controlLines) && writeIni(folders.controlB, controlLines);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    int exitCode = 0;
    const std::optional<RunStart> start =
        startRun(arguments, 5, QStringLiteral("print_fault_injection <sqlite|postgresql> <ZAN> <ZAN_PF> <schema folder>"), PrintRun::stopRequested, exitCode);
    if (!start)
        return exitCode;
    const bool postgres = start->postgres;
    const unsigned seed = start->seed;
    std::mt19937 random(seed);

    QTemporaryDir base(QDir::temp().filePath(QStringLiteral("zan-print-fault-XXXXXX")));
    const bool keep = qEnvironmentVariable("FAULT_KEEP") == u"1";
    base.setAutoRemove(!keep);
    const PrintFolders folders{base.filePath(QStringLiteral("service")), base.filePath(QStringLiteral("order")),
                               base.filePath(QStringLiteral("controlA")), base.filePath(QStringLiteral("controlB")),
                               base.filePath(QStringLiteral("watch"))};
    for (const QString& folder : {folders.service, folders.orderScreen, folders.controlA, folders.controlB, folders.watch})
        QDir().mkpath(folder);

    const QString schema = QDir(arguments[4]).filePath(postgres ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql"));
    std::unique_ptr<Store> store = postgres ? makePostgreSQLStore(schema) : makeSQLiteStore(schema);
    out(QStringLiteral("engine: %1, folders: %2").arg(store->engineName(), base.path()));
    QString error;
    if (!base.isValid() || !store->create(base.path(), error) || !setBusinessDate(*store, error) ||
        !install(folders, arguments[2], arguments[3], store->iniLines())) {
        out(QStringLiteral("set-up failed: ") + error);
        return 1;
    }

    PrintFigures figures;
    {
        PrintRun run(*store, folders, random);
        if (!run.prepare(error)) {
            out(QStringLiteral("set-up failed: ") + error);
            return 1;
        }
        out(QStringLiteral("ticket printer OF1: %1, bell COM1: %2").arg(run.ticketPrinterDevice(), run.bellDevice()));
        figures = run.run();
    }
    for (const QString& line : std::as_const(figures.problems))
        out(QStringLiteral("problem: ") + line);
    if (keep)
        out(QStringLiteral("kept: %1").arg(base.path()));

    PaperTally tickets = figures.stalled;
    for (const PaperTally* tally : {&figures.killed, &figures.recordWindow, &figures.stoppedMidOrder, &figures.movedOrder,
                                     &figures.silentScheduler, &figures.lateScheduler})
        tickets += *tally;
    out(importLine(QStringLiteral("while the printer and the bell stalled"), figures.stalledImports));
    out(QStringLiteral("undelivered tickets reported (出單錯誤:): %1").arg(figures.undeliveredReported));
    out(QStringLiteral("longest clock gap, order screen: %1; longest window-thread stop: %2")
            .arg(seconds(figures.orderClockGapMs), seconds(figures.orderSilenceMs)));
    out(QStringLiteral("bell rings received once the bell read again: %1").arg(figures.bellRingsReceived));
    out(QStringLiteral("kills right after a commit: %1, the ticket still owed at the kill: %2")
            .arg(figures.kills)
            .arg(figures.killsWithTicketOwed));
    out(QStringLiteral("ZAN_PF killed after the printer took a ticket, before its record: %1")
            .arg(figures.killedInRecordWindow ? "yes" : "no"));
    out(QStringLiteral("three-ticket order, printer stopped after the first: tickets recorded at the stop %1, the stop reported: %2")
            .arg(figures.ticketsTakenAtStop)
            .arg(figures.stopReported ? "yes" : "no"));
    out(QStringLiteral("print scheduler silent for %1: tickets owed when it answered again %2, silent-spell log lines %3")
            .arg(seconds(figures.schedulerSilentMs))
            .arg(figures.ticketsOwedWhileSilent)
            .arg(figures.schedulerSilenceLogged));
    out(importLine(QStringLiteral("while the print scheduler was silent"), figures.silentImports));
    out(QStringLiteral("print scheduler answering 12 s late for %1: tickets owed when it answered in time again %2, "
                       "tickets taken without an answer (log lines) %3")
            .arg(seconds(figures.schedulerLateMs))
            .arg(figures.ticketsOwedWhenLateEnded)
            .arg(figures.takenLateLogged));
    out(importLine(QStringLiteral("while the print scheduler answered late"), figures.lateImports));
    out(QStringLiteral("KDS rows: %1, slips printed: %2 (screen A %3, screen B %4), slip numbers twice: %5, slips not matching the store: %6")
            .arg(figures.kdsRowsAdded)
            .arg(figures.slipsPrinted)
            .arg(figures.slipsPerScreen[0])
            .arg(figures.slipsPerScreen[1])
            .arg(figures.slipNumbersTwice)
            .arg(figures.slipsNotMatchingStore));
    out(QStringLiteral("store lost after a slip printed, before its record: %1").arg(figures.storeLostAfterSlip ? "yes" : "no"));
    out(QStringLiteral("store away three minutes after a slip printed, before its record: %1, that slip on paper %2 times")
            .arg(figures.storeAwayLong ? "yes" : "no")
            .arg(figures.longOutageSlipCopies));
    out(QStringLiteral("longest clock gap, control screens (the lost store left out): %1, %2")
            .arg(seconds(figures.controlClockGapMs[0]), seconds(figures.controlClockGapMs[1])));
    out(QStringLiteral("delayed kitchen tickets: not run (no program of the system prints the delayed queue)"));
    out(tallyLine(QStringLiteral("tickets, stalled printer"), figures.stalled));
    out(tallyLine(QStringLiteral("tickets, killed after commit"), figures.killed));
    out(tallyLine(QStringLiteral("tickets, killed between paper and record"), figures.recordWindow));
    out(tallyLine(QStringLiteral("tickets, printer stopped after the first of three"), figures.stoppedMidOrder));
    out(tallyLine(QStringLiteral("tickets, order moved and retimed while its printer was away"), figures.movedOrder));
    out(tallyLine(QStringLiteral("tickets, print scheduler silent"), figures.silentScheduler));
    out(tallyLine(QStringLiteral("tickets, print scheduler answering late"), figures.lateScheduler));
    out(tallyLine(QStringLiteral("KDS rows, two control screens and the store lost after a slip (seconds, three minutes)"),
                  figures.kds));
    PaperTally total = tickets;
    total += figures.kds;
    out(tallyLine(QStringLiteral("total"), total));
    out(QStringLiteral("unexpected exits: %1").arg(figures.unexpectedExits));

    // Each injected fault between paper and record may cost one copy of what
    // was in flight: the kill after the ticket printer took a ticket, and the
    // store lost after a slip.
    const int faultsInFlight = 2;
    const bool passed = figures.problems.isEmpty() && allInTime(figures.stalledImports) && figures.undeliveredReported > 0 &&
                        figures.orderClockGapMs >= 0 && figures.orderClockGapMs <= kClockGapLimitMs &&
                        figures.orderSilenceMs <= kClockGapLimitMs && figures.kills == kKillsPlanned &&
                        figures.killsWithTicketOwed == figures.kills && figures.stalled.due > 0 && figures.killed.due > 0 &&
                        figures.kds.due > 0 && total.printedTwice == 0 && total.lost == 0 &&
                        total.extraInFlight <= faultsInFlight && figures.slipNumbersTwice == 0 &&
                        figures.slipsNotMatchingStore == 0 && figures.storeLostAfterSlip &&
                        figures.controlClockGapMs[0] >= 0 && figures.controlClockGapMs[0] <= kClockGapLimitMs &&
                        figures.controlClockGapMs[1] >= 0 && figures.controlClockGapMs[1] <= kClockGapLimitMs &&
                        figures.killedInRecordWindow && figures.recordWindow.due == 2 && figures.ticketsTakenAtStop == 1 &&
                        figures.stopReported && figures.stoppedMidOrder.due == 3 && figures.movedOrder.due == 2 &&
                        figures.storeAwayLong && figures.longOutageSlipCopies == 1 && allInTime(figures.silentImports) &&
                        figures.schedulerSilentMs >= 55000 && figures.ticketsOwedWhileSilent > 0 &&
                        figures.schedulerSilenceLogged > 0 && figures.silentScheduler.due > 0 &&
                        figures.lateScheduler.due > 0 && figures.takenLateLogged > 0 && allInTime(figures.lateImports) &&
                        figures.unexpectedExits == 0 && !PrintRun::stopRequested;
    out(passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED"));
    return passed ? 0 : 1;
}
