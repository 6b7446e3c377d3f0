// The kitchen run's second install folder of ZAN_PF on the same four POS
// folders, with a store of its own (the embedded one, made at its start), as
// when a copy of the install folder is started beside the one in use: it
// must refuse every POS folder and say so, naming the store and the install
// folder that import from it, while print files arrive; every order goes to
// the run's store, where the order screen shows it, and none to the second
// one. Then the run's ZAN_PF is killed while the second one runs on: the
// second one must not take the folders over, and the run's own, started
// again, must have them at once.
//
// And the run's ZAN_PF started with its DataSource misspelt: it makes no
// store at that path, names both paths in its log, and the print files wait
// until the setting is put right.
#include "Install.h"
#include "KitchenRun.h"
#include "RunStart.h"

#include <Flocks.h>
#include <basBase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace fault_injection {
namespace {

const QString kRefusedText = QStringLiteral("出單檔資料夾轉入的是另一個資料庫:");
// The second copy starts its service at once, and says its refusals at its
// first scan; on a loaded machine its start may take a while.
constexpr qint64 kRefusedWithinMs = 40000;
// How long the second copy is watched with the run's ZAN_PF down: many of
// its scans (two a second).
constexpr qint64 kOwnDownMs = 5000;

// Read from the kernel's list of locks: a probe that took a lock would
// stand in a service's way.
bool anyFolderLocked(const QString& serviceFolder)
{
    const QList<platform::FlockHolder> locks = platform::otherProcessesFlocks();
    for (int pos = 1; pos <= 4; ++pos) {
        struct stat info {};
        const QString folder = QDir(serviceFolder).filePath(QStringLiteral("POS%1").arg(pos));
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
            continue;
        for (const platform::FlockHolder& lock : locks)
            if (lock.device == info.st_dev && lock.inode == info.st_ino)
                return true;
    }
    return false;
}

}  // namespace

void KitchenRun::secondInstallOnTheSamePosFolders()
{
    SecondInstallFigures& second = figures_.secondInstall;
    const QString folder = QFileInfo(folders_.service).absolutePath() + QStringLiteral("/service-copy");
    QStringList lines = {QStringLiteral("DataSource="), QStringLiteral("StoreNo=S001")};
    for (int pos = 1; pos <= 4; ++pos)
        lines << QStringLiteral("KPFileDir%1=%2").arg(pos).arg(QDir(folders_.service).filePath(QStringLiteral("POS%1").arg(pos)));
    second.installed = QDir().mkpath(folder) &&
                       copyProgram(QDir(folders_.service).filePath(QStringLiteral("ZAN_PF")), folder, QStringLiteral("ZAN_PF")) &&
                       writeIni(folder, lines);
    ServiceProcess copy(folder, QStringLiteral("ZAN_PF"), {}, {{QStringLiteral("ZAN_CLOCK_OFFSET_FILE"), clockOffsetFile(folders_)}}, {});
    second.started = second.installed && copy.start();
    const QString log = QDir(folder).filePath(QStringLiteral("ZAN_PF.LOG"));
    note(QStringLiteral("a second install folder of ZAN_PF started on the same POS folders"));

    const qint64 startedAt = now();
    const QList<DropFile> dropped = dropNextNow(3);
    second.refusedAll = pumpUntil([&] { return countInLog(log, kRefusedText) >= 4; }, kRefusedWithinMs);
    second.refusedAfterMs = second.refusedAll ? now() - startedAt : -1;
    second.holderNamed =
        countInLog(log, QStringLiteral("(程式資料夾:%1)").arg(QFileInfo(folders_.service).canonicalFilePath())) >= 4;
    second.droppedShown = pumpUntil([&] { return !dropped.isEmpty() && allShown(dropped); }, 60000);

    // The run's ZAN_PF ends as a crash ends it; the second copy runs on.
    serviceDown_ = true;
    service_.killHard();
    note(QStringLiteral("the run's ZAN_PF killed while the second install folder runs"));
    const QList<DropFile> whileDown = dropNextNow(2);
    const qint64 downFrom = now();
    second.neverTookOver = true;
    while (now() - downFrom < kOwnDownMs) {
        pumpUntil(now() + 250);
        second.neverTookOver = second.neverTookOver && !anyFolderLocked(folders_.service);
    }
    second.neverTookOver = second.neverTookOver && countInLog(log, QStringLiteral("接手轉入")) == 0;
    const QString ownLog = QDir(folders_.service).filePath(QStringLiteral("ZAN_PF.LOG"));
    const int ownRefusalsBefore = countInLog(ownLog, QStringLiteral("本程式不轉入此資料夾"));
    const bool restarted = service_.start();
    serviceDown_ = false;
    second.ownBackAtOnce = restarted && pumpUntil([&] { return !whileDown.isEmpty() && allShown(whileDown); }, 60000) &&
                           countInLog(ownLog, QStringLiteral("本程式不轉入此資料夾")) == ownRefusalsBefore;

    // Still refusing after all that: a refusal is said once a folder.
    second.saidOnce = countInLog(log, kRefusedText) == 4;
    second.endedBySigterm = copy.terminate(10000);
    const QString secondStore = QDir(folder).filePath(QStringLiteral("STORE.db"));
    const CommandResult counted = runCommand(QStringLiteral("sqlite3"), {secondStore, QStringLiteral("SELECT COUNT(*) FROM ORDERH;")});
    second.ordersInSecondStore = !QFileInfo::exists(secondStore) ? 0 : counted.ok ? counted.output.trimmed().toInt() : -1;
    note(QStringLiteral("second install folder: refused every POS folder: %1 (after %2 ms), named the run's store: %3, "
                        "took none over while the run's ZAN_PF was down: %4, the run's own back at once: %5, "
                        "orders in its store: %6")
             .arg(yesNo(second.refusedAll))
             .arg(second.refusedAfterMs)
             .arg(yesNo(second.holderNamed))
             .arg(yesNo(second.neverTookOver))
             .arg(yesNo(second.ownBackAtOnce))
             .arg(second.ordersInSecondStore));
}

void KitchenRun::misspeltStoreSetting()
{
    MisspeltStoreFigures& misspelt = figures_.misspeltStore;
    misspelt.tried = true;
    const QString ini = QDir(folders_.service).filePath(QStringLiteral("ZAN.INI"));
    const QString wrong = QFileInfo(store_.file()).absolutePath() + QStringLiteral("/STROE.db");
    serviceDown_ = true;
    service_.terminate(10000);
    basBase::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), wrong);
    const bool started = service_.start();
    note(QStringLiteral("the run's ZAN_PF started with its DataSource misspelt: %1").arg(wrong));
    const QList<DropFile> dropped = dropNextNow(2);
    const QString log = QDir(folders_.service).filePath(QStringLiteral("ZAN_PF.LOG"));
    const QString said = QStringLiteral("找不到資料庫檔案:") + wrong + QStringLiteral(", 本程式上次使用的資料庫:") +
                         QFileInfo(store_.file()).canonicalFilePath();
    misspelt.saidBoth = started && pumpUntil([&] { return countInLog(log, said) >= 1; }, kRefusedWithinMs);
    misspelt.nothingMade = true;
    for (const char* side : {"", "-wal", "-shm", "-checkpoint", "-sessions", "-journal"})
        misspelt.nothingMade = misspelt.nothingMade && !QFileInfo::exists(wrong + QLatin1String(side));
    misspelt.filesWaited = !dropped.isEmpty();
    for (const DropFile& file : dropped)
        misspelt.filesWaited = misspelt.filesWaited && waitingInFolder(file);

    // Put right: the files that waited go into the store and on the screen.
    service_.terminate(10000);
    basBase::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), store_.file());
    const bool restarted = service_.start();
    serviceDown_ = false;
    misspelt.shownAfterFix = restarted && pumpUntil([&] { return allShown(dropped); }, 60000);
    note(QStringLiteral("misspelt DataSource: named both paths: %1, nothing made: %2, files waited: %3, shown once put "
                        "right: %4")
             .arg(yesNo(misspelt.saidBoth), yesNo(misspelt.nothingMade), yesNo(misspelt.filesWaited),
                  yesNo(misspelt.shownAfterFix)));
}

}  // namespace fault_injection
