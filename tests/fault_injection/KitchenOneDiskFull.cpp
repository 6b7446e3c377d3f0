// The kitchen run's store PC with one disk, full: the store's folder,
// ZAN_PF's install folder (its POS folders inside) and the programs'
// settings store put on one small disk (the programs stopped cleanly, each
// folder copied onto the disk and the disk mounted over it, so every
// program finds it at its path). ZAN_PF is held while a POS terminal drops
// two orders and the disk fills (no terminal writes on the full disk
// meanwhile); then it goes on and can write neither the
// orders' work copies, nor its log, nor the settings store. Both screens
// must still say within 20 s that new orders wait, in ZAN_PF's words; the
// files wait in their POS folder, none goes to ERROR, and once there is room
// every one of them is shown and the words go from both screens. Then the
// folders go back to their own disk the same way.
#include "KitchenRun.h"

#include <SmallDisk.h>

#include <QDir>
#include <QFileInfo>

namespace fault_injection {
namespace {

const QString kFullText = QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試");
// What the screens may take to say it: ZAN_PF's scan, and their refresh.
constexpr qint64 kSaidWithinMs = 20000;
constexpr int kFilesWhileFull = 2;

}  // namespace

void KitchenRun::oneDiskFull()
{
    StoreFaultFigures fault{.name = QStringLiteral("one disk for the store, ZAN_PF's folder and the settings store full")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const QStringList folders = {QFileInfo(store_.file()).absolutePath(), folders_.service, folders_.settings};
    testsupport::SmallDisk disk(QFileInfo(QDir(folders_.service).filePath(QStringLiteral("ZAN_PF"))).size() +
                                96 * 1024 * 1024);
    if (!disk.isMounted()) {
        fault.checks.append({QStringLiteral("a small disk for them: ") + disk.skipReason(), false});
        judgeStoreFault(fault, before, 0);
        return;
    }
    const auto partOf = [&](int n) { return QDir(disk.path()).filePath(QString::number(n)); };
    bool onDisk = false;
    stoppedCleanly(fault, complaints, [&] {
        onDisk = true;
        for (int n = 0; n < folders.size(); ++n)
            onDisk = onDisk && QDir().mkpath(partOf(n)) &&
                     runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), folders[n] + QStringLiteral("/."), partOf(n)}).ok &&
                     runCommand(QStringLiteral("mount"), {QStringLiteral("--bind"), partOf(n), folders[n]}).ok;
    });
    fault.checks.append({QStringLiteral("the store, ZAN_PF's folder and the settings store on one small disk"), onDisk});

    const QString errorFolder = QDir(folders_.service).filePath(QStringLiteral("ERROR"));
    const int asideBefore = filesIn(errorFolder);
    leaveStore();  // the run's own station writes nothing meanwhile
    service_.pause(true);
    const QList<DropFile> arrived = dropNextNow(kFilesWhileFull);
    // The POS terminals' folders are on the full disk too: a file written
    // there now would be cut short. The plan's drops wait for room.
    dropsHeld_ = true;
    const bool filled = disk.fill();
    service_.pause(false);
    const qint64 fullFrom = now();
    qint64 orderSaidMs = -1, controlSaidMs = -1;
    pumpUntil(
        [&] {
            if (orderSaidMs < 0 && orderWatch_.shows(kFullText))
                orderSaidMs = now() - fullFrom;
            if (controlSaidMs < 0 && controlWatch_.shows(kFullText))
                controlSaidMs = now() - fullFrom;
            return orderSaidMs >= 0 && controlSaidMs >= 0;
        },
        2 * kSaidWithinMs);
    int waiting = 0;
    for (const DropFile& file : arrived)
        waiting += waitingInFolder(file) ? 1 : 0;
    const bool freed = disk.makeRoom();
    dropsHeld_ = false;
    releaseStore();
    const bool shown = pumpUntil([&] { return !arrived.isEmpty() && allShown(arrived); }, kLongestReconnectPauseMs + 30000);
    const bool wordsGone =
        pumpUntil([&] { return !orderWatch_.shows(kFullText) && !controlWatch_.shows(kFullText); }, 30000);
    fault.checks += {{QStringLiteral("filled, then freed"), filled && freed},
                     {QStringLiteral("the order screen's header said new orders wait within 20 s"),
                      orderSaidMs >= 0 && orderSaidMs <= kSaidWithinMs},
                     {QStringLiteral("the control screen's status said it within 20 s"),
                      controlSaidMs >= 0 && controlSaidMs <= kSaidWithinMs},
                     {QStringLiteral("the files waited in their folder while it was full"),
                      !arrived.isEmpty() && waiting == arrived.size()},
                     {QStringLiteral("no print file set aside"), filesIn(errorFolder) == asideBefore},
                     {QStringLiteral("every file shown once the disk had room"), shown},
                     {QStringLiteral("the words gone from both screens then"), wordsGone}};
    fault.notes << QStringLiteral("said on the order screen after %1 ms, on the control screen after %2 ms")
                       .arg(orderSaidMs)
                       .arg(controlSaidMs);

    bool back = false;
    stoppedCleanly(fault, complaints, [&] {
        back = true;
        for (int n = 0; n < folders.size(); ++n)
            back = back && runCommand(QStringLiteral("umount"), {folders[n]}).ok && QDir(folders[n]).removeRecursively() &&
                   runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), partOf(n), folders[n]}).ok;
    });
    if (onDisk && !back)
        for (const QString& folder : folders)
            runCommand(QStringLiteral("umount"), {QStringLiteral("--lazy"), folder});  // leaves no mount behind the run
    fault.checks.append({QStringLiteral("the folders back on their own disk"), back});
    judgeStoreFault(fault, before, complaints.refusalsLogged());
}

}  // namespace fault_injection
