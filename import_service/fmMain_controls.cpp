// fmMain: the controls, with the names the window's code and the caption file
// use, and their layout: the header panel, the index tab with its six pages
// and the status bar.
#include "fmMain.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer with its own type, not as a QObject, so a control can be created,
// named and stored in its typed member in one expression. The pointer is used unchecked and must
// not be null.
template <typename Control>
Control* named(Control* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

// The parent owns the button, as with the other helpers here, so nothing has to delete it. The
// name is a plain char string because it is read as Latin-1; the caption is a QString because it
// holds Chinese text.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* made = named(new QPushButton(caption, parent), QString::fromLatin1(name));
    made->setMinimumHeight(36);
    return made;
}

// Boxes are read-only unless the caller passes false. A locked box still takes setText, so the
// click handlers can show a stored value in it while the user cannot type one past the dialog that
// asks for it.
QLineEdit* textBox(QWidget* parent, const char* name, bool locked = true)
{
    auto* made = named(new QLineEdit(parent), QString::fromLatin1(name));
    made->setReadOnly(locked);
    return made;
}

platform::ElasticPanel* panel(QWidget* parent, const char* name)
{
    return named(new platform::ElasticPanel(parent), QString::fromLatin1(name));
}

platform::FlexGrid* grid(QWidget* parent, const char* name)
{
    return named(new platform::FlexGrid(parent), QString::fromLatin1(name));
}

// A lamp of the transfer display: a small round frame of one colour.
QFrame* lamp(QWidget* parent, const char* name, const char* colour)
{
    auto* made = named(new QFrame(parent), QString::fromLatin1(name));
    made->setFixedSize(16, 16);
    // The radius of 8 is half the fixed side of 16, which turns the square frame into a disc. The
    // two numbers have to change together.
    made->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px;").arg(QLatin1String(colour)));
    return made;
}

QLabel* caption(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

}  // namespace

// The control pointers are null until this has run, so it has to come before connectSettings and
// before anything else that uses them. It only creates and places the controls: no click handler
// is connected and no stored value is loaded here.
void fmMain::buildControls()
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("DEDUDazod"));
    resize(900, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // The header: the program's name and title, the store's state (a loss
    // with its reason and the store's path takes two or three lines) in the
    // room between them and the date, never over them.
    auto* headBar = panel(this, "elaHeadBar");
    headBar->setFixedHeight(56);
    auto* head = new QHBoxLayout(headBar);
    head->setContentsMargins(4, 0, 4, 0);
    elaHead = panel(headBar, "elaHead");
    elaHead->setFrameShape(QFrame::NoFrame);
    elaHead->setCaptionAlignment(Qt::AlignCenter);
    addHeadLabels(headBar, head, QStringLiteral("DEDUDazod"), QStringLiteral("POS出單檔轉入作業"), elaHead);
    layout->addWidget(headBar);

    tabPage = named(new platform::IndexTab(this), QStringLiteral("tabPage"));
    // The titles, separated by "|", and the builders in the list below are matched by position
    // alone: index 3 is 轉入點單 and receives the panel of buildOrderPage. A new page needs an entry
    // at the same place in both.
    tabPage->setCaption(QStringLiteral("服務記錄|參數設定|轉檔設定|轉入點單|飲料設定|記錄查詢"));
    // Each builder returns a panel made without a parent. It gets its owner in the loop, where
    // addWidget makes it a child of its tab page, so a panel that is built but not added there
    // would belong to nobody.
    const QList<QWidget*> pages = {buildServicePage(), buildSettingsPage(), buildFilesPage(),
                                   buildOrderPage(),   buildBeveragePage(), buildLogViewPage()};
    for (int i = 0; i < pages.size(); ++i) {
        auto* pageLayout = new QVBoxLayout(tabPage->page(i));
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(pages[i]);
    }
    // The header (56) and the status bar (44) have fixed heights, so with the only stretch in this
    // layout the tab takes all the height that a resize adds.
    layout->addWidget(tabPage, 1);

    elaSBar = panel(this, "elaSBar");
    elaSBar->setFixedHeight(44);
    auto* bar = new QHBoxLayout(elaSBar);
    bar->setContentsMargins(2, 2, 2, 2);
    addMessagePanel(elaSBar);
    lblStatus = named(new QLabel(QStringLiteral("連線狀態"), elaSBar), QStringLiteral("lblStatus"));
    lblMode = named(new QLabel(QStringLiteral("作業模式"), elaSBar), QStringLiteral("lblMode"));
    // The ampersand makes Z the shortcut letter of the button, so Alt+Z presses it.
    cmdExit = button(elaSBar, "cmdExit", QStringLiteral("&Z結束"));
    bar->addWidget(elaMsg, 1);
    bar->addWidget(lblStatus);
    bar->addSpacing(8);
    // The clock ticks here every second: a label of fixed size changes its
    // text without laying the status bar out again.
    const QFontMetrics metrics = lblMode->fontMetrics();
    // The width is that of the wider text plus 8 pixels: if the first caption measured 60 and the
    // clock 56, the label would be 68 wide. The sizes come from the font the label has now, so a
    // larger font set later would need this computed again.
    lblMode->setFixedSize(std::max(metrics.horizontalAdvance(lblMode->text()),
                                   metrics.horizontalAdvance(QStringLiteral("00:00:00"))) + 8,
                          metrics.height() + 4);
    bar->addWidget(lblMode);
    bar->addWidget(cmdExit);
    layout->addWidget(elaSBar);

    // The timers are only created here, with no interval and no start. Their object names equal
    // the member names.
    TimerStart = named(new QTimer(this), QStringLiteral("TimerStart"));
    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    TimerRetry = named(new QTimer(this), QStringLiteral("TimerRetry"));
    // One start gives one timeout, so a try that takes long is not followed by another until the
    // timer is started again.
    TimerRetry->setSingleShot(true);
}

// Builds the button row and, below it, the log grid. The hidden controls are real ones with a
// parent and a place in the row, because other code still uses them: cmdOPDate_Click, for example,
// writes its date to txtOPDate.
QWidget* fmMain::buildServicePage()
{
    vsElastic1 = panel(nullptr, "vsElastic1");
    auto* layout = new QVBoxLayout(vsElastic1);
    auto* buttons = new QHBoxLayout;
    addServiceButtons(vsElastic1, buttons, 36);
    cmdClear->setVisible(false);
    buttons->addStretch(1);

    // The transfer display of the service's former uploads: kept hidden.
    txtCheckTime = textBox(vsElastic1, "txtCheckTime");
    txtLastCheckTime = textBox(vsElastic1, "txtLastCheckTime");
    txtOPDate = textBox(vsElastic1, "txtOPDate");
    cmdOPDate = button(vsElastic1, "cmdOPDate", QStringLiteral("目前營業日"));
    vsElastic5 = panel(vsElastic1, "vsElastic5");
    auto* transfer = new QHBoxLayout(vsElastic5);
    txtSendTable = textBox(vsElastic5, "txtSendTable");
    txtSendRecCnt = textBox(vsElastic5, "txtSendRecCnt");
    shpGo = lamp(vsElastic5, "shpGo", "#00C000");
    shpWait = lamp(vsElastic5, "shpWait", "#FFC000");
    shpError = lamp(vsElastic5, "shpError", "#FF0000");
    // The casts are needed because a braced list in a range-for must have one element type, and
    // the compiler does not deduce QWidget* from a mix of QLineEdit* and QFrame*.
    for (QWidget* part : {static_cast<QWidget*>(txtSendTable), static_cast<QWidget*>(txtSendRecCnt),
                          static_cast<QWidget*>(shpGo), static_cast<QWidget*>(shpWait), static_cast<QWidget*>(shpError)})
        transfer->addWidget(part);
    // A hidden widget takes no room in a Qt layout, so the visible buttons keep their places.
    // Hiding vsElastic5 hides the two boxes and three lamps inside it as well. The explicit
    // setVisible(false) also holds when the page itself is shown later.
    for (QWidget* hidden : {static_cast<QWidget*>(txtCheckTime), static_cast<QWidget*>(txtLastCheckTime),
                            static_cast<QWidget*>(txtOPDate), static_cast<QWidget*>(cmdOPDate),
                            static_cast<QWidget*>(vsElastic5)}) {
        buttons->addWidget(hidden);
        hidden->setVisible(false);
    }
    // Received the notification-area icon's messages in the original; here
    // the icon reports to Frame1_MouseDown itself.
    Frame1 = named(new QFrame(vsElastic1), QStringLiteral("Frame1"));
    Frame1->setVisible(false);

    vsElastic4 = panel(vsElastic1, "vsElastic4");
    auto* logLayout = new QVBoxLayout(vsElastic4);
    logLayout->setContentsMargins(0, 0, 0, 0);
    fgSysLog = grid(vsElastic4, "fgSysLog");
    logLayout->addWidget(fgSysLog);
    layout->addLayout(buttons);
    layout->addWidget(vsElastic4, 1);
    return vsElastic1;
}

// Column 0 holds the buttons and column 1 the box that shows each button's value. The order of
// creation does not matter for the picture; the row and column numbers given to addWidget decide
// it.
QWidget* fmMain::buildSettingsPage()
{
    vsElastic2 = panel(nullptr, "vsElastic2");
    auto* layout = new QGridLayout(vsElastic2);
    cmdSeconds = button(vsElastic2, "cmdSeconds", QStringLiteral("資料檢查間隔(秒)"));
    txtCheckSec = textBox(vsElastic2, "txtCheckSec");
    cmdDataSource = button(vsElastic2, "cmdDataSource", QStringLiteral("資料庫主機"));
    txtDataSource = textBox(vsElastic2, "txtDataSource");
    cmdWorkMode = button(vsElastic2, "cmdWorkMode", QStringLiteral("工作模式"));
    txtStoreNo = textBox(vsElastic2, "txtStoreNo");
    chkHideInTray = named(new QCheckBox(QStringLiteral("隱藏在系統列中"), vsElastic2), QStringLiteral("chkHideInTray"));
    chkPassiveMode = named(new QCheckBox(QStringLiteral("Passive模式"), vsElastic2), QStringLiteral("chkPassiveMode"));
    auto* elaFTP = panel(vsElastic2, "elaFTP");
    auto* ftp = new QGridLayout(elaFTP);
    // These four boxes are unlocked because no dialog asks for their values. What is typed stays
    // in the window until cmdFTPSetting is clicked, which writes all four together.
    txtFTPHost = textBox(elaFTP, "txtFTPHost", false);
    txtFTPUser = textBox(elaFTP, "txtFTPUser", false);
    txtFTPPwd = textBox(elaFTP, "txtFTPPwd", false);
    // The mode changes only what is drawn: text() still returns the typed characters, which
    // cmdFTPSetting_Click relies on.
    txtFTPPwd->setEchoMode(QLineEdit::Password);
    txtFTPSendDir = textBox(elaFTP, "txtFTPSendDir", false);
    const QList<QPair<QString, QLineEdit*>> ftpBoxes = {{QStringLiteral("FTP主機IP"), txtFTPHost},
                                                        {QStringLiteral("登入帳號"), txtFTPUser},
                                                        {QStringLiteral("登入密碼"), txtFTPPwd},
                                                        {QStringLiteral("上傳目錄"), txtFTPSendDir}};
    for (int row = 0; row < ftpBoxes.size(); ++row) {
        ftp->addWidget(caption(elaFTP, ftpBoxes[row].first), row, 0);
        ftp->addWidget(ftpBoxes[row].second, row, 1);
    }
    layout->addWidget(cmdSeconds, 0, 0);
    layout->addWidget(txtCheckSec, 0, 1);
    layout->addWidget(cmdDataSource, 1, 0);
    layout->addWidget(txtDataSource, 1, 1);
    txtWorkMode = textBox(vsElastic2, "txtWorkMode");
    cmdStoreNo = button(vsElastic2, "cmdStoreNo", QStringLiteral("店代號 / 專櫃編號"));
    cmdItemNo = button(vsElastic2, "cmdItemNo", QStringLiteral("單品編號"));
    txtItemNo = textBox(vsElastic2, "txtItemNo");
    cmdFTPSetting = button(elaFTP, "cmdFTPSetting", QStringLiteral("FTP設定"));
    // The row is the size of the list: four boxes fill rows 0 to 3, so the button lands in row 4
    // and moves down by itself when a box is added to the list.
    ftp->addWidget(cmdFTPSetting, ftpBoxes.size(), 1);
    layout->addWidget(cmdWorkMode, 2, 0);
    layout->addWidget(txtWorkMode, 2, 1);
    layout->addWidget(cmdStoreNo, 3, 0);
    layout->addWidget(txtStoreNo, 3, 1);
    layout->addWidget(cmdItemNo, 4, 0);
    layout->addWidget(txtItemNo, 4, 1);
    layout->addWidget(chkHideInTray, 5, 0);
    layout->addWidget(chkPassiveMode, 5, 1);
    layout->addWidget(elaFTP, 6, 0, 1, 2);
    // Row 7 is empty and takes the spare height, which keeps rows 0 to 6 together at the top. A
    // control added in row 7 would need the stretch moved below it.
    layout->setRowStretch(7, 1);
    return vsElastic2;
}

QWidget* fmMain::buildFilesPage()
{
    vsElastic3 = panel(nullptr, "vsElastic3");
    auto* layout = new QVBoxLayout(vsElastic3);
    auto* keys = new QGridLayout;
    txtPOSID = textBox(vsElastic3, "txtPOSID");
    cmdPOSID = button(vsElastic3, "cmdPOSID", QStringLiteral("機號 / 收銀機代號"));
    cmdCashPayType = button(vsElastic3, "cmdCashPayType", QStringLiteral("現金付款別"));
    txtCashPayType = textBox(vsElastic3, "txtCashPayType");
    cmdFloorID = button(vsElastic3, "cmdFloorID", QStringLiteral("樓層代號"));
    txtFloorID = textBox(vsElastic3, "txtFloorID");
    cmdCompNo = button(vsElastic3, "cmdCompNo", QStringLiteral("公司別/店別"));
    txtCompNo = textBox(vsElastic3, "txtCompNo");
    chkNotSendFile = named(new QCheckBox(QStringLiteral("不要自動上傳FTP(ZV)"), vsElastic3), QStringLiteral("chkNotSendFile"));
    chkUseStoreVIP = named(new QCheckBox(QStringLiteral("使用商場會員卡(ORVIK)"), vsElastic3), QStringLiteral("chkUseStoreVIP"));
    chkAddPOSID_ORVIK = named(new QCheckBox(QStringLiteral("ORVIK格式加機號"), vsElastic3), QStringLiteral("chkAddPOSID_ORVIK"));
    // The position in this list is the row in the grid. The check boxes added after the loop share
    // rows 0 to 2 in column 2, so reordering the pairs changes which button each check box stands
    // beside.
    const QList<QPair<QPushButton*, QLineEdit*>> keyRows = {
        {cmdPOSID, txtPOSID}, {cmdCashPayType, txtCashPayType}, {cmdFloorID, txtFloorID}, {cmdCompNo, txtCompNo}};
    for (int row = 0; row < keyRows.size(); ++row) {
        keys->addWidget(keyRows[row].first, row, 0);
        keys->addWidget(keyRows[row].second, row, 1);
    }
    keys->addWidget(chkNotSendFile, 0, 2);
    keys->addWidget(chkUseStoreVIP, 1, 2);
    keys->addWidget(chkAddPOSID_ORVIK, 2, 2);
    layout->addLayout(keys);
    fgPRT = grid(vsElastic3, "fgPRT");
    layout->addWidget(fgPRT, 1);
    return vsElastic3;
}

// Only the empty grids are made here; their columns are not set up in this method. The edit
// handlers of fgOrder address columns 2, 3 and 4 by number, so the column order must stay in step
// with them.
QWidget* fmMain::buildOrderPage()
{
    vsElastic7 = panel(nullptr, "vsElastic7");
    auto* layout = new QVBoxLayout(vsElastic7);
    fgOrderH = grid(vsElastic7, "fgOrderH");
    fgOrderH->setFixedHeight(80);
    fgOrder = grid(vsElastic7, "fgOrder");
    cmdFixOrderI = button(vsElastic7, "cmdFixOrderI", QStringLiteral("4.修改點單"));  // has no action
    // Left alignment keeps the button at its own width; without it the layout would stretch it
    // across the page.
    layout->addWidget(cmdFixOrderI, 0, Qt::AlignLeft);
    layout->addWidget(fgOrderH);
    layout->addWidget(fgOrder, 1);
    return vsElastic7;
}

QWidget* fmMain::buildBeveragePage()
{
    vsElastic8 = panel(nullptr, "vsElastic8");
    auto* layout = new QVBoxLayout(vsElastic8);
    fgItemB = grid(vsElastic8, "fgItemB");
    layout->addWidget(fgItemB);
    return vsElastic8;
}

// The date box and the text start empty and are filled together by cmdLogDate_Click. Both are
// read-only, so the page cannot change a log, though its text can still be selected and copied.
QWidget* fmMain::buildLogViewPage()
{
    vsElastic9 = panel(nullptr, "vsElastic9");
    auto* layout = new QVBoxLayout(vsElastic9);
    auto* dateRow = new QHBoxLayout;
    cmdLogDate = button(vsElastic9, "cmdLogDate", QStringLiteral("營業日"));
    txtLogDate = textBox(vsElastic9, "txtLogDate");
    dateRow->addWidget(cmdLogDate);
    dateRow->addWidget(txtLogDate);
    dateRow->addStretch(1);
    txtLog = named(new QPlainTextEdit(vsElastic9), QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    layout->addLayout(dateRow);
    layout->addWidget(txtLog, 1);
    return vsElastic9;
}
