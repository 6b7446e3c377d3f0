// The kitchen run's restores of an SQLite store while the programs run: a
// backup put back with restore-store.sh, which the programs take as an
// ordinary change, and a backup copied over the file in place, once as it
// is, once after another program of the system imported rows enough
// that its commit copied the log into the file, and once right after
// another program was killed inside that checkpoint: the programs notice it,
// never write into it and name the restore command for it, until the
// command puts it in. Each time a row is written after the backup, so that
// the store shows whether the backup or the old write-ahead log won, and
// the numbers given before are remembered: no row may take one again.
#include "KitchenRun.h"
#include "Station.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace fault_injection {
namespace {

// The start of what the programs say of a backup put over the store.
const QString kReplacedText = QStringLiteral("資料庫檔案已被覆蓋或更換:");
const QString kAfterBackup = QStringLiteral("WRITTEN AFTER THE BACKUP");
// The tables whose running numbers the run follows through the restores.
const QStringList kNumberedTables = {QStringLiteral("ORDERH"), QStringLiteral("ORDERI"), QStringLiteral("xxAPLOG")};

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QStringList KitchenRun::programLogs() const
{
    return {QDir(folders_.watch).filePath(QStringLiteral("order.ZAN.LOG")),
            QDir(folders_.controlScreen).filePath(QStringLiteral("ZAN.LOG")),
            QDir(folders_.service).filePath(QStringLiteral("ZAN_PF.LOG"))};
}

int KitchenRun::lostLinesLogged() const
{
    int lines = 0;
    for (const QString& log : programLogs())
        lines += countInLog(log, kStoreLostText);
    return lines;
}

// The import let finish (no print file waiting for two seconds) and the
// run's own station off the store, so that the backup holds every order
// and nothing but the programs writes.
void KitchenRun::holdStore()
{
    dropsHeld_ = true;
    int emptyLooks = 0;
    pumpUntil(
        [&] {
            bool empty = true;
            for (int pos = 1; pos <= 4; ++pos)
                empty = empty && QDir(QDir(folders_.service).filePath(QStringLiteral("POS%1").arg(pos)))
                                     .entryList(QDir::Files | QDir::NoDotAndDotDot)
                                     .isEmpty();
            emptyLooks = empty ? emptyLooks + 1 : 0;
            return emptyLooks > 40;
        },
        30000);
    leaveStore();
}

// The run's own station off the store, print files still coming.
void KitchenRun::leaveStore()
{
    db_.close();
    dbOpen_ = false;
    storeHeld_ = true;
}

void KitchenRun::releaseStore()
{
    storeHeld_ = false;
    dropsHeld_ = false;
}

// The backup, then a row that only the live store has.
bool KitchenRun::backUpAndWriteAfter()
{
    QString error;
    if (!store_.makeBackup(error)) {
        note(QStringLiteral("no backup: ") + error);
        return false;
    }
    const QStringList backedUp =
        storeSays(store_.backupFile(), QStringLiteral("SELECT COUNT(*), IFNULL(MAX(RNo), 0) FROM ORDERH;")).split(u'|');
    figures_.restore.ordersInBackup = backedUp.value(0).toInt();
    backupLastRow_ = backedUp.value(1).toLongLong();
    // As a program outside the system, it leaves the log's checkpoints to
    // the programs: they take only theirs for changes of the file.
    const CommandResult written = runCommand(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), store_.file(),
         QStringLiteral("PRAGMA wal_autocheckpoint = 0; INSERT INTO ORDERH (OrderPID, Remark) VALUES ('after', '%1');")
             .arg(kAfterBackup)});
    if (!written.ok)
        note(QStringLiteral("no row written after the backup: ") + written.output);
    return written.ok;
}

// Another program of the system imports rows enough that its commit copies
// the log into the store file, as a large import does: the run itself,
// through the data layer the programs use.
bool KitchenRun::importWithItsCheckpoint()
{
    QString error;
    if (!importThroughDataLayer(store_.file(), QStringLiteral("FAULTRUN"), error))
        note(QStringLiteral("the import before the copy failed: ") + error);
    return error.isEmpty();
}

// The same import in another process, killed inside its checkpoint: the
// record keeps the checkpoint's mark until a program that looks finishes it.
bool KitchenRun::stationKilledInCheckpoint()
{
    const KilledStation station = killStationInCheckpoint(store_.file(), QStringLiteral("FAULTKILL"));
    if (!station.killedInside)
        note(QStringLiteral("the station was not killed inside its checkpoint: ") + station.output);
    return station.killedInside;
}

// Before a backup goes in: the highest numbers the store gave and the
// backup holds, and xxNO's next numbers.
void KitchenRun::rememberNumbersGiven()
{
    RestoreFigures& restore = figures_.restore;
    const StoreSnapshot given = StoreSnapshot::of(store_.file());
    for (const QString& table : kNumberedTables) {
        const NumbersGiven numbers{
            table, storeSays(store_.backupFile(), QStringLiteral("SELECT IFNULL(MAX(RNo), 0) FROM %1;").arg(table)).toLongLong(),
            given.sequences.value(table)};
        if (numbers.given > numbers.inBackup)
            restore.numbersGiven.append(numbers);
    }
    for (auto next = given.nextNumbers.cbegin(); next != given.nextNumbers.cend(); ++next)
        restore.nextNumbers[next.key()] = std::max(restore.nextNumbers.value(next.key()), next.value());
}

// The backup's rows and none written after it (ZAN_PF may have imported
// new ones meanwhile: their numbers are higher than any the store had).
bool KitchenRun::storeShowsTheBackup()
{
    const QString orders =
        storeSays(store_.file(), QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE RNo <= %1;").arg(backupLastRow_));
    const QString after =
        storeSays(store_.file(), QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1';").arg(kAfterBackup));
    return orders == QString::number(figures_.restore.ordersInBackup) && after == u"0";
}

bool KitchenRun::runRestoreCommand()
{
    QElapsedTimer took;
    took.start();
    const CommandResult restored =
        runCommand(QStringLiteral(RESTORE_SCRIPT), {store_.file(), store_.backupFile()}, 60000);
    figures_.restore.commandMs = std::max(figures_.restore.commandMs, took.elapsed());
    if (!restored.ok)
        note(QStringLiteral("restore-store.sh failed: ") + restored.output);
    figures_.restore.restoredAtMs = now();
    return restored.ok;
}

// restore-store.sh while the screens and ZAN_PF run: no program calls the
// store lost, and the store holds the backup.
void KitchenRun::restoreBackup()
{
    RestoreFigures& restore = figures_.restore;
    holdStore();
    if (backUpAndWriteAfter()) {
        rememberNumbersGiven();
        const int lostBefore = lostLinesLogged();
        restore.restored = runRestoreCommand();
        restore.showsBackup = storeShowsTheBackup();
        // Every screen polls within a few seconds; the order screen's poll
        // reads the restored rows by then.
        pumpUntil(now() + 6000);
        restore.lostAtRestore = lostLinesLogged() - lostBefore;
        note(QStringLiteral("backup put back with restore-store.sh in %1 ms: %2 orders of the backup, the row written "
                            "after it %3, %4 store lost lines logged")
                 .arg(restore.commandMs)
                 .arg(restore.ordersInBackup)
                 .arg(restore.showsBackup ? "gone" : "still there")
                 .arg(restore.lostAtRestore));
    }
    releaseStore();
}

// The backup copied over the store file, after what comes before it; with
// the numbers the store gave until then remembered, and the file and its
// log as the copy left them.
bool KitchenRun::copyAfter(CopyOverFigures& copy, BeforeCopy before, QByteArray& file, QByteArray& log)
{
    RestoreFigures& restore = figures_.restore;
    const auto rememberAndCopy = [&] {
        rememberNumbersGiven();
        restore.markAtCopy = before == BeforeCopy::StationKilledInCheckpoint && checkpointMarkLeft(store_.file());
        QString error;
        if (!(copy.copiedOver = store_.copyBackupOver(error)))
            note(QStringLiteral("the backup not copied over the store: ") + error);
        file = bytesOf(store_.file());
        log = bytesOf(store_.file() + QStringLiteral("-wal"));
        return copy.copiedOver;
    };
    switch (before) {
    case BeforeCopy::Nothing:
        return rememberAndCopy();
    case BeforeCopy::ImportWithCheckpoint:
        return (restore.imported = importWithItsCheckpoint()) && rememberAndCopy();
    case BeforeCopy::StationKilledInCheckpoint:
        break;
    }
    // The programs held by the kernel from before the kill until the copy
    // landed, so that it lands on the checkpoint's mark: none of them looks
    // at the file and finishes the checkpoint first.
    const qint64 heldAt = now();
    pausePrograms(true);
    const bool copied = (restore.killedInCheckpoint = stationKilledInCheckpoint()) && rememberAndCopy();
    pausePrograms(false);
    figures_.programsStopped.append({heldAt, now()});
    return copied;
}

// The backup copied over the store file in place while the programs run,
// after another program's import with its checkpoint, or after another
// program was killed inside its checkpoint; print files keep coming and
// wait. Then restore-store.sh puts it in.
void KitchenRun::copyBackupOver(CopyOverFigures& copy, BeforeCopy before)
{
    holdStore();
    QByteArray copied, oldLog;
    if (!backUpAndWriteAfter() || !copyAfter(copy, before, copied, oldLog)) {
        releaseStore();
        return;
    }
    const qint64 copiedAt = now();
    const QString logFile = store_.file() + QStringLiteral("-wal");
    const int serviceSaidBefore = countInLog(programLogs().last(), kReplacedText);
    const qint64 serviceLogBefore = QFileInfo(programLogs().last()).size();
    // ZAN_PF runs no statement until a print file comes.
    dropsHeld_ = false;
    dropNextNow(1);

    if (pumpUntil([&] { return orderWatch_.shows(QStringLiteral("elaHead\t") + kStoreLostText) && orderWatch_.shows(kReplacedText); },
                  20000))
        copy.noticedMs = now() - copiedAt;
    copy.controlNoticed = pumpUntil([&] { return controlWatch_.shows(kReplacedText); }, 10000);
    copy.serviceNoticed =
        pumpUntil([&] { return countInLog(programLogs().last(), kReplacedText) > serviceSaidBefore; }, kLoggedWithinMs);
    copy.untouched = bytesOf(store_.file()) == copied && bytesOf(logFile) == oldLog;
    if (!copy.serviceNoticed)
        note(QStringLiteral("ZAN_PF logged after the copy: ") + logTextFrom(programLogs().last(), serviceLogBefore));
    const char* const after[] = {"", " after an import with its checkpoint", " after a station killed inside its checkpoint"};
    note(QStringLiteral("the backup copied over the store file%1: the order screen said so after %2 ms, the control "
                        "screen %3, ZAN_PF %4; the file and its old log %5")
             .arg(QString::fromLatin1(after[int(before)]))
             .arg(copy.noticedMs)
             .arg(copy.controlNoticed ? "too" : "not")
             .arg(copy.serviceNoticed ? "too" : "not")
             .arg(copy.untouched ? "untouched" : "written into"));

    copy.restored = runRestoreCommand();
    copy.showsBackup = storeShowsTheBackup();
    const qint64 restoredAt = now();
    if (pumpUntil([&] { return orderWatch_.clockTicked() && !orderWatch_.shows(kReplacedText) &&
                               !controlWatch_.shows(kReplacedText); },
                  kLongestReconnectPauseMs + 15000))
        copy.backAfterMs = now() - restoredAt;
    figures_.storeRefused.append({copiedAt, now()});
    note(QStringLiteral("restore-store.sh after the copy: the backup's rows %1, the screens back after %2 ms")
             .arg(copy.showsBackup ? "in" : "not in")
             .arg(copy.backAfterMs));
    releaseStore();
}

}  // namespace fault_injection
