// The kitchen run's second install folder of ZAN_PF on the same four POS
// folders, with a store of its own (the embedded one, made at its start), as
// when a copy of the install folder is started beside the one in use: it
// must refuse every POS folder and say so, naming the copy that imports
// from it, while print files arrive; every order goes to the run's store,
// where the order screen shows it, and none to the second one.
#include "Install.h"
#include "KitchenRun.h"
#include "RunStart.h"

#include <QDir>
#include <QFileInfo>

namespace fault_injection {
namespace {

const QString kRefusedText = QStringLiteral("出單檔資料夾已由另一個ZAN_PF轉入中");
// The second copy starts its service at once, and says its refusals at its
// first scan; on a loaded machine its start may take a while.
constexpr qint64 kRefusedWithinMs = 40000;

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
    second.holderNamed = countInLog(log, QStringLiteral("(程序 %1: ").arg(service_.pid())) >= 4;
    second.droppedShown = pumpUntil([&] { return !dropped.isEmpty() && allShown(dropped); }, 60000);
    // Still refusing after those imports: a refusal is said once a folder.
    second.saidOnce = countInLog(log, kRefusedText) == 4;
    second.endedBySigterm = copy.terminate(10000);
    const QString secondStore = QDir(folder).filePath(QStringLiteral("STORE.db"));
    const CommandResult counted = runCommand(QStringLiteral("sqlite3"), {secondStore, QStringLiteral("SELECT COUNT(*) FROM ORDERH;")});
    second.ordersInSecondStore = !QFileInfo::exists(secondStore) ? 0 : counted.ok ? counted.output.trimmed().toInt() : -1;
    note(QStringLiteral("second install folder: refused every POS folder: %1 (after %2 ms), named the first copy: %3, "
                        "orders in its store: %4")
             .arg(yesNo(second.refusedAll))
             .arg(second.refusedAfterMs)
             .arg(yesNo(second.holderNamed))
             .arg(second.ordersInSecondStore));
}

}  // namespace fault_injection
