// The kitchen run's store changed while every program was stopped, which
// the programs must take up as it stands when they start again: a parameter
// edited with the plain sqlite3 command after a clean stop; the store
// folder moved to another disk and back after a clean stop; and a look with
// the plain sqlite3 command after every program was killed while ZAN_PF
// imported, which copies the log they left into the file as it closes.
#include "KitchenRun.h"
#include "RunStart.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace fault_injection {
namespace {

bool sameDevice(const QString& a, const QString& b)
{
    struct stat first{}, second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

}  // namespace

// The programs stopped as their exit buttons stop them (the run's own
// station off the store too), the store changed meanwhile, and the
// programs started again: they must run on.
void KitchenRun::stoppedCleanly(StoreFaultFigures& fault, StoreComplaints& complaints, const std::function<void()>& meanwhile)
{
    const qint64 stoppedAt = now();
    leaveStore();
    fault.checks.append({QStringLiteral("stopped cleanly"), stopPrograms(false)});
    meanwhile();
    startAgain(fault, stoppedAt);
    runsOn(fault, complaints);
}

// A parameter edited with the plain sqlite3 command, which copies its
// change into the file as it closes.
void KitchenRun::editedWhileStopped()
{
    StoreFaultFigures fault{.name = QStringLiteral("store edited with sqlite3 while the programs were stopped")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const int takenUpBefore = takeUpLinesLogged();
    const QString edit = QStringLiteral("edited while stopped ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    stoppedCleanly(fault, complaints, [&] {
        fault.notes << QStringLiteral("the clean stop left no log: ") + yesNo(!logHasFrames());
        const QString update = QStringLiteral("UPDATE xxPARAM SET Remark = '%1' WHERE ParamID = 'OPDATE'").arg(edit);
        fault.checks.append({QStringLiteral("edited with sqlite3"), runCommand(QStringLiteral("sqlite3"), {store_.file(), update}).ok});
    });
    fault.checks += {{QStringLiteral("the edit kept"),
                      storeSays(store_.file(), QStringLiteral("SELECT Remark FROM xxPARAM WHERE ParamID = 'OPDATE';")) == edit},
                     {QStringLiteral("the take-up logged"), takeUpLinesLogged() > takenUpBefore}};
    judgeStoreFault(fault, before, complaints.all());
}

// The store's folder, its file with the files beside it, copied with its
// times to a memory disk, removed, and copied back.
void KitchenRun::movedWhileStopped()
{
    StoreFaultFigures fault{.name = QStringLiteral("store folder moved to another disk and back while the programs were stopped")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const QString folder = QFileInfo(store_.file()).absolutePath();
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/zan-store-XXXXXX"));
    const QString away = otherDisk.filePath(QFileInfo(folder).fileName());
    stoppedCleanly(fault, complaints, [&] {
        const bool moved =
            otherDisk.isValid() && runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), folder, otherDisk.path()}).ok &&
            QDir(folder).removeRecursively() &&
            runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), away, QFileInfo(folder).absolutePath()}).ok;
        fault.checks.append({QStringLiteral("moved to another disk and back"), moved && !sameDevice(away, folder)});
    });
    judgeStoreFault(fault, before, complaints.all());
}

// Every program killed while ZAN_PF imports a few print files at once, so
// that the log holds their rows; then a look with sqlite3, which copies
// that log into the file as it closes (it has the store alone); then the
// programs again. Every order the look counted must stay.
void KitchenRun::lookedAtAfterKill()
{
    StoreFaultFigures fault{.name = QStringLiteral("store looked at with sqlite3 after every program was killed")};
    StoreComplaints complaints(programLogs());
    const int takenUpBefore = takeUpLinesLogged();
    leaveStore();
    const QList<DropFile> burst = dropNextNow(3);
    // Killed once ZAN_PF has claimed the first of them.
    const bool importing = pumpUntil(
        [&] {
            for (const DropFile& file : burst)
                if (!QFileInfo::exists(QDir(folders_.service).filePath(QStringLiteral("POS%1/").arg(file.pos) + file.name)))
                    return true;
            return false;
        },
        30000);
    const bool logHeld = logHasFrames();
    const qint64 killedAt = now();
    stopPrograms(true);
    const StoreSnapshot looked = StoreSnapshot::of(store_.file());
    const bool logCopiedIn = !logHasFrames();
    fault.checks += {{QStringLiteral("killed while ZAN_PF imported, the log holding rows"), importing && logHeld && !burst.isEmpty()},
                     {QStringLiteral("the look copied the log into the file"), logCopiedIn}};
    startAgain(fault, killedAt);
    runsOn(fault, complaints);
    fault.checks += {{QStringLiteral("the print files in flight imported"), pumpUntil([&] { return allShown(burst); }, 30000)},
                     {QStringLiteral("the take-up logged"), takeUpLinesLogged() > takenUpBefore}};
    fault.notes << QStringLiteral("orders the look counted: %1").arg(looked.orders.size());
    judgeStoreFault(fault, looked, complaints.all());
}

}  // namespace fault_injection
