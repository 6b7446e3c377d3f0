// The kitchen run's faults to the SQLite store's file that the programs
// must outlive without a refusal: the store edited with sqlite3, and its
// folder moved to another disk and back, while the programs were stopped;
// the store and ZAN_PF's install folder moved the README's way; a look with
// sqlite3 after every program was killed; the file moved aside while ZAN_PF
// imports; another program of the system killed inside its checkpoint; the
// store's disk full for half a minute while print files arrive, and one
// disk for the store, ZAN_PF's folder and the settings store full. Then the one they must refuse: a backup copied over the file
// right after such a kill. Each fault is judged the same way: the orders the
// store held before it are all there after it, no running number went
// back, and nothing was refused or called lost where nothing was wrong.
#include "KitchenRun.h"

#include <SqliteWriteAheadLog.h>

namespace fault_injection {
namespace {

// What the data layer logs when it takes up a file changed while no
// program had it open.
const QString kTakenUpText = QStringLiteral("資料庫檔案在沒有程式開啟時有變動, 已照現狀接手");
// A program started again shows its screen, finds its store and ZAN_PF
// imports within this, on a loaded machine too.
constexpr qint64 kBackWithinMs = 60000;

}  // namespace

void KitchenRun::storeFaults()
{
    editedWhileStopped();
    movedWhileStopped();
    installMoved();
    lookedAtAfterKill();
    movedAsideWhileImporting();
    killedInCheckpointAlone();
    storeDiskFull();
    oneDiskFull();
    restoreBesideACheckpoint();
    indexCopiedOver();
    copyBackupOver(figures_.restore.copyAfterKilledCheckpoint, BeforeCopy::StationKilledInCheckpoint);
}

// The next print files of the plan, dropped now.
QList<DropFile> KitchenRun::dropNextNow(int count)
{
    const int first = nextDrop_;
    for (int n = first; n < files_.size() && n < first + count; ++n)
        files_[n].dropAtMs = std::min(files_[n].dropAtMs, now());
    dropDueFiles();
    if (!dropsHeld_ && nextDrop_ - first < count)
        note(QStringLiteral("only %1 of the %2 print files asked for were left to drop (kHeldBackFiles)")
                 .arg(nextDrop_ - first)
                 .arg(count));
    return files_.mid(first, nextDrop_ - first);
}

void KitchenRun::releaseHeldBackFiles()
{
    for (int n = nextDrop_; n < files_.size(); ++n)
        if (files_[n].dropAtMs == kHeldBackMs)
            files_[n].dropAtMs = now();
}

bool KitchenRun::allShown(const QList<DropFile>& files) const
{
    for (const DropFile& file : files)
        if (figures_.sightings.value(file.upperName()).firstSeenMs < 0)
            return false;
    return true;
}

// Every program of the run ends: killed (kill -9, ZAN_PF first, which
// imports) or as its exit button ends it (SIGTERM).
bool KitchenRun::stopPrograms(bool kill)
{
    programsStopped_ = true;
    bool ended = true;
    for (ServiceProcess* process : {&service_, &orderProcess_, &controlProcess_}) {
        if (kill)
            process->killHard();
        else
            ended = process->terminate(10000) && ended;
    }
    return ended;
}

void KitchenRun::pausePrograms(bool paused)
{
    for (ServiceProcess* process : {&service_, &orderProcess_, &controlProcess_})
        process->pause(paused);
}

bool KitchenRun::startPrograms()
{
    bool started = true;
    for (ServiceProcess* process : {&service_, &orderProcess_, &controlProcess_})
        started = process->start() && started;
    programsStopped_ = false;
    return started;
}

// The programs started again after they were stopped at stoppedAtMs, until
// both screens' clocks tick: the time in between they stood still on
// purpose.
void KitchenRun::startAgain(StoreFaultFigures& fault, qint64 stoppedAtMs)
{
    const bool started = startPrograms();
    // The cook connects the order screen at once (連線) rather than waiting
    // for its own connect half a minute after it opened.
    if (pumpUntil([&] { return orderWatch_.shows(QStringLiteral("cmdStart\t")) && orderWatch_.touchesTaken(); },
                  kBackWithinMs))
        orderWatch_.touch({QStringLiteral("cmdStart")});
    const bool ticking = pumpUntil(
        [&] { return orderWatch_.lastClockChangeMs() > stoppedAtMs && controlWatch_.lastClockChangeMs() > stoppedAtMs; },
        kBackWithinMs);
    figures_.programsStopped.append({stoppedAtMs, now()});
    fault.checks.append({QStringLiteral("started again, both screens' clocks ticking"), started && ticking});
    fault.notes << QStringLiteral("the screens' clocks ticked %1 s after the stop").arg(double(now() - stoppedAtMs) / 1000.0, 0, 'f', 1);
}

// After the fault: an order dropped now is imported by ZAN_PF and shown on
// the order screen, the run's own station back on the store to tell the
// orders on the screen apart. Meanwhile neither screen may call the store
// lost or refuse it.
void KitchenRun::runsOn(StoreFaultFigures& fault, StoreComplaints& complaints)
{
    releaseStore();
    const qint64 droppedAt = now();
    const QList<DropFile> dropped = dropNextNow(1);
    const bool shown = pumpUntil(
        [&] {
            complaints.look(orderWatch_, controlWatch_);
            return !dropped.isEmpty() && allShown(dropped);
        },
        kBackWithinMs);
    fault.checks.append({QStringLiteral("ran on: an order dropped after it imported and shown"), shown});
    fault.notes << QStringLiteral("that order shown after %1 s").arg(double(now() - droppedAt) / 1000.0, 0, 'f', 1);
}

bool KitchenRun::logHasFrames() const
{
    return platform::SqliteWriteAheadLog::read(store_.file() + QStringLiteral("-wal")).hasFrames();
}

int KitchenRun::takeUpLinesLogged() const
{
    int lines = 0;
    for (const QString& log : programLogs())
        lines += countInLog(log, kTakenUpText);
    return lines;
}

// What the fault cost, from the store as it is now against before.
void KitchenRun::judgeStoreFault(StoreFaultFigures& fault, const StoreSnapshot& before, int refusedForNothing)
{
    const StoreSnapshot after = StoreSnapshot::of(store_.file());
    fault.checks.append({QStringLiteral("the store read before and after"), before.read && after.read});
    fault.lost = before.ordersGone(after);
    fault.doubled = before.numbersGoneBack(after);
    fault.refusedForNothing = refusedForNothing;
    QStringList failed;
    for (const auto& [what, held] : std::as_const(fault.checks))
        if (!held)
            failed << what;
    note(QStringLiteral("%1: %2 orders lost, %3 numbers gone back, %4 refusals for nothing; %5; %6")
             .arg(fault.name)
             .arg(fault.lost)
             .arg(fault.doubled)
             .arg(fault.refusedForNothing)
             .arg(failed.isEmpty() ? QStringLiteral("all as it should") : QStringLiteral("not: ") + failed.join(u", "))
             .arg(fault.notes.join(u", ")));
    figures_.storeFaults.append(fault);
}

}  // namespace fault_injection
