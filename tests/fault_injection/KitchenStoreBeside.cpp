// The kitchen run's store while others act on it beside the programs:
// restore-store.sh beside a checkpoint of the plain sqlite3 command, with
// ZAN_PF held by a debugger inside its import's transaction (the restore
// must wait for the import's write lock without holding what the import
// waits for, and no lock may stay held); and the store's shared-memory
// index, copied while every program was stopped, put over the running
// store's (the programs must refuse it before they read or write by it, and
// take the store up with every order once they have let it go).
#include "KitchenRun.h"
#include "RunStart.h"

#include <HeldProgram.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace fault_injection {
namespace {

constexpr qint64 kBackWithinMs = 60000;
// What the programs say of an index put over the store's.
const QString kReplacedWhileRunning = QStringLiteral("不再照它讀寫:");
// What a screen and ZAN_PF log when they have the store again.
const QStringList kBackLines = {QStringLiteral("資料庫連線恢復"), QStringLiteral("資料庫重新連線成功")};

}  // namespace

// Whether another program gets the store's write lock within two seconds.
bool KitchenRun::writeLockFree() const
{
    return runCommand(QStringLiteral("sqlite3"), {store_.file(), QStringLiteral(".timeout 2000"),
                                                  QStringLiteral("BEGIN IMMEDIATE;"), QStringLiteral("ROLLBACK;")})
        .ok;
}

bool KitchenRun::nothingSetAside() const
{
    return QDir(QDir(folders_.service).filePath(QStringLiteral("ERROR"))).entryList(QDir::Files).isEmpty();
}

void KitchenRun::restoreBesideACheckpoint()
{
    StoreFaultFigures fault{.name = QStringLiteral("restore-store.sh beside a checkpoint of sqlite3, ZAN_PF held in "
                                                   "its import's transaction")};
    StoreComplaints complaints(programLogs());
    holdStore();
    QString error;
    fault.checks.append({QStringLiteral("backed up"), store_.makeBackup(error)});
    rememberNumbersGiven();
    const StoreSnapshot before = StoreSnapshot::of(store_.file());

    testsupport::HeldProgram held;
    // The screens are watched while the debugger attaches, which takes many
    // seconds on a loaded machine: a stop of the run's own is none of theirs.
    held.meanwhile = [this] { watchScreens(); };
    const qint64 attachFrom = now();
    const bool attached = held.holdAt(service_.pid(), QStringLiteral("import_service::PrintFileImport::writeOrder"), 60000);
    fault.notes << QStringLiteral("the debugger attached after %1 ms").arg(now() - attachFrom);
    dropsHeld_ = false;
    const QList<DropFile> dropped = dropNextNow(1);
    dropsHeld_ = true;
    const bool holding = attached && pumpUntil([&] { return held.held(0); }, 30000);
    fault.checks.append({QStringLiteral("ZAN_PF held inside its import's transaction"), holding});
    if (!holding)
        fault.notes << QStringLiteral("the debugger said: ") + held.debuggerSaid().simplified().right(400);
    fault.checks.append({QStringLiteral("sqlite3 checkpointed the log under it"),
                         runCommand(QStringLiteral("sqlite3"), {store_.file(), QStringLiteral("PRAGMA wal_checkpoint;")}).ok});
    QProcess restoring;
    restoring.setProcessChannelMode(QProcess::MergedChannels);
    restoring.start(QStringLiteral(RESTORE_SCRIPT), {store_.file(), store_.backupFile()});
    const bool waiting = pumpUntil(
        [&] { return testsupport::holdsLockOn(qint64(restoring.processId()), store_.file()); }, 30000);
    pumpUntil(now() + 1000);
    fault.checks.append({QStringLiteral("the restore waited for the write lock"), waiting});
    held.letGo();
    pumpUntil([&] { return restoring.state() == QProcess::NotRunning || restoring.waitForFinished(10); }, 90000);
    fault.checks.append({QStringLiteral("restored"),
                         restoring.state() == QProcess::NotRunning && restoring.exitStatus() == QProcess::NormalExit &&
                             restoring.exitCode() == 0});
    fault.checks.append({QStringLiteral("no write lock left held"), writeLockFree()});
    // The orders imported after the backup and before the restore went with
    // it (the held one, and any the import committed before the restore got
    // the write lock); their print files are in LOG, and dropped again they
    // are imported anew. ZAN_PF files them under their names in capitals.
    const auto filed = [&](const DropFile& file) {
        return QDir(folders_.service).filePath(QStringLiteral("LOG/") + file.upperName());
    };
    const auto inLog = [&](const DropFile& file) { return QFile::exists(filed(file)); };
    pumpUntil([&] { return std::all_of(dropped.cbegin(), dropped.cend(), inLog); }, 30000);
    int droppedAgain = 0;
    for (const DropFile& file : dropped) {
        const QString orders = storeSays(
            store_.file(), QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE upper(Remark) = '%1';").arg(file.upperName()));
        if (orders != u"0" || !inLog(file))
            continue;
        QFile::copy(filed(file), QDir(folders_.service).filePath(QStringLiteral("POS%1/").arg(file.pos) + file.name));
        ++droppedAgain;
    }
    fault.notes << QStringLiteral("orders the restore took away, dropped again: %1 of %2").arg(droppedAgain).arg(dropped.size());
    releaseStore();
    fault.checks.append({QStringLiteral("the held order imported again and shown"),
                         pumpUntil([&] { return allShown(dropped); }, kBackWithinMs)});
    runsOn(fault, complaints);
    fault.checks.append({QStringLiteral("no print file set aside"), nothingSetAside()});
    fault.notes << QStringLiteral("the restore said: ") + QString::fromUtf8(restoring.readAll()).simplified();
    judgeStoreFault(fault, before, complaints.all());
}

void KitchenRun::indexCopiedOver()
{
    StoreFaultFigures fault{
        .name = QStringLiteral("the store's index (-shm), copied while the programs were stopped, put over the running one")};
    StoreComplaints complaints(programLogs());
    QTemporaryDir stoppedCopy;
    const QString copy = stoppedCopy.filePath(QStringLiteral("STORE.db-shm"));
    const QString index = store_.file() + QStringLiteral("-shm");
    stoppedCleanly(fault, complaints, [&] {
        fault.checks.append({QStringLiteral("the index copied while stopped"),
                             runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), index, copy}).ok});
    });
    const int complainedWhileStopped = complaints.all();
    // Orders that only the log holds after the copy was made.
    const QList<DropFile> inTheLog = dropNextNow(2);
    fault.checks.append({QStringLiteral("two orders imported after the copy"),
                         pumpUntil([&] { return allShown(inTheLog); }, kBackWithinMs)});
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    leaveStore();  // the run's own station would keep the index for SQLite
    const int refusedBefore = linesLogged(kReplacedWhileRunning);
    const QList<int> backBefore = linesInEachLog(kBackLines);
    fault.checks.append({QStringLiteral("the old index copied over the running one"),
                         runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), copy, index}).ok});
    fault.checks.append({QStringLiteral("refused, saying it is taken up by itself"),
                         pumpUntil([&] { return linesLogged(kReplacedWhileRunning) > refusedBefore; }, kLoggedWithinMs)});
    // The run's own station stays off the store until every program has
    // let it go and opened it again: a client outside the system that opens
    // the store meanwhile keeps the copied index for SQLite, and its writes
    // would go into the log by it.
    fault.checks.append({QStringLiteral("every program took the store up again"),
                         pumpUntil([&] { return everyProgramSaidSince(kBackLines, backBefore); }, 90000)});
    // The programs' refusals and lost stores until here are the ones the
    // copy asks for.
    StoreComplaints asked(programLogs());
    runsOn(fault, asked);
    fault.checks.append({QStringLiteral("no print file set aside"), nothingSetAside()});
    judgeStoreFault(fault, before, complainedWhileStopped);
}

QList<int> KitchenRun::linesInEachLog(const QStringList& texts) const
{
    QList<int> lines;
    for (const QString& log : programLogs()) {
        int count = 0;
        for (const QString& text : texts)
            count += countInLog(log, text);
        lines << count;
    }
    return lines;
}

bool KitchenRun::everyProgramSaidSince(const QStringList& texts, const QList<int>& before) const
{
    const QList<int> now = linesInEachLog(texts);
    for (qsizetype n = 0; n < now.size(); ++n)
        if (now[n] <= before.value(n))
            return false;
    return true;
}

int KitchenRun::linesLogged(const QString& text) const
{
    int lines = 0;
    for (const QString& log : programLogs())
        lines += countInLog(log, text);
    return lines;
}

}  // namespace fault_injection
