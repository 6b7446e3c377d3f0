// The kitchen run's install moved the README's way: every program stopped
// cleanly, ZAN_PF's install folder (its POS folders inside) and the store's
// folder moved with mv, and KPFileDir1..4 and the store's path edited in
// the three ZAN.INI files; then the programs started again. The POS
// folders' marks name the store where it was, and the store's key: ZAN_PF
// must import from them at once, say once a folder where the store is now,
// and refuse none. The run goes on from the new place.
#include "KitchenRun.h"
#include "RunStart.h"

#include "Install.h"
#include <basBase.h>

#include <QDir>
#include <QFileInfo>

namespace fault_injection {
namespace {

const QString kFolderRefused = QStringLiteral("本程式不轉入此資料夾");
const QString kStoreNowAt = QStringLiteral("出單檔資料夾轉入的資料庫現在在:");

}  // namespace

void KitchenRun::installMoved()
{
    StoreFaultFigures fault{.name = QStringLiteral("ZAN_PF's install folder and the store moved with mv the README's way")};
    StoreComplaints complaints(programLogs());
    const StoreSnapshot before = StoreSnapshot::of(store_.file());
    const QString oldLog = programLogs().last();
    const int refusedBefore = countInLog(oldLog, kFolderRefused);
    bool moved = false;
    stoppedCleanly(fault, complaints, [&] {
        const QString service = folders_.service + QStringLiteral("-moved");
        QString error;
        moved = QDir().rename(folders_.service, service) &&
                store_.moveTo(QFileInfo(store_.file()).absolutePath() + QStringLiteral("-moved"), error);
        if (!moved) {
            note(QStringLiteral("the move failed: ") + error);
            return;
        }
        complaints.logMoved(oldLog, QDir(service).filePath(QStringLiteral("ZAN_PF.LOG")));
        folders_.service = service;
        service_.moveTo(service);
        // The README's step: the paths ZAN.INI keeps.
        const QString param = QStringLiteral("PARAM");
        const QString serviceIni = QDir(service).filePath(QStringLiteral("ZAN.INI"));
        basBase::WriteINI(serviceIni, param, QStringLiteral("DataSource"), store_.file());
        for (int pos = 1; pos <= 4; ++pos)
            basBase::WriteINI(serviceIni, param, QStringLiteral("KPFileDir%1").arg(pos),
                              QDir(service).filePath(QStringLiteral("POS%1").arg(pos)));
        basBase::WriteINI(QDir(folders_.orderScreen).filePath(QStringLiteral("ZAN.INI")), param,
                          QStringLiteral("DataSource"), store_.file());
        basBase::WriteINI(QDir(folders_.controlScreen).filePath(QStringLiteral("ZAN.INI")), param, QStringLiteral("GCNT"),
                          gcntOf(QStringLiteral("DataSource=") + store_.file() + QStringLiteral("\r\n")));
    });
    const QString log = programLogs().last();
    const QString storeNow = QFileInfo(store_.file()).canonicalFilePath();
    fault.checks += {{QStringLiteral("moved with mv, ZAN.INI's paths edited"), moved},
                     {QStringLiteral("no POS folder refused"), countInLog(log, kFolderRefused) == refusedBefore},
                     {QStringLiteral("each POS folder said once to serve the store at its new place"),
                      countInLog(log, kStoreNowAt + storeNow) == 4}};
    judgeStoreFault(fault, before, complaints.all());
}

}  // namespace fault_injection
