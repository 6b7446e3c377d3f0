// The kitchen run's store disk full for half a minute while print files
// arrive: the store's folder is put on a small disk of its own (the
// programs stopped cleanly, its files copied onto the disk, and the disk
// mounted over the folder, so every program finds the store at its path),
// the disk is filled, three print files arrive ten seconds apart, and the
// disk is freed. The files are whole, so none may go to ERROR; they wait in
// their POS folder, ZAN_PF says the full disk once, and every one of them
// reaches the order screen once there is room. Then the store goes back to
// its own disk the same way.
#include "KitchenRun.h"

#include <SmallDisk.h>

#include <QDir>
#include <QFileInfo>

namespace fault_injection {
namespace {

// Room for the store, its log and the guard's record several times over.
constexpr qint64 kStoreDiskBytes = 64 * 1024 * 1024;
constexpr qint64 kFullForMs = 30000;
constexpr int kFilesWhileFull = 3;
const QString kFullText = QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試");

}  // namespace

void KitchenRun::storeDiskFull()
{
    StoreFaultFigures fault{.name = QStringLiteral("store disk full for 30 s while print files arrive")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const QString folder = QFileInfo(store_.file()).absolutePath();
    testsupport::SmallDisk disk(kStoreDiskBytes);
    if (!disk.isMounted()) {
        fault.checks.append({QStringLiteral("a small disk for the store: ") + disk.skipReason(), false});
        judgeStoreFault(fault, before, 0);
        return;
    }
    bool onDisk = false;
    stoppedCleanly(fault, complaints, [&] {
        onDisk = runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), folder + QStringLiteral("/."), disk.path()}).ok &&
                 runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), disk.path(), folder}).ok;
    });
    fault.checks.append({QStringLiteral("the store on a small disk at its own path"), onDisk});

    const QString serviceLog = programLogs().last();
    const QString errorFolder = QDir(folders_.service).filePath(QStringLiteral("ERROR"));
    const int fullBefore = countInLog(serviceLog, kFullText);
    const int lostBefore = countInLog(serviceLog, kStoreLostText);
    const int asideBefore = filesIn(errorFolder);
    leaveStore();  // the run's own station writes nothing meanwhile
    const bool filled = disk.fill();
    const qint64 fullFrom = now();
    QList<DropFile> arrived;
    for (int n = 0; n < kFilesWhileFull; ++n) {
        arrived += dropNextNow(1);
        pumpUntil(fullFrom + (n + 1) * kFullForMs / kFilesWhileFull);
    }
    int waiting = 0;
    for (const DropFile& file : arrived)
        waiting += waitingInFolder(file) ? 1 : 0;
    const int fullSaid = countInLog(serviceLog, kFullText) - fullBefore;
    const int asideMeanwhile = filesIn(errorFolder) - asideBefore;
    const bool freed = disk.makeRoom();
    const qint64 freedAt = now();
    releaseStore();
    const bool shown = pumpUntil([&] { return !arrived.isEmpty() && allShown(arrived); },
                                 kLongestReconnectPauseMs + 30000);
    const qint64 shownAfterMs = now() - freedAt;
    fault.checks += {{QStringLiteral("filled for 30 s, then freed"), filled && freed},
                     {QStringLiteral("the files waited in their folder while it was full"), !arrived.isEmpty() && waiting == arrived.size()},
                     {QStringLiteral("ZAN_PF said the full disk once"), fullSaid == 1},
                     {QStringLiteral("no print file set aside"), asideMeanwhile == 0 && filesIn(errorFolder) == asideBefore},
                     {QStringLiteral("every file shown once the disk had room"), shown}};
    fault.notes << QStringLiteral("files that arrived while full: %1, waiting at its end: %2").arg(arrived.size()).arg(waiting)
                << QStringLiteral("shown %1 s after the disk had room").arg(double(shownAfterMs) / 1000.0, 0, 'f', 1)
                << QStringLiteral("store-lost lines of ZAN_PF meanwhile: %1").arg(countInLog(serviceLog, kStoreLostText) - lostBefore);

    bool back = false;
    stoppedCleanly(fault, complaints, [&] {
        back = runCommand(QStringLiteral("umount"), {folder}).ok && QDir(folder).removeRecursively() &&
               runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), disk.path(), folder}).ok;
    });
    if (onDisk && !back)
        runCommand(QStringLiteral("umount"), {QStringLiteral("--lazy"), folder});  // leaves no mount behind the run
    fault.checks.append({QStringLiteral("the store back on its own disk"), back});
    judgeStoreFault(fault, before, complaints.refusalsLogged());
}

}  // namespace fault_injection
