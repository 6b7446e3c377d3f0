// fmTolvix: the controls, with the names the window's code uses, and their
// layout: the header, the tab control with its pages "系統狀態", "設定" and
// "其它", and the status bar.
#include "fmTolvix.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <ScreenFonts.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer in its own type, so a control can be
// created, named and assigned in one expression. The name is read as Latin-1, so keep it to plain
// ASCII.
template <typename Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* made = named(new QPushButton(caption, parent), name);
    made->setMinimumHeight(32);
    return made;
}

// A locked box refuses typing but still takes setText from the code. It serves values that the
// program sets itself or that are changed through a button beside the box.
QLineEdit* textBox(QWidget* parent, const char* name, bool locked = false)
{
    auto* made = named(new QLineEdit(parent), name);
    made->setReadOnly(locked);
    return made;
}

}  // namespace

// Must run before anything else touches a control, since the pointers are null until then. It
// creates and arranges only; values come from InitForm and connections from the constructor.
void fmTolvix::buildControls()
{
    setObjectName(QStringLiteral("fmTolvix"));
    setWindowTitle(QStringLiteral("系統自動更新服務"));
    setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 12, false));
    resize(860, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* head = new QHBoxLayout;
    addHeadLabels(this, head, QStringLiteral("Tolvix"), QStringLiteral("系統自動更新服務"));
    layout->addLayout(head);

    tabPage = named(new platform::IndexTab(this), "tabPage");
    // The captions and the list of pages below must keep the same order, as they are matched by
    // index. Page 0 has to stay the status page: InitForm and SetInitMode select tab 0 to show the
    // log.
    tabPage->setCaption(QStringLiteral("系統狀態|設定|其它"));
    // The pages are built without a parent. Adding each one to the layout of its tab page gives it
    // that page as parent, which then deletes it.
    const QList<QWidget*> pages = {buildStatusPage(), buildSettingsPage(), buildFilesPage()};
    for (int i = 0; i < pages.size(); ++i) {
        auto* pageLayout = new QVBoxLayout(tabPage->page(i));
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(pages[i]);
    }
    // The only stretch in the window's layout, so the tabs take the spare height while header and
    // status bar keep theirs.
    layout->addWidget(tabPage, 1);

    auto* bar = new QHBoxLayout;
    addMessagePanel(this)->setFixedHeight(34);
    lblMode = named(new QLabel(this), "lblMode");
    lblStatus = named(new QLabel(this), "lblStatus");
    // The ampersand makes Z the shortcut letter, so Alt+Z presses the button.
    cmdExit = button(this, "cmdExit", QStringLiteral("&Z結束"));
    bar->addWidget(elaMsg, 1);
    bar->addWidget(lblMode);
    bar->addSpacing(8);
    bar->addWidget(lblStatus);
    bar->addWidget(cmdExit);
    layout->addLayout(bar);

    // Both timers are only created here and do not run yet. InitForm arms TimerStart, and
    // cmdStart_Click gives Timer1 its interval and starts it. The window is their parent and
    // deletes them.
    TimerStart = named(new QTimer(this), "TimerStart");
    Timer1 = named(new QTimer(this), "Timer1");
}

QWidget* fmTolvix::buildStatusPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* times = new QGridLayout;
    // Filled when a cycle reports its start. When the cycle ends, the text moves to
    // txtLastCheckTime and this box is emptied, so a time here means that a cycle is under way.
    txtCheckTime = textBox(page, "txtCheckTime", true);
    txtLastCheckTime = textBox(page, "txtLastCheckTime", true);
    times->addWidget(new QLabel(QStringLiteral("本次資料傳送時間"), page), 0, 0);
    times->addWidget(txtCheckTime, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("上次資料傳送時間"), page), 1, 0);
    times->addWidget(txtLastCheckTime, 1, 1);
    auto* buttons = new QHBoxLayout;
    addServiceButtons(page, buttons, 32);
    buttons->addStretch(1);
    // The buttons sit in column 2 and span both time rows; the stretch on column 1 gives the spare
    // width to the time boxes.
    times->addLayout(buttons, 0, 2, 2, 1);
    times->setColumnStretch(1, 1);
    layout->addLayout(times);
    fgSysLog = named(new platform::FlexGrid(page), "fgSysLog");
    layout->addWidget(fgSysLog, 1);
    // Receives the notification-area icon's clicks; never seen.
    Frame1 = named(new QFrame(page), "Frame1");
    Frame1->setVisible(false);
    return page;
}

// The controls here are also the cycle's input: ServiceWorking reads host, login, password, backup
// folder, both transfer options and the rule grid from this page.
QWidget* fmTolvix::buildSettingsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* service = new QHBoxLayout;
    cmdSeconds = button(page, "cmdSeconds", QStringLiteral("資料檢查間隔(秒)"));
    // Holds seconds, whatever its name says. It is locked because the value is entered through
    // cmdSeconds, which is disabled while the service runs.
    txtCheckMinutes = textBox(page, "txtCheckMinutes", true);
    txtCheckMinutes->setMaximumWidth(120);
    chkHideInTray = named(new QCheckBox(QStringLiteral("隱藏在系統列中"), page), "chkHideInTray");
    chkExecDaily = named(new QCheckBox(QStringLiteral("每天只有執行一次"), page), "chkExecDaily");
    service->addWidget(cmdSeconds);
    service->addWidget(txtCheckMinutes);
    service->addSpacing(16);
    service->addWidget(chkHideInTray);
    service->addWidget(chkExecDaily);
    service->addStretch(1);
    layout->addLayout(service);

    auto* ftp = named(new QGroupBox(QStringLiteral("FTP"), page), "fraFTP");
    auto* ftpLayout = new QGridLayout(ftp);
    txtFTPHost = textBox(ftp, "txtFTPHost");
    txtFTPUser = textBox(ftp, "txtFTPUser");
    txtFTPPwd = textBox(ftp, "txtFTPPwd");
    // Password mode changes only the display; text() still returns the real password, which the
    // cycle and cmdFTPSetting_Click rely on.
    txtFTPPwd->setEchoMode(QLineEdit::Password);  // the password is never shown
    chkPassiveMode = named(new QCheckBox(QStringLiteral("Passive模式"), ftp), "chkPassiveMode");
    cmdFTPSetting = button(ftp, "cmdFTPSetting", QStringLiteral("FTP設定"));
    ftpLayout->addWidget(new QLabel(QStringLiteral("FTP主機IP"), ftp), 0, 0);
    ftpLayout->addWidget(txtFTPHost, 0, 1);
    ftpLayout->addWidget(new QLabel(QStringLiteral("登入帳號"), ftp), 0, 2);
    ftpLayout->addWidget(txtFTPUser, 0, 3);
    ftpLayout->addWidget(new QLabel(QStringLiteral("登入密碼"), ftp), 1, 0);
    ftpLayout->addWidget(txtFTPPwd, 1, 1);
    ftpLayout->addWidget(chkPassiveMode, 1, 2);
    ftpLayout->addWidget(cmdFTPSetting, 1, 3);
    layout->addWidget(ftp);

    // One row per transfer rule under a heading row. The two buttons below add and delete rows,
    // and each change is saved at once.
    fgFileSetting = named(new platform::FlexGrid(page), "fgFileSetting");
    layout->addWidget(fgFileSetting, 1);
    auto* ruleButtons = new QHBoxLayout;
    cmdFileSetting = button(page, "cmdFileSetting", QStringLiteral("設定"));
    cmdDelSetting = button(page, "cmdDelSetting", QStringLiteral("刪除設定"));
    cmdBackupDir = button(page, "cmdBackupDir", QStringLiteral("上傳後的備份目錄"));
    // Locked so that a folder comes in through cmdBackupDir, whose handler checks that it exists
    // before storing it.
    txtBackupDir = textBox(page, "txtBackupDir", true);
    ruleButtons->addWidget(cmdFileSetting);
    ruleButtons->addWidget(cmdDelSetting);
    ruleButtons->addSpacing(16);
    ruleButtons->addWidget(cmdBackupDir);
    ruleButtons->addWidget(txtBackupDir, 1);
    layout->addLayout(ruleButtons);
    return page;
}

QWidget* fmTolvix::buildFilesPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Shows the file list of the cycle. The columns get their headings in setUpGrids, and
    // showFileList replaces the rows with every report.
    fgFileList = named(new platform::FlexGrid(page), "fgFileList");
    layout->addWidget(fgFileList);
    return page;
}
