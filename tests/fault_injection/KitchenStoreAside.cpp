// The kitchen run's store file moved aside for some seconds while ZAN_PF
// runs and print files arrive, then put back: no program may make a new
// store in its place (its log, its record and the programs' sessions are
// still there), the print files wait in their POS folders (or claimed), the
// screens call the store lost, and once the file is back every file is
// imported once and every order its log held is still there.
#include "KitchenRun.h"

#include <QDir>
#include <QFileInfo>

namespace fault_injection {
namespace {

// After ZAN_PF found the store gone it tries again after 1, 2 and 4 s: each
// try may not make a new file.
constexpr qint64 kServiceRetriesMs = 8000;

}  // namespace

// Still in its POS folder, as dropped or claimed (POSxxx.tmp, POSxxx.tmp.<n>).
bool KitchenRun::waitingInFolder(const DropFile& file) const
{
    const QDir folder(QDir(folders_.service).filePath(QStringLiteral("POS%1").arg(file.pos)));
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.toUpper() == file.upperName() || name.toUpper().startsWith(file.upperStem() + QStringLiteral(".TMP")))
            return true;
    return false;
}

void KitchenRun::movedAsideWhileImporting()
{
    StoreFaultFigures fault{.name = QStringLiteral("store file moved aside and back while ZAN_PF imports")};
    StoreComplaints complaints(programLogs());
    leaveStore();
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const bool logHeld = logHasFrames();
    const QString serviceLog = programLogs().last();
    const int serviceLostBefore = countInLog(serviceLog, kStoreLostText);
    const QString aside = QFileInfo(QFileInfo(store_.file()).absolutePath()).absolutePath() + QStringLiteral("/STORE.db.aside");
    const bool movedAside = runCommand(QStringLiteral("mv"), {store_.file(), aside}).ok;
    const qint64 awayFrom = now();
    const QList<DropFile> arrived = dropNextNow(2);
    bool newStore = false;
    const auto away = [&] { newStore = newStore || QFileInfo::exists(store_.file()); };
    const bool screensSaid = pumpUntil(
        [&] {
            away();
            return orderWatch_.shows(QStringLiteral("elaHead\t") + kStoreLostText) && controlWatch_.shows(kStoreLostText);
        },
        20000);
    const bool serviceSaid = pumpUntil(
        [&] {
            away();
            return countInLog(serviceLog, kStoreLostText) > serviceLostBefore;
        },
        kLoggedWithinMs);
    pumpUntil(
        [&] {
            away();
            return false;
        },
        kServiceRetriesMs);
    int waiting = 0;
    for (const DropFile& file : arrived)
        waiting += waitingInFolder(file) ? 1 : 0;
    const qint64 awayMs = now() - awayFrom;
    const bool movedBack = runCommand(QStringLiteral("mv"), {aside, store_.file()}).ok;
    releaseStore();
    const bool screensBack = pumpUntil(
        [&] { return !orderWatch_.shows(kStoreLostText) && !controlWatch_.shows(kStoreLostText); },
        kLongestReconnectPauseMs + 15000);
    figures_.storeRefused.append({awayFrom, now()});
    // From here on the programs have their store again.
    StoreComplaints afterBack(programLogs());
    const bool waitedImported = pumpUntil(
        [&] {
            afterBack.look(orderWatch_, controlWatch_);
            return allShown(arrived);
        },
        60000);
    fault.checks += {{QStringLiteral("moved aside and back, the log holding rows"), movedAside && movedBack && logHeld},
                     {QStringLiteral("no new store made while it was away"), !newStore},
                     {QStringLiteral("the screens' headers called the store lost"), screensSaid},
                     {QStringLiteral("ZAN_PF logged the store lost"), serviceSaid},
                     {QStringLiteral("the print files waited in their folders"), !arrived.isEmpty() && waiting == arrived.size()},
                     {QStringLiteral("the screens back within their longest pause"), screensBack},
                     {QStringLiteral("the files that waited imported after"), waitedImported}};
    runsOn(fault, afterBack);
    fault.notes << QStringLiteral("away %1 s").arg(double(awayMs) / 1000.0, 0, 'f', 1)
                << QStringLiteral("print files that arrived meanwhile: %1, waiting when it came back: %2").arg(arrived.size()).arg(waiting);
    judgeStoreFault(fault, before, complaints.refusalsLogged() + afterBack.lostLogged() + afterBack.screensComplained());
}

}  // namespace fault_injection
