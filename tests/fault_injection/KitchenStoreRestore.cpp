// The kitchen run's restores of an SQLite store while the programs run: a
// backup put back with restore-store.sh, which the programs take as an
// ordinary change, and a backup copied over the file in place, which they
// notice, never write into and name the restore command for, until the
// command puts it in. Each time a row is written after the backup, so that
// the store shows whether the backup or the old write-ahead log won.
#include "KitchenRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace fault_injection {
namespace {

const QString kReplacedText = QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:");
const QString kAfterBackup = QStringLiteral("WRITTEN AFTER THE BACKUP");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What another program reads in the store file (empty when it cannot).
QString storeSays(const QString& file, const QString& sql)
{
    const CommandResult said =
        runCommand(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), file, sql});
    return said.ok ? said.output.trimmed() : QString();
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
    const CommandResult written = runCommand(
        QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), store_.file(),
                                    QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES ('after', '%1');").arg(kAfterBackup)});
    if (!written.ok)
        note(QStringLiteral("no row written after the backup: ") + written.output);
    return written.ok;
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

// The backup copied over the store file in place while the programs run;
// print files keep coming and wait. Then restore-store.sh puts it in.
void KitchenRun::copyBackupOver()
{
    RestoreFigures& restore = figures_.restore;
    holdStore();
    QString error;
    if (!backUpAndWriteAfter() || !(restore.copiedOver = store_.copyBackupOver(error))) {
        note(QStringLiteral("the backup not copied over the store: ") + error);
        releaseStore();
        return;
    }
    const qint64 copiedAt = now();
    const QByteArray copied = bytesOf(store_.file());
    const QString logFile = store_.file() + QStringLiteral("-wal");
    const QByteArray oldLog = bytesOf(logFile);
    const int serviceSaidBefore = countInLog(programLogs().last(), kReplacedText);
    dropsHeld_ = false;

    if (pumpUntil([&] { return orderWatch_.shows(QStringLiteral("elaHead\t") + kStoreLostText) && orderWatch_.shows(kReplacedText); },
                  20000))
        restore.noticedMs = now() - copiedAt;
    restore.controlNoticed = pumpUntil([&] { return controlWatch_.shows(kReplacedText); }, 10000);
    // ZAN_PF runs no statement until a print file comes.
    restore.serviceNoticed =
        pumpUntil([&] { return countInLog(programLogs().last(), kReplacedText) > serviceSaidBefore; }, 20000);
    restore.untouched = bytesOf(store_.file()) == copied && bytesOf(logFile) == oldLog;
    note(QStringLiteral("the backup copied over the store file: the order screen said so after %1 ms, the control "
                        "screen %2, ZAN_PF %3; the file and its old log %4")
             .arg(restore.noticedMs)
             .arg(restore.controlNoticed ? "too" : "not")
             .arg(restore.serviceNoticed ? "too" : "not")
             .arg(restore.untouched ? "untouched" : "written into"));

    restore.restoredAfterCopy = runRestoreCommand();
    restore.showsBackupAfterCopy = storeShowsTheBackup();
    const qint64 restoredAt = now();
    if (pumpUntil([&] { return orderWatch_.clockTicked() && !orderWatch_.shows(kReplacedText) &&
                               !controlWatch_.shows(kReplacedText); },
                  kLongestReconnectPauseMs + 15000))
        restore.backAfterMs = now() - restoredAt;
    note(QStringLiteral("restore-store.sh after the copy: the backup's rows %1, the screens back after %2 ms")
             .arg(restore.showsBackupAfterCopy ? "in" : "not in")
             .arg(restore.backAfterMs));
    releaseStore();
}

}  // namespace fault_injection
