// The service's start, stop and tick.
#include "ImportService.h"
#include "fdQM3.h"

#include <LastStore.h>
#include <StoreSchema.h>

#include <Clock.h>
#include <ConnectionText.h>
#include <Cp950.h>
#include <IniFile.h>
#include <Prompts.h>
#include <PosLinkStatus.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>


namespace import_service {
namespace {

const QString kParam = QStringLiteral("PARAM");

// The longest a statement of the service may take (and wait for a lock).
constexpr int kStatementSeconds = 15;

QString setting(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, kParam, key);
}

// The log types of the store connection's lines and of the settings' lines.
const QString kLinkLogType = QStringLiteral("連線");
const QString kSettingsLogType = QStringLiteral("參數設定");

// ZAN\POSMSG\DBCONN: "ERROR" while the store is away, which the kitchen
// display reads as the import's link state.
void setConnectionState(const QString& value)
{
    PosLinkStatus::write(PosLinkStatus::kStoreConnection, value);
}

// KPFileDir1 .. KPFileDir4, the POS terminals' print-file folders.
QStringList folderSettings()
{
    QStringList folders;
    for (int n = 1; n <= 4; ++n)
        folders.append(setting(QStringLiteral("KPFileDir") + QString::number(n)));
    return folders;
}

// "POS1" .. "POS4", spelled once: the tick names each folder twice a second.
const QString& posID(int number)
{
    static const QString ids[] = {QStringLiteral("POS1"), QStringLiteral("POS2"), QStringLiteral("POS3"),
                                  QStringLiteral("POS4")};
    return ids[number - 1];
}

}  // namespace

ImportService::ImportService() : import(log), scan(log, import), store(kStatementSeconds)
{
    scan.storeReady = [this] { return storeReady(); };
    scan.storeAtFault = [this] { return storeAtFault(basADODB::gCnn.errors()); };
    import.storeAtFault = [this](const QList<platform::AdoError>& errors) { return storeAtFault(errors); };
    import.dueTickets.storeAtFault = scan.storeAtFault;
    // A try while the store is away is the full service connect, start-up
    // parameters included; its failures are not logged again.
    store.reopen = [this](QString& reason) {
        if (connect(true))
            return true;
        reason = lastConnectFailure_;
        return false;
    };
    store.log = [this](const QString& line) {
        log.gridAndFile(kLinkLogType, line);
        lastStoreLine_ = line;
    };
    store.backLine = QStringLiteral("資料庫重新連線成功");
}

PrintFileImport::Settings ImportService::importSettings() const
{
    return {storeNo_, ticketPrinter_, beverageNames_, ticket, storeKey_};
}

ImportService::StartOutcome ImportService::StartService()
{
    platform::UnattendedScope serviceStep;  // its boxes never hold the start
    if (const QString missing = missingSettings(); !missing.isEmpty()) {
        log.grid(kSettingsLogType, missing);
        log.message(missing);
        return StartOutcome::NoSettings;
    }
    if (platform::IniFile::inUtf8(basBase::gIniFile))
        log.gridAndFile(kSettingsLogType, platform::Cp950::notCp950Text(basBase::gIniFile));
    if (!connect())
        return StartOutcome::Offline;
    store.connected();
    busySaid_ = false;
    scan.resetFolderStates();
    scan.fullDisk.forget();
    scan.logFolderDisk.forget();
    checkFolders();
    checkTicketPrinter();
    // Tickets of orders imported before the last stop that never printed.
    import.dueTickets.printDue(ticketPrinter_, ticket, true);
    QString started = QStringLiteral("服務已啟動...(") + vb::CStr(platform::Clock::now()) + u')';
    log.message(started);
    log.gridAndFile(QStringLiteral("START"), started);
    return StartOutcome::Running;
}

// The store database named by ZAN.INI: an SQLite file by default, a
// PostgreSQL server when DataSource names a host. The text shown or logged
// never carries the password. Statements get a time limit, so that a lock
// another program holds never stops the service for good. A quiet connect
// (a retry while the store is away) does not log its failures again.
bool ImportService::connect(bool quiet)
{
    const QString type = kLinkLogType;
    QString text = basADODB::StoreConnectionTextOfIni();
    storeNo_ = setting(QStringLiteral("StoreNo"));
    QString shown = platform::ConnectionText::masked(text);
    if (!basADODB::ConnectADO(text, basADODB::gCnn, kStatementSeconds)) {
        const QList<platform::AdoError> errors = basADODB::gCnn.isNothing() ? QList<platform::AdoError>()
                                                                              : basADODB::gCnn.errors();
        lastConnectFailure_ = errors.isEmpty() ? QString() : errors.first().description;
        setConnectionState(QStringLiteral("ERROR"));
        if (!quiet)
            log.grid(type, QStringLiteral("主機連線失敗:") + shown + u' ' + lastConnectFailure_);
        return false;
    }
    lastConnectFailure_.clear();
    connectionText_ = text;
    // The key moves with the store: the POS folders it marked follow it to
    // wherever the install was moved or copied.
    storeKey_ = StoreSchema::storeKey(basADODB::gCnn);
    scan.serveStore(LastStore::nameOf(text), storeKey_);
    basADODB::SetDBType();
    fdQM3::InitQM3();
    log.grid(type, QStringLiteral("主機連線OK:") + shown);
    basADODB::SetDBType();
    setConnectionState(QString());
    return true;
}

QString ImportService::storeState() const
{
    return store.lost() ? lastStoreLine_ : QStringLiteral("連線成功");
}

bool ImportService::storeReady()
{
    if (!store.online())
        return false;
    if (store.fileReplaced()) {
        setConnectionState(QStringLiteral("ERROR"));
        return false;
    }
    return true;
}

bool ImportService::storeAtFault(const QList<platform::AdoError>& errors)
{
    if (!store.online())
        return true;
    switch (store.faultAfterFailure(errors)) {
    case StoreHealth::Fault::Full:
        // No lost store: the store answers, only the write fails.
        scan.fullDisk.found(QStringLiteral("資料庫"), store.failure());
        return true;
    case StoreHealth::Fault::Busy:
        // Said once while it lasts: every try waits the statements' time.
        if (!busySaid_)
            log.gridAndFile(kLinkLogType, QStringLiteral("資料庫忙碌中(") + store.failure() +
                                              QStringLiteral("), 出單檔留在POS資料夾, 稍後自動重試"));
        busySaid_ = true;
        return true;
    case StoreHealth::Fault::Gone:
        setConnectionState(QStringLiteral("ERROR"));
        return true;
    case StoreHealth::Fault::None:
        break;
    }
    return false;
}

QString ImportService::missingSettings()
{
    if (!basBase::FileExist(basBase::gIniFile))
        return QStringLiteral("找不到系統設定檔:") + basBase::gIniFile;
    if (folderSettings().join(QString()).isEmpty())
        return QStringLiteral("未設定POS出單檔資料夾, 系統無法作業");
    return {};
}

void ImportService::checkFolders()
{
    folderSettings_ = folderSettings();
    for (int n = 1; n <= 4; ++n) {
        const QString& folder = folderSettings_[n - 1];
        if (folder.isEmpty())
            continue;
        log.grid(kSettingsLogType, posID(n) + QStringLiteral("出單檔資料夾: ") + folder);
        scan.notePresence(posID(n), folder, basBase::IsFolder(folder), kSettingsLogType);
    }
}

void ImportService::checkTicketPrinter()
{
    ticketPrinter_ = setting(QStringLiteral("OFPrinter"));
    if (ticketPrinter_.isEmpty())
        return;
    bool installed = printerInstalled && printerInstalled(ticketPrinter_);
    log.grid(kSettingsLogType,
             (installed ? QStringLiteral("OF出單機:") : QStringLiteral("設定OF出單機未安裝:")) + ticketPrinter_);
}

void ImportService::StopService()
{
    store.stop();
    scan.releaseFolders();
    log.gridAndFile(QStringLiteral("ShutDown"), QStringLiteral("*** Server ShutDown ***"));
}

bool ImportService::Tick()
{
    if (scanning_)
        return false;
    platform::UnattendedScope serviceStep;  // its boxes never hold the scan
    scanning_ = true;
    try {
        // The window's events run between ticks, and inside a scan that has
        // files (DoTheJob pumps them): an idle tick asks the event loop
        // nothing more, each ask being a wake-up of the whole loop.
        if (showClock)
            showClock();
        // The minute's first second, read without the local time (whose
        // offset from the system's time is whole minutes).
        if (platform::Clock::fileTimeNow() / 1'000'000'000 % 60 == 0)
            reloadChangedBeverageList();
        // A store file taken away or put over is let go at the next tick,
        // also while no print file comes: a restore of a store that is gone
        // waits for every program to let the old file go.
        if (store.online())
            store.fileReplaced();
        // While the store is away the print files wait in their folders.
        for (int n = 1; n <= 4 && store.reconnectIfDue(); ++n)
            if (scan.DoTheJob(folderSettings_.value(n - 1), posID(n), importSettings()) > 0)
                busySaid_ = false;
        // A ticket whose record met the full disk prints again at the next
        // pass: not before the disk's pause, as not before a lost store's.
        if (store.online() && scan.fullDisk.tryDue())
            import.dueTickets.printDue(ticketPrinter_, ticket);
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_Timer1_Timer"));
    }
    scanning_ = false;
    return true;
}

void ImportService::reloadChangedBeverageList()
{
    QString file = BeverageList::file();
    if (file.isEmpty())
        return;
    QString fileTime = BeverageList::fileTime(file);
    if (fileTime == beverageListTime_)
        return;
    if (beverageListWait)
        beverageListWait();
    else
        basBase::Wait(1);
    long count = 0;
    QList<QStringList> rows;
    bool complete = BeverageList::Load_ItemB(file, rows, count);
    beverageRows_ = rows;
    beverageNames_ = BeverageList::names(rows);
    if (beverageListLoaded)
        beverageListLoaded();
    if (!complete)
        return;
    beverageListTime_ = fileTime;
    log.grid(QStringLiteral("資料更新"), QStringLiteral("飲料設定檔(ItemB.txt)更新, 檔案時間: ") + fileTime);
}

void ImportService::LoadBeverageListAtSetUp()
{
    QString file = BeverageList::file();
    if (file.isEmpty()) {
        log.grid(QStringLiteral("啟動"), QStringLiteral("沒有讀到飲料設定檔(ItemB.txt)..."));
        return;
    }
    beverageListTime_ = BeverageList::fileTime(file);
    long count = 0;
    BeverageList::Load_ItemB(file, beverageRows_, count);
    beverageNames_ = BeverageList::names(beverageRows_);
    if (beverageListLoaded)
        beverageListLoaded();
}

}  // namespace import_service
