// fmTolvix: set-up, the start, tick, stop and exit of the service, the
// notification-area icon, the log grid and the settings handlers.
#include "fmTolvix.h"
#include "update_service/SecondsNumKey.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <Paths.h>
#include <Prompts.h>
#include <UploadMarks.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <basComDlg.h>
#include <basVS.h>
#include <frmSure.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// 30 seconds between the set-up in InitForm and the automatic start; a click on the start button
// cancels the wait.
constexpr int kStartDelayMs = 30000;
// tickCount is compared with an interval in seconds, so a tick has to stay one second long.
// ServiceWorking restarts Timer1 with its own 1000, and the two values must change together.
constexpr int kTickMs = 1000;
const QString kMissingHost = QStringLiteral("未設定FTP主機IP位址,程式無法正確運行");
const QString kMissingUser = QStringLiteral("未設定FTP主機登入帳號,程式無法正確運行");

// The form in which the check boxes are stored in the INI file: "Y" when ticked, "N" otherwise.
QString yesNo(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
}

}  // namespace

// The order matters: buildControls creates the widgets that the connections need, wireCycle gives
// the cycle its callbacks, and Form_Load comes last, when controls and handlers are in place.
fmTolvix::fmTolvix() : ServiceForm(QString(), QStringLiteral("***程式結束***"))
{
    buildControls();
    wireCycle();
    connectCommonControls();
    connect(cmdSeconds, &QPushButton::clicked, this, &fmTolvix::cmdSeconds_Click);
    // The check boxes use clicked, which Qt sends for the person's click but not for setChecked.
    // InitParam can therefore fill the boxes without the handlers writing the values back to the
    // INI file.
    connect(chkHideInTray, &QCheckBox::clicked, this, &fmTolvix::chkHideInTray_Click);
    connect(chkPassiveMode, &QCheckBox::clicked, this, &fmTolvix::chkPassiveMode_Click);
    connect(chkExecDaily, &QCheckBox::clicked, this, &fmTolvix::chkExecDaily_Click);
    connect(cmdFTPSetting, &QPushButton::clicked, this, &fmTolvix::cmdFTPSetting_Click);
    connect(cmdBackupDir, &QPushButton::clicked, this, &fmTolvix::cmdBackupDir_Click);
    connect(cmdFileSetting, &QPushButton::clicked, this, &fmTolvix::cmdFileSetting_Click);
    connect(cmdDelSetting, &QPushButton::clicked, this, &fmTolvix::cmdDelSetting_Click);
    Form_Load();
}

fmTolvix::~fmTolvix() = default;

QString fmTolvix::iniFile() const
{
    return basBase::gIniFile;
}

// The grids get their headings first, because InitParam and missingServer write entries into the
// log grid. The tray decision comes after InitParam, which reads hideInTray. An exception is
// logged and ends the set-up at the step that failed.
void fmTolvix::InitForm()
{
    try {
        move(0, 0);
        busy = false;
        logRowLimit = 1000;  // the rules' notices are logged with the grids
        setUpGrids();
        InitParam();
        SetOffLineMode();
        logRowLimit = 1000;
        armStartTimer("TOLVIX_START_DELAY", kStartDelayMs);
        if (hideInTray)
            addTrayIcon();
        // The result is not needed here: the call is made for its log entries, and false makes it
        // report both missing values. The start timer stays armed, and cmdStart_Click checks
        // again.
        missingServer(false);
        tabPage->setCurrTab(0);
    } catch (...) {
        basBase::LogError(QStringLiteral("InitForm"));
    }
}

// Copies the INI settings into the controls, which are the working copy from then on: each cycle
// reads the boxes, not the file. The key and the receive limit have no control and are kept in
// members, so a change of these two in the file counts only after this method has run again.
void fmTolvix::InitParam()
{
    try {
        logRowLimit = 1000;
        const update_service::ServiceSettings settings = update_service::ServiceSettings::read(iniFile());
        for (const QString& line : settings.notices) {
            WriteFGLog(QStringLiteral("參數設定"), line, true);
            basBase::WriteLog(line);
        }
        txtFTPHost->setText(settings.ftpHost);
        txtFTPUser->setText(settings.ftpUser);
        txtFTPPwd->setText(settings.ftpPassword);
        chkPassiveMode->setChecked(settings.passiveMode);
        txtBackupDir->setText(settings.backupDir);
        // A blank backup folder is allowed, but the red entry warns that files are then deleted
        // once uploaded. A folder of spaces only counts as blank.
        if (settings.backupDir.trimmed().isEmpty())
            WriteFGLog(QStringLiteral("參數設定"), QStringLiteral("未設定上傳備份目錄,檔案上傳後,將刪除上傳檔案"), true);
        hideInTray = settings.hideForm;
        chkHideInTray->setChecked(hideInTray);
        txtCheckMinutes->setText(QString::number(settings.checkSeconds));
        updateKey = update_service::UpdateKey::readFrom(settings.updatePublicKey);
        receiveLimitBytes = settings.receiveLimitBytes;
        // The time of the last cycle comes from the stored program values, so it can be shown
        // before this run has made a cycle; ServiceWorking replaces it after each one.
        txtLastCheckTime->setText(update_service::programValue(QStringLiteral("LastCheckTime")));
    } catch (...) {
        basBase::LogError(QStringLiteral("InitParam"));
    }
}

// A missing host or login: red entries in the grid and the activity log.
// The set-up names both, a start the first one missing.
bool fmTolvix::missingServer(bool onlyFirst)
{
    bool missing = false;
    // Both boxes go through the same test, host first. With onlyFirst and both empty, only the
    // host is reported; without it, both are. Text made of spaces counts as missing.
    for (const auto& [box, text] : {std::pair{txtFTPHost, kMissingHost}, std::pair{txtFTPUser, kMissingUser}}) {
        if (!box->text().trimmed().isEmpty())
            continue;
        WriteFGLog(QStringLiteral("系統錯誤"), text, true);
        basBase::WriteLog(text);
        missing = true;
        if (onlyFirst)
            break;
    }
    return missing;
}

// The log grid is prepared before the rules are loaded, because loading can produce notices that
// go straight into it. The rule grid filled here is what rules() reads later, so it holds the
// rules for the cycle as well as for the eye.
void fmTolvix::setUpGrids()
{
    setHeadings(fgSysLog, QStringLiteral("時間|類型|訊息"), 1);
    fgSysLog->setColAlignment(0, platform::FlexGrid::flexAlignCenterCenter);
    fgSysLog->AutoSize(0, 2);
    setHeadings(fgFileSetting, QStringLiteral("類型|來源|目標|檔案樣式"), 0);
    // Collected during the load and written afterwards, each to the log grid and to the activity
    // log.
    QStringList notices;
    for (const update_service::TransferRule& rule :
         update_service::TransferRules::load(update_service::TransferRules::filePath(), &notices))
        fgFileSetting->AddItem(rule.cells().join(u'\t'));
    for (const QString& line : std::as_const(notices)) {
        WriteFGLog(QStringLiteral("參數設定"), line, true);
        basBase::WriteLog(line);
    }
    fgFileSetting->AutoSize(0, 3);
    setHeadings(fgFileList, update_service::kFileListHeadings.join(u'|'), 0);
    fgFileList->AutoSize(0, 5);
}

// Puts the newest entry at row 1, just below the heading, so the oldest is at the bottom and is
// the one dropped when the grid is full.
void fmTolvix::WriteFGLog(const QString& logType, const QString& logText, bool red)
{
    try {
        // The test comes before the insertion, so the grid settles at one row above the limit:
        // with 1000, a grid of 1001 rows drops one and is back at 1001 after AddItem.
        if (fgSysLog->Rows() > logRowLimit)
            fgSysLog->RemoveItem(fgSysLog->Rows() - 1);
        fgSysLog->AddItem(platform::Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + u'\t' + logType +
                              u'\t' + logText,
                          1);
        // Colours columns 1 and 2 of the new row, type and message; the time keeps its normal
        // colour.
        if (red)
            fgSysLog->setCellForeColor(1, 1, 1, 2, QColor(255, 0, 0));
        fgSysLog->AutoSize(0, 2);
    } catch (...) {
        basBase::LogError(QStringLiteral("WriteFGLog"));
    }
}

// The stopped state: start is offered, stop is hidden, and the interval may be changed. Only the
// controls change here; the running flag and Timer1 are left to the caller.
void fmTolvix::SetOffLineMode()
{
    cmdStop->setVisible(false);
    cmdStart->setVisible(true);
    cmdSeconds->setEnabled(true);
}

// The counterpart of SetOffLineMode. The interval button is locked because each tick reads
// txtCheckMinutes afresh, so a new value would act in the middle of a count. The first tab is
// brought forward to show the log.
void fmTolvix::SetInitMode()
{
    cmdStop->setVisible(true);
    cmdStart->setVisible(false);
    cmdSeconds->setEnabled(false);
    tabPage->setCurrTab(0);
}

void fmTolvix::TimerStart_Timer()
{
    platform::UnattendedScope serviceStep;
    try {
        basBase::WriteLog(QStringLiteral("TimerStart_Timer"));
        // The automatic start is tried once. If the host or the login is missing, cmdStart_Click
        // returns and the service waits for a start by hand.
        TimerStart->stop();
        cmdStart_Click();
    } catch (...) {
        // Qt does not support exceptions that leave a slot, so the handlers catch everything
        // themselves. The timer handlers log the error, the button handlers pass it to ShowError.
        basBase::LogError(QStringLiteral("TimerStart_Timer"));
    }
}

void fmTolvix::cmdStart_Click()
{
    TimerStart->stop();  // a start by hand cancels the automatic one
    try {
        // Leaves before any state changes: the buttons, running and Timer1 stay as they were.
        if (missingServer(true))
            return;
        SetInitMode();
        running = true;
        const QString text = QStringLiteral("服務已啟動...(") + vb::CStr(platform::Clock::now()) + u')';
        elaMsg->setCaption(text);
        WriteFGLog(QStringLiteral("START"), text);
        basBase::WriteLog(text);
        // A file whose store under its own name the last run left under way
        // may lie cut at head office under its name: the first cycle sends
        // it again at once, not after a whole interval.
        UploadMarks marks;
        marks.load();
        // Raises the count to the interval so that the first tick already runs a cycle: with a
        // count of 12 and an interval of 300 it becomes 300. max keeps a count that is already
        // higher.
        if (marks.underOwnNameUnderWay())
            tickCount = std::max(tickCount, update_service::intervalSeconds(txtCheckMinutes->text()));
        Timer1->setInterval(kTickMs);
        Timer1->start();
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdStart_Click"));
    }
}

// The count and the interval are 64-bit whole seconds: no setting makes the
// count wrap round into an early cycle.
void fmTolvix::Timer1_Timer()
{
    platform::UnattendedScope serviceStep;
    try {
        QCoreApplication::processEvents();
        // The event pump above may have handled a click on the exit button, and no cycle may begin
        // once the program is ending.
        if (ending_)
            return;
        // The count is tested before it is raised. With an interval of 60 and a count of 0, the
        // 61st tick runs the cycle; the count then leaves this method at 1, so the next cycle
        // comes on the 60th tick after it. Time spent inside a cycle is not counted, as Timer1 is
        // off meanwhile.
        if (tickCount >= update_service::intervalSeconds(txtCheckMinutes->text())) {
            tickCount = 0;
            const QString begin = QStringLiteral("***開始傳送/接收檔案***");
            basBase::WriteLog(begin);
            WriteFGLog(update_service::kCycleLogType, begin);
            ServiceWorking();
            if (ending_)
                return;  // the program's end was its last line
            const QString end = QStringLiteral("***傳送/接收檔案完成***");
            basBase::WriteLog(end);
            WriteFGLog(update_service::kCycleLogType, end);
        }
        ++tickCount;
    } catch (...) {
        basBase::LogError(QStringLiteral("Timer1_Timer"));
    }
}

void fmTolvix::cmdStop_Click()
{
    platform::AttendedScope person;  // the person's own question, even inside a cycle
    try {
        askWhileBusy();
        SetOffLineMode();
        // Cleared so that a cycle still under way does not switch Timer1 on again when it ends.
        // tickCount is not reset, so a later start goes on from the same count.
        running = false;
        Timer1->stop();
        const QString text = QStringLiteral("*** 暫停檔案傳送/接收服務 ***");
        basVS::DispElaMsg(elaMsg, text);
        WriteFGLog(QStringLiteral("ShutDown"), text);
        basBase::WriteLog(text);
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdStop_Click"));
    }
}

void fmTolvix::cmdExit_Click()
{
    elaMsg->setCaption(QString());
    endProgram();
}

void fmTolvix::cmdSeconds_Click()
{
    platform::AttendedScope person;
    try {
        QString entry;
        // A cancelled entry leaves the INI file and the box as they were.
        if (!Tolvix::frmNumKey::instance().ShowInput2(entry, QStringLiteral("請輸入間隔秒數"), QString()))
            return;
        basBase::WriteINI(iniFile(), QStringLiteral("Param"), QStringLiteral("MinCheckTime"),
                          vb::CStr(vb::Val(entry)));
        txtCheckMinutes->setText(entry);
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdSeconds_Click"));
    }
}

// Stores the choice only; hideInTray keeps the value that InitParam read.
void fmTolvix::chkHideInTray_Click()
{
    try {
        basBase::WriteINI(iniFile(), QStringLiteral("Param"), QStringLiteral("HideForm"), yesNo(chkHideInTray));
    } catch (...) {
        basBase::ShowError(QStringLiteral("chkHideInTray_Click"));
    }
}

// The cycle reads the box itself, so the click counts from the next cycle on; the INI entry keeps
// it for the next program start.
void fmTolvix::chkPassiveMode_Click()
{
    try {
        basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("PassiveMode"), yesNo(chkPassiveMode));
    } catch (...) {
        basBase::ShowError(QStringLiteral("chkPassiveMode_Click"));
    }
}

void fmTolvix::chkExecDaily_Click()
{
    try {
        basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("ExecDaily"), yesNo(chkExecDaily));
    } catch (...) {
        basBase::ShowError(QStringLiteral("chkExecDaily_Click"));
    }
}

// Makes the three values last beyond this run. The start check and the cycle use the boxes
// directly, so edited text is used even before this button is pressed.
void fmTolvix::cmdFTPSetting_Click()
{
    try {
        basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("FTPHost"), txtFTPHost->text().trimmed());
        basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("FTPUser"), txtFTPUser->text().trimmed());
        basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("FTPPwd"), txtFTPPwd->text().trimmed());
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdFTPSetting_Click"));
    }
}

void fmTolvix::cmdBackupDir_Click()
{
    platform::AttendedScope person;
    try {
        basComDlg::SelectDir(this, txtBackupDir);
        const QString folder = txtBackupDir->text();
        // Only an existing folder reaches the INI file; an empty or unknown one brings up the
        // message instead.
        if (!folder.isEmpty() && basBase::IsFolder(folder))
            basBase::WriteINI(iniFile(), QStringLiteral("PARAM"), QStringLiteral("BackupDir"), folder);
        else
            frmSure::instance().ShowMsg(QStringLiteral("您設定的備份目錄不存在"), QVariant(), QStringLiteral("N"),
                                        nullptr, QStringLiteral("確定"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("cmdBackupDir_Click"));
    }
}
