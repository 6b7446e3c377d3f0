// The fault-injection run of the kitchen: the real ZAN order screen, the
// real kitchen control screen (ZAN /KC01) and the real ZAN_PF on one store,
// fed print files for about five minutes while the store comes up late,
// goes silent or has a backup put back with restore-store.sh and three others
// copied over its file (the second after an import whose commit copied the
// log into it, the third after another program was killed inside its
// checkpoint), while the store is changed behind the stopped programs
// (edited with sqlite3, moved to another disk and back, looked at with
// sqlite3 after they were killed), moved aside while ZAN_PF imports,
// another program is killed inside its checkpoint, the store's disk is
// full for half a minute while print files arrive, a backup is put back
// beside a checkpoint of sqlite3 while ZAN_PF is held inside its import's
// transaction, and an index (-shm) copied while the programs were stopped
// is put over the running store's; ZAN_PF's install folder is moved with
// the store the README's way and must import from its POS folders at once;
// one disk for the store, ZAN_PF's folder and the settings store fills, and
// both screens must say within 20 s that new orders wait; the orders dropped
// before the store came up must be on the order screen within 15 s of it; a
// second install folder
// of ZAN_PF starts on the same POS folders and must refuse them; bad rows sit
// among the open ones and the day-end meets a full and a read-only folder,
// then uploads to a head office that trickles its answers; on PostgreSQL a
// later day-end loses its COMMIT's answer.
// While the store is away the PC's clock is set back an hour. The programs
// run in a time zone other than the server's. At the end every
// order must have been on the order screen once, no screen may have stood
// still, no box may have waited for nobody, the day closed must have its
// whole export, and on SQLite no order may be lost, no running number given
// twice and no store refused for nothing.
//
//   kitchen_fault_injection <sqlite|postgresql> <ZAN> <ZAN_PF> <schema folder>
//   FAULT_SEED=<n> repeats a run; FAULT_KEEP=1 keeps its folders.
#include "Install.h"
#include "KitchenRun.h"
#include "KitchenVerdict.h"
#include "RunStart.h"
#include "Station.h"

#include <AfternoonTimeZone.h>
#include <Cp950.h>
#include <SmallDisk.h>
#include <TcpRelay.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>

using namespace fault_injection;

namespace {

constexpr int kGoodFiles = 90;
// The orders that waited for a store that came up late reach the order
// screen within this of its coming up: the programs try a lost store again
// at least every 10 s.
constexpr qint64 kShownAfterStoreWithinMs = 15000;

// The install folders: ZAN twice (the order screen on its small disk, the
// control screen), ZAN_PF with its four POS folders. The order screen's
// logs are links to files outside its disk, so that a full or read-only
// disk shows in the day-end's export and nowhere else.
bool install(const KitchenFolders& folders, const QString& zan, const QString& zanPF, const QString& storeLines)
{
    bool ok = copyProgram(zan, folders.orderScreen, QStringLiteral("ZAN")) &&
              copyProgram(zan, folders.controlScreen, QStringLiteral("ZAN")) &&
              copyProgram(zanPF, folders.service, QStringLiteral("ZAN_PF"));
    for (const char* log : {"ZAN.LOG", "ZAN.ERR"}) {
        const QString outside = QDir(folders.watch).filePath(QStringLiteral("order.") + QString::fromLatin1(log));
        ok = ok && writeFile(outside, {}) && QFile::link(outside, QDir(folders.orderScreen).filePath(QString::fromLatin1(log)));
    }
    const QString orderIni = iniText({storeLines.trimmed(), QStringLiteral("StoreNo=S001"), QStringLiteral("ZAN_PF=N"),
                                      QStringLiteral("RefershTime=5")});
    const QString controlIni = iniText({QStringLiteral("GCNT=") + gcntOf(storeLines), QStringLiteral("StoreNo=S001"),
                                        QStringLiteral("RefershTime=1")});
    QStringList serviceLines = {storeLines.trimmed(), QStringLiteral("StoreNo=S001")};
    for (int pos = 1; pos <= 4; ++pos) {
        const QString posFolder = QDir(folders.service).filePath(QStringLiteral("POS%1").arg(pos));
        ok = ok && QDir().mkpath(posFolder);
        serviceLines << QStringLiteral("KPFileDir%1=%2").arg(pos).arg(posFolder);
    }
    using platform::Cp950::encode;
    return ok && writeFile(QDir(folders.orderScreen).filePath(QStringLiteral("ZAN.INI")), encode(orderIni)) &&
           writeFile(QDir(folders.controlScreen).filePath(QStringLiteral("ZAN.INI")), encode(controlIni)) &&
           writeFile(QDir(folders.service).filePath(QStringLiteral("ZAN.INI")), encode(iniText(serviceLines))) &&
           writeFile(QDir(folders.service).filePath(QStringLiteral("ItemB.txt")), encode(u"紅茶,20\r\n綠茶\r\n"));
}

QList<DropFile> makeFiles(std::mt19937& random, const KitchenPlan& plan)
{
    QList<DropFile> files;
    for (int index = 0; index < kGoodFiles; ++index) {
        DropFile file = makeGoodFile(random, index);
        file.dropAtMs = index < kGoodFiles - kHeldBackFiles
                            ? std::uniform_int_distribution<qint64>(plan.dropFromMs, plan.dropUntilMs)(random)
                            : kHeldBackMs;
        files.append(file);
    }
    return files;
}

void printProblems(const QStringList& problems)
{
    QMap<QString, int> shown;
    for (const QString& line : problems) {
        const QString kind = line.section(u':', 0, 0);
        if (++shown[kind] <= 12)
            out(line);
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (it.value() > 12)
            out(QStringLiteral("... %1 more like \"%2\"").arg(it.value() - 12).arg(it.key()));
}

QString seconds(qint64 ms)
{
    if (ms < 0)
        return QStringLiteral("never");
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

void printRestores(const RestoreFigures& restore, const KitchenVerdict& verdict)
{
    out(QStringLiteral("restore-store.sh on the store in use: %1, the backup's rows (the last backup: %2 orders) and not the row after it: %3, "
                       "store-lost lines logged: %4")
            .arg(yesNo(restore.restored))
            .arg(restore.ordersInBackup)
            .arg(yesNo(restore.showsBackup))
            .arg(restore.lostAtRestore));
    out(QStringLiteral("a station killed inside its checkpoint before the third copy: %1, its mark still in the "
                       "record just before the copy: %2")
            .arg(yesNo(restore.killedInCheckpoint), yesNo(restore.markAtCopy)));
    for (const auto& [copy, which] :
         {std::pair{&restore.copy, "backup copied over the store file"},
          std::pair{&restore.copyAfterImport, "backup copied over the store file after an import with its checkpoint"},
          std::pair{&restore.copyAfterKilledCheckpoint,
                    "backup copied over the store file after a station killed inside its checkpoint"}}) {
        out(QStringLiteral("%1: %2, the order screen named restore-store.sh after: %3, the control screen: %4, "
                           "ZAN_PF: %5, the file untouched: %6")
                .arg(QString::fromLatin1(which), yesNo(copy->copiedOver), seconds(copy->noticedMs),
                     yesNo(copy->controlNoticed), yesNo(copy->serviceNoticed), yesNo(copy->untouched)));
        out(QStringLiteral("restore-store.sh after the copy: %1, the backup's rows: %2, the screens back after: %3")
                .arg(yesNo(copy->restored), yesNo(copy->showsBackup), seconds(copy->backAfterMs)));
    }
    out(QStringLiteral("numbers given twice after a restore: %1").arg(verdict.numbersGivenTwice));
    out(QStringLiteral("restore-store.sh's longest run: %1").arg(seconds(restore.commandMs)));
    out(QStringLiteral("orders after the last restore shown: %1 of %2")
            .arg(verdict.shownAfterRestore)
            .arg(restore.droppedAfter.size()));
}

void printStoreFaults(const QList<StoreFaultFigures>& faults)
{
    for (const StoreFaultFigures& fault : faults) {
        QStringList checks;
        for (const auto& [what, held] : fault.checks)
            checks << what + QStringLiteral(": ") + yesNo(held);
        out(QStringLiteral("%1: orders lost %2, numbers given twice %3, refusals for nothing %4; %5%6")
                .arg(fault.name)
                .arg(fault.lost)
                .arg(fault.doubled)
                .arg(fault.refusedForNothing)
                .arg(checks.join(QStringLiteral(", ")))
                .arg(fault.notes.isEmpty() ? QString() : QStringLiteral("; ") + fault.notes.join(QStringLiteral(", "))));
    }
}

void printDayEndFaults(const KitchenFigures& figures, bool postgres)
{
    const TrickleUploadFigures& upload = figures.upload;
    out(QStringLiteral("upload to a head office reading %1 bytes/s: %2 bytes, its box after %3 (its bound %4), "
                       "failed: %5, logged: %6, the export kept whole: %7")
            .arg(kHeadOfficeBytesPerSecond)
            .arg(upload.exportBytes)
            .arg(seconds(upload.endedAfterMs), seconds(upload.boundMs))
            .arg(yesNo(upload.box.contains(QStringLiteral("FTP傳送失敗"))), yesNo(upload.failureLogged),
                 yesNo(upload.exportKept)));
    if (!postgres)
        return;
    const LostCommitFigures& lost = figures.lostCommit;
    out(QStringLiteral("day-end with its COMMIT's answer lost: rows closed: %1, said the closing is unknown: %2, "
                       "the export waited: %3, took its name after the store's return: %4, line for line: %5")
            .arg(yesNo(lost.rowsClosed), yesNo(lost.outcomeUnknownShown), yesNo(lost.keptAtFailure),
                 seconds(lost.placedAfterMs), yesNo(lost.placedWhole)));
}

}  // namespace

int main(int argc, char** argv)
{
    // The programs' time zone: never the server's (UTC), and one where the
    // run falls in the afternoon, so that the day-end closes today without
    // asking for the date and no midnight passes during the run.
    const QString zone = testsupport::useAnAfternoonTimeZone(900);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == kStationKilledInCheckpoint)
        return runStationKilledInCheckpoint(arguments);
    int exitCode = 0;
    const std::optional<RunStart> start =
        startRun(arguments, 5, QStringLiteral("kitchen_fault_injection <sqlite|postgresql> <ZAN> <ZAN_PF> <schema folder>"), KitchenRun::stopRequested, exitCode);
    if (!start)
        return exitCode;
    const bool postgres = start->postgres;
    const unsigned seed = start->seed;
    std::mt19937 random(seed);

    QTemporaryDir base(QDir::temp().filePath(QStringLiteral("zan-kitchen-fault-XXXXXX")));
    const bool keep = qEnvironmentVariable("FAULT_KEEP") == u"1";
    base.setAutoRemove(!keep);
    testsupport::SmallDisk orderDisk(QFileInfo(arguments[2]).size() + 8 * 1024 * 1024);
    if (!orderDisk.isMounted()) {
        out(QStringLiteral("skipped: ") + orderDisk.skipReason());
        return kSkipped;
    }
    KitchenFolders folders{orderDisk.path(), base.filePath(QStringLiteral("control")),
                           base.filePath(QStringLiteral("service")), base.filePath(QStringLiteral("watch")),
                           base.filePath(QStringLiteral("settings"))};
    for (const QString& folder : {folders.controlScreen, folders.service, folders.watch, folders.settings})
        QDir().mkpath(folder);

    const QString schema = QDir(arguments[4]).filePath(postgres ? QStringLiteral("postgresql.sql") : QStringLiteral("sqlite.sql"));
    std::unique_ptr<Store> store = postgres ? makePostgreSQLStore(schema, QStringLiteral("UTC")) : makeSQLiteStore(schema);
    out(QStringLiteral("engine: %1, folders: %2 (order screen on %3)").arg(store->engineName(), base.path(), orderDisk.path()));
    out(QStringLiteral("programs' time zone: %1%2").arg(zone, postgres ? QStringLiteral(", server's: UTC") : QString()));
    QString error;
    if (!base.isValid() || !store->create(base.path(), error) || !setBusinessDate(*store, error)) {
        out(QStringLiteral("set-up failed: ") + error);
        return 1;
    }
    std::unique_ptr<testsupport::TcpRelay> relay;
    QString storeLines = store->iniLines();
    if (postgres) {
        relay = std::make_unique<testsupport::TcpRelay>(QStringLiteral("127.0.0.1"), quint16(store->serverPort()));
        if (!relay->start(testsupport::TcpRelay::Mode::Closed, &error)) {
            out(QStringLiteral("set-up failed: no relay: ") + error);
            return 1;
        }
        storeLines = store->iniLinesThrough(relay->port());
    }
    if (!install(folders, arguments[2], arguments[3], storeLines)) {
        out(QStringLiteral("set-up failed: the install folders could not be made"));
        return 1;
    }

    KitchenPlan plan;
    const QList<DropFile> files = makeFiles(random, plan);
    KitchenFigures figures;
    KitchenVerdict verdict;
    const QDateTime startedAt = QDateTime::currentDateTime();
    {
        KitchenRun run(*store, folders, orderDisk, relay.get(), random);
        figures = run.run(files, plan);
        const qint64 endMs = run.elapsedMs();
        for (const QString& notes : {QStringLiteral("order screen"), QStringLiteral("control screen")}) {
            ScreenWatch& watch = notes == u"order screen" ? run.orderScreen() : run.controlScreen();
            out(QStringLiteral("%1 said: %2").arg(notes, watch.statusCaptions().join(QStringLiteral(" / "))));
            for (const QString& box : watch.attendedBoxes())
                out(QStringLiteral("%1 box answered: %2").arg(notes, box));
        }
        verdict = checkKitchen(*store, figures, files, folders, startedAt, QDateTime::currentDateTime());
        checkScreens(verdict, figures, run.orderScreen(), run.controlScreen(), endMs);
    }
    if (keep)
        out(QStringLiteral("kept: %1 (the order screen's disk goes with the run)").arg(base.path()));
    printProblems(verdict.import.problems + verdict.problems);

    out(QStringLiteral("files: %1").arg(files.size()));
    out(QStringLiteral("orders: %1").arg(verdict.import.orders));
    out(QStringLiteral("lost: %1").arg(verdict.import.lost + verdict.neverShown + verdict.storeFaultsLost));
    out(QStringLiteral("doubled: %1").arg(verdict.import.doubled + verdict.shownTwice));
    out(QStringLiteral("numbers given twice: %1").arg(verdict.numbersGivenTwice + verdict.storeFaultsDoubled));
    out(QStringLiteral("refusals for nothing: %1").arg(verdict.refusedForNothing));
    out(QStringLiteral("mismatched: %1").arg(verdict.import.mismatched));
    out(QStringLiteral("shown on the order screen: %1").arg(verdict.seen));
    out(QStringLiteral("touches before the connection answered in the header: %1")
            .arg(figures.touchesBeforeConnectAnswered ? "yes" : "no"));
    out(QStringLiteral("store came up at: %1").arg(seconds(figures.storeUpAtMs)));
    out(QStringLiteral("orders dropped before the store came up: %1, on the order screen %2 after it came up")
            .arg(figures.droppedBeforeStore)
            .arg(seconds(figures.shownAfterStoreMs)));
    if (postgres)
        out(QStringLiteral("silent minute: %1").arg(figures.silentMinute ? "yes" : "no"));
    else {
        printRestores(figures.restore, verdict);
        printStoreFaults(figures.storeFaults);
    }
    const SecondInstallFigures& second = figures.secondInstall;
    out(QStringLiteral("a second install folder of ZAN_PF on the same POS folders: started: %1, refused all four after "
                       "%2, named the copy importing: %3, said once a folder: %4, the orders dropped meanwhile shown: "
                       "%5, orders in its own store: %6, ended by SIGTERM: %7")
            .arg(yesNo(second.installed && second.started), seconds(second.refusedAfterMs), yesNo(second.holderNamed),
                 yesNo(second.saidOnce), yesNo(second.droppedShown))
            .arg(second.ordersInSecondStore)
            .arg(yesNo(second.endedBySigterm)));
    out(QStringLiteral("  the run's ZAN_PF killed meanwhile: the second one took none over: %1, the run's own had them "
                       "again at once: %2")
            .arg(yesNo(second.neverTookOver), yesNo(second.ownBackAtOnce)));
    if (figures.misspeltStore.tried) {
        const MisspeltStoreFigures& misspelt = figures.misspeltStore;
        out(QStringLiteral("ZAN_PF with its DataSource misspelt: named both paths: %1, made nothing: %2, the files "
                           "waited: %3, shown once put right: %4")
                .arg(yesNo(misspelt.saidBoth), yesNo(misspelt.nothingMade), yesNo(misspelt.filesWaited),
                     yesNo(misspelt.shownAfterFix)));
    }
    out(QStringLiteral("clock set back an hour during a lost store: %1, the screens connected again after the "
                       "store's return: %2")
            .arg(figures.clockBack.setBack ? "yes" : "no", seconds(figures.clockBack.reconnectedAfterMs)));
    printDayEndFaults(figures, postgres);
    out(QStringLiteral("control screen listed beside bad rows: %1").arg(figures.controlListedBesideBadRows ? "yes" : "no"));
    out(QStringLiteral("longest clock gap, order screen: %1").arg(seconds(verdict.orderClockGapMs)));
    out(QStringLiteral("longest clock gap, control screen: %1").arg(seconds(verdict.controlClockGapMs)));
    out(QStringLiteral("longest window-thread stop, order screen: %1").arg(seconds(verdict.orderSilenceMs)));
    out(QStringLiteral("longest window-thread stop, control screen: %1").arg(seconds(verdict.controlSilenceMs)));
    out(QStringLiteral("boxes nobody attends: %1").arg(verdict.unattendedBoxes));
    out(QStringLiteral("failed day-ends: %1, said why and left the day open without an export: %2")
            .arg(verdict.failedDayEnds)
            .arg(verdict.failedDayEndsClean));
    out(QStringLiteral("days closed: %1").arg(verdict.daysClosed));
    out(QStringLiteral("exports complete: %1 (%2 lines for %3 closed rows)")
            .arg(verdict.exportsComplete)
            .arg(verdict.exportLines)
            .arg(verdict.closedRows));
    out(QStringLiteral("stamps off the program's clock: %1").arg(verdict.stampsOffClock));
    out(QStringLiteral("served within the hour (已出查詢): %1 of %2 listed").arg(figures.servedListed).arg(figures.servedBeforeList));
    out(QStringLiteral("unexpected exits: %1").arg(figures.unexpectedExits));
    out(QStringLiteral("ended by SIGTERM: %1").arg(figures.endedBySigterm ? "yes" : "no"));

    const bool passed = verdict.passed() && figures.servedBeforeList > 0 &&
                        figures.servedListed == figures.servedBeforeList && figures.touchesBeforeConnectAnswered && figures.controlListedBesideBadRows &&
                        !figures.controlShowedNullError && (!postgres || figures.silentMinute) &&
                        figures.secondInstall.held() && figures.misspeltStore.held() &&
                        figures.droppedBeforeStore > 0 && figures.shownAfterStoreMs >= 0 &&
                        figures.shownAfterStoreMs <= kShownAfterStoreWithinMs &&
                        figures.unexpectedExits == 0 && figures.endedBySigterm && !KitchenRun::stopRequested;
    out(passed ? QStringLiteral("PASSED") : QStringLiteral("FAILED"));
    return passed ? 0 : 1;
}
