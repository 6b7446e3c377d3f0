// fmMain: set-up, the start and stop of the service, the exit, the
// notification-area icon and the grids.
#include "fmMain.h"
#include <fmZANPrint.h>
#include <frmSure.h>

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <Paths.h>
#include <PrintScheduler.h>
#include <Prompts.h>
#include <SettingsStore.h>
#include <StoreHealth.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <basVS.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kStartDelayMs = 50000;
constexpr int kScanPeriodMs = 500;

QString setting(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), key);
}

}  // namespace

fmMain::fmMain() : ServiceForm(QStringLiteral("fmMain_"), QStringLiteral("***Program End***"))
{
    buildControls();
    connectService();
    connectSettings();
    connectCommonControls();
    connect(fgOrder, &platform::FlexGrid::BeforeEdit, this, &fmMain::fgOrder_BeforeEdit);
    connect(fgOrder, &platform::FlexGrid::ValidateEdit, this, &fmMain::fgOrder_ValidateEdit);
    connect(TimerRetry, &QTimer::timeout, this, &fmMain::TimerRetry_Timer);
    Form_Load();
}

fmMain::~fmMain() = default;

// The service reports into this window: its log rows, its messages, the
// order it read last, the work list of the folder being scanned, the
// beverage list and the clock.
void fmMain::connectService()
{
    service.log.toGrid = [this](const QString& type, const QString& text) { serviceLogRow(type, text); };
    service.log.toMessagePanel = [this](const QString& text) { elaMsg->setCaption(text); };
    service.import.orderRead = [this](const import_service::PrintFile& file) { showOrder(file); };
    service.scan.showWorkList = [this](const QList<import_service::PrintFileWork>& work) { showWorkList(work); };
    service.beverageListLoaded = [this] { showBeverageList(); };
    // The clock is not drawn while the window is minimised (or in the
    // notification area); it shows the time again at the first tick after
    // the window is opened.
    service.showClock = [this] {
        if (!isMinimized())
            lblMode->setText(platform::Clock::now().toString(QStringLiteral("HH:mm:ss")));
    };
    // The ticket printer is checked and printed on through the print form,
    // which the first check loads.
    service.printerInstalled = [](const QString& printer) { return fmZANPrint::instance().IsPrinterInstalled(printer); };
    service.ticket = &markedItemTicket;
    // A print scheduler that stops answering is a line in the activity log.
    platform::PrintScheduler::setLog([](const QString& line) { basBase::WriteLog(line); });
}

void fmMain::InitForm()
{
    try {
        move(0, 0);
        busy = false;
        setUpGrids();
        defaultTable = setting(QStringLiteral("DefTblName"));
        for (auto [box, key] : {std::pair{txtFTPHost, "FTPHost"}, std::pair{txtFTPUser, "FTPUser"},
                                std::pair{txtFTPPwd, "FTPPwd"}, std::pair{txtFTPSendDir, "FTPSendDir"}})
            box->setText(basBase::ReadINI(ftpSettingsFile(), QStringLiteral("PARAM"), QString::fromLatin1(key)));
        txtStoreNo->setText(setting(QStringLiteral("StoreNo")));
        txtPOSID->setText(setting(QStringLiteral("POSID")));
        chkPassiveMode->setChecked(false);
        hideInTray = setting(QStringLiteral("HideForm")).toUpper() == u"Y";
        chkHideInTray->setChecked(hideInTray);
        checkSeconds = int(vb::Val(setting(QStringLiteral("MinCheckTime"))));
        if (checkSeconds == 0)
            checkSeconds = 300;
        txtCheckSec->setText(QString::number(checkSeconds));
        QString dataSource = setting(QStringLiteral("DataSource")).toUpper();
        txtDataSource->setText(dataSource.isEmpty() ? QStringLiteral("127.0.0.1") : dataSource);
        txtLastCheckTime->setText(platform::SettingsStore::read(QStringLiteral("Harbex"), platform::Paths::programName(),
                                                                QStringLiteral("LastCheckTime")));
        txtOPDate->setText(vb::Format(platform::Clock::today(), QStringLiteral("YYYY/MM/DD")));
        SetOffLineMode();
        logRowLimit = 1000;
        // Settings the service cannot work with are said now, not after the
        // start's wait; the service then waits for 啟動服務 once ZAN.INI is
        // put right.
        if (const QString missing = import_service::ImportService::missingSettings(); !missing.isEmpty()) {
            WriteFGLog(QStringLiteral("參數設定"), missing);
            basBase::WriteLog(missing);
            basVS::DispElaMsg(elaMsg, missing);
            sizeLogColumns();
        } else {
            armStartTimer("ZAN_PF_START_DELAY", kStartDelayMs);
        }
        if (hideInTray)
            addTrayIcon();
        {
            platform::UnattendedScope serviceStep;
            service.LoadBeverageListAtSetUp();
        }
        tabPage->setCurrTab(0);
        for (int hidden : {1, 2, 5})
            tabPage->setTabVisible(hidden, false);
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_InitForm"));
    }
}

// The log grid's columns fit their texts; the type column keeps room for the
// longest type ("DoTheJob") so that later rows stay readable.
void fmMain::sizeLogColumns()
{
    constexpr int kTypeColumnTwips = 1500;
    fgSysLog->AutoSize(0, 2);
    if (fgSysLog->ColWidth(1) < kTypeColumnTwips)
        fgSysLog->setColWidth(1, kTypeColumnTwips);
}

void fmMain::setUpGrids()
{
    setHeadings(fgSysLog, QStringLiteral("時間|類型|訊息"), 1);
    fgSysLog->setColAlignment(0, platform::FlexGrid::flexAlignCenterCenter);
    fgSysLog->setColAlignment(1, platform::FlexGrid::flexAlignLeftCenter);
    fgSysLog->setColAlignment(2, platform::FlexGrid::flexAlignLeftCenter);
    sizeLogColumns();
    setHeadings(fgPRT, QStringLiteral("PRT檔名|作業檔名| "), 0);
    setHeadings(fgOrderH,
           QStringLiteral("   檔       名   | Printer ID | 機     號 |   時     間  | 內/外 | 桌號 | OrderPID | 作業日期| "
                          "Operator"),
           1);
    fgOrderH->setRows(2);
    setHeadings(fgOrder, QStringLiteral("Line No| 品            項 | Qty | 部門 |ItemType|口味修飾"), 1);
    fgOrder->setColWidth(1, 5000);
    fgOrder->setColAlignment(1, platform::FlexGrid::flexAlignLeftCenter);
    fgOrder->setColAlignment(2, platform::FlexGrid::flexAlignCenterCenter);
    fgOrder->setColAlignment(3, platform::FlexGrid::flexAlignRightCenter);
    fgOrder->setEditable(platform::FlexGrid::flexEDKbdMouse);
    setHeadings(fgItemB, QStringLiteral("飲料品名| "), 1);
}

void fmMain::TimerStart_Timer()
{
    try {
        basBase::WriteLog(QStringLiteral("TimerStart_Timer"));
        TimerStart->stop();
        cmdStart_Click();
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_TimerStart_Timer"));
    }
}

void fmMain::Timer1_Timer()
{
    service.Tick();
    // The header says what the log says of the store: its loss while it
    // lasts, and 連線成功 again once it is back.
    showStoreState(service.storeState());
}

void fmMain::showStoreState(const QString& text)
{
    if (elaHead->Caption() != text)
        elaHead->setCaption(text);
}

void fmMain::TimerRetry_Timer()
{
    cmdStart_Click();
}

// Whatever starts it (the 50-second timer, the button, a retry), a start
// never runs inside another: its steps let timers fire (a box, the event
// pump), and the start timer must not repeat a start by hand.
void fmMain::cmdStart_Click()
{
    using Outcome = import_service::ImportService::StartOutcome;
    TimerStart->stop();
    TimerRetry->stop();
    if (starting)
        return;
    starting = true;
    platform::UnattendedScope serviceStep;
    holdingStartRows_ = true;
    startRows_.clear();
    Outcome outcome = Outcome::Offline;
    try {
        SetInitMode();
        outcome = service.StartService();
        releaseStartRows(outcome == Outcome::Offline);
        switch (outcome) {
        case Outcome::Offline:
            startFailed();
            break;
        case Outcome::NoSettings:
            // Nothing runs until ZAN.INI is put right and the service started
            // again; the reason stands in the status line and, whole, in the
            // log grid.
            SetOffLineMode();
            sizeLogColumns();
            break;
        case Outcome::Running:
            retryDelayMs = kFirstRetryMs;
            basVS::DispElaMsg(elaHead, QStringLiteral("連線成功"));
            sizeLogColumns();
            Timer1->setInterval(kScanPeriodMs);
            Timer1->start();
            // The first scan at once: files that waited for the service
            // are seen now and taken at the next scan, half a second on.
            QTimer::singleShot(0, this, &fmMain::Timer1_Timer);
            break;
        }
    } catch (...) {
        releaseStartRows(false);
        basBase::ShowError(QStringLiteral("fmMain_cmdStart_Click"));
    }
    starting = false;
}

void fmMain::serviceLogRow(const QString& type, const QString& text)
{
    if (holdingStartRows_)
        startRows_.append({type, text});
    else
        WriteFGLog(type, text);
}

void fmMain::releaseStartRows(bool failed)
{
    holdingStartRows_ = false;
    const bool repeated = failed && startRows_ == lastFailedStartRows_;
    if (!repeated)
        for (const QStringList& row : std::as_const(startRows_))
            WriteFGLog(row[0], row[1]);
    lastFailedStartRows_ = failed ? startRows_ : QList<QStringList>();
    if (!failed)
        return;
    // A refusal of the store's guard lasts until a person acts on it;
    // the tries go on and take the store up once that is done.
    const QString reason = service.lastConnectFailure();
    const QString text =
        StoreHealth::needsPerson(reason)
            ? QStringLiteral("資料庫檔案需要人工處理, 出單檔留在POS資料夾, 處理好後自動接手:") + reason
            : QStringLiteral("主機連線失敗, 將自動重試連線") + (reason.isEmpty() ? QString() : u':' + reason);
    // The header no longer says an earlier start's 連線成功.
    showStoreState(text);
    if (!repeated) {
        WriteFGLog(QStringLiteral("連線"), text);
        basBase::WriteLog(text);
    }
}

// The store database may be down for a while (a restarting server, a
// network switch): the service tries again by itself until someone presses
// stop. The window keeps its running look, so the stop button is there.
void fmMain::startFailed()
{
    elaMsg->setCaption(QStringLiteral("主機連線失敗, ") + QString::number(retryDelayMs / 1000) +
                       QStringLiteral("秒後重試"));
    TimerRetry->start(retryDelayMs);
    retryDelayMs = std::min(retryDelayMs * 2, kLastRetryMs);
}

void fmMain::stopRetrying()
{
    TimerRetry->stop();
    retryDelayMs = kFirstRetryMs;
    lastFailedStartRows_.clear();
}

void fmMain::cmdStop_Click()
{
    platform::AttendedScope person;  // the person's own question, even inside a step
    stopRetrying();
    try {
        askWhileBusy();
        Timer1->stop();
        SetOffLineMode();
        const QString text = QStringLiteral("*** Server ShutDown ***");
        basVS::DispElaMsg(elaMsg, text);
        service.StopService();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdStop_Click"));
    }
}

void fmMain::cmdExit_Click()
{
    platform::AttendedScope person;  // the person's own question, even inside a step
    elaMsg->setCaption(QString());
    bool leave = frmSure::instance().ShowMsg(QStringLiteral("!!! 請注意 !!!") + kCrLf +
                                                 QStringLiteral("本程式結束後, 資料不會傳送到後台系統!") + kCrLf +
                                                 QStringLiteral("確定要離開嗎?"),
                                             QStringLiteral("訊息視窗"), QString(), nullptr, QStringLiteral("確定"),
                                             QStringLiteral("取消"));
    if (!leave)
        return;
    endProgram();
}

// The end of the exit: no retry starts another step and the log says so
// before the icon leaves; the program's start routine then closes the
// window, the store connection and the lock.
void fmMain::beforeIconLeaves()
{
    TimerRetry->stop();
    basBase::WriteLog(QStringLiteral("程式強制關閉"));
}

void fmMain::SetInitMode()
{
    try {
        cmdStop->setVisible(true);
        cmdStart->setVisible(false);
        shpGo->setVisible(false);
        shpWait->setVisible(false);
        shpError->setVisible(true);
        cmdSeconds->setEnabled(false);
        cmdDataSource->setEnabled(false);
        cmdWorkMode->setEnabled(false);
        tabPage->setCurrTab(0);
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_SetInitMode"));
    }
}

void fmMain::SetOffLineMode()
{
    try {
        cmdStop->setVisible(false);
        cmdStart->setVisible(true);
        shpGo->setVisible(false);
        shpWait->setVisible(false);
        shpError->setVisible(true);
        cmdSeconds->setEnabled(true);
        cmdDataSource->setEnabled(true);
        cmdWorkMode->setEnabled(true);
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_SetOffLineMode"));
    }
}

void fmMain::WriteFGLog(const QString& logType, const QString& logText)
{
    try {
        if (fgSysLog->Rows() > logRowLimit)
            fgSysLog->setRows(1);
        fgSysLog->AddItem(platform::Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + u'\t' + logType +
                          u'\t' + logText);
        fgSysLog->setTopRow(fgSysLog->Rows() - 1);  // the newest row stays in view
    } catch (...) {
        basBase::LogError(QStringLiteral("fmMain_WriteFGLog"));
    }
}

void fmMain::showOrder(const import_service::PrintFile& file)
{
    const import_service::PrintFileHead& head = file.head;
    const QStringList headFields = {head.fileName, head.printerID, head.machine, head.time, head.service,
                                    head.table,    head.orderKey,  head.date,    head.operatorID};
    for (int col = 0; col < headFields.size(); ++col)
        fgOrderH->setTextMatrix(1, col, headFields[col]);
    fgOrderH->AutoSize(0, 8);
    fgOrder->setRedraw(false);
    fgOrder->setRows(1);
    for (const import_service::PrintFileLine& line : file.lines)
        fgOrder->AddItem(QString::number(line.lineNo) + u'\t' + line.text + u'\t' + line.qty + u'\t' + line.station +
                         u'\t' + line.itemType + u'\t' + line.groupMark);
    fgOrder->setRedraw(true);
}

void fmMain::showWorkList(const QList<import_service::PrintFileWork>& work)
{
    if (work.isEmpty() && fgPRT->Rows() == 1)
        return;  // the empty folders of an idle scan: nothing changes
    fgPRT->setRows(1);
    for (const import_service::PrintFileWork& item : work)
        fgPRT->AddItem(item.upperName + u'\t' + item.path + u'\t' + item.claimPath);
    fgPRT->AutoSize(0, 2);
}

void fmMain::showBeverageList()
{
    fgItemB->setRedraw(false);
    fgItemB->setRows(1);
    for (const QStringList& row : service.beverageRows())
        fgItemB->AddItem(row.join(u'\t'));
    fgItemB->setRedraw(true);
    fgItemB->AutoSize(0, 1);
}
