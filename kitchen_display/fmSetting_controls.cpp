// fmSetting: the controls, with the names the window's code and the caption
// file use, placed in twips: the index tab with its three pages and the
// status bar below it.
#include "fmSetting.h"

#include <ElasticPanel.h>
#include <FormControls.h>
#include <IndexTab.h>
#include <ScreenFonts.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using platform::FormControls::add;

// In twips: a row is 480 high and the next one starts 570 lower, so 90 stay free between them.
constexpr double kRowHeight = 480;
constexpr double kRowStep = 570;
constexpr double kFirstRow = 150;
constexpr qint64 kButtonFace = 0x00E0E0E0;

// Rows count from 0: row 0 starts at 150, row 6 at 150 + 6 * 570 = 3570. The check boxes are
// placed by it too, but "離開" has a fixed place and does not move with the constants.
double rowTop(int row)
{
    return kFirstRow + row * kRowStep;
}

QFont windowFont()
{
    return platform::ScreenFonts::font(QStringLiteral("新細明體"), 12);
}

}  // namespace

QPushButton* fmSetting::addKeyButton(QWidget* page, const QString& name, const QString& caption, double left,
                                     double top, double width)
{
    QPushButton* button =
        platform::FormControls::addButton(page, name, caption, left, top, width, kRowHeight, windowFont(), kButtonFace);
    // A touch leaves the focus where it is, so a checked box is validated
    // before the button runs (see eventFilter).
    button->setFocusPolicy(Qt::NoFocus);
    button->installEventFilter(this);
    return button;
}

// The box is 420 high in a row of 480, inset by 30 above and below, so it sits centred beside its
// button. A locked box is read-only and takes no focus, so only code changes its text; an unlocked
// one can hold the focus.
QLineEdit* fmSetting::addBox(QWidget* page, const QString& name, double left, double top, double width, bool locked)
{
    auto* box = add<QLineEdit>(page, name, left, top + 30, width, kRowHeight - 60);
    box->setFont(windowFont());
    box->setReadOnly(locked);
    if (locked)
        box->setFocusPolicy(Qt::NoFocus);
    box->installEventFilter(this);
    return box;
}

QCheckBox* fmSetting::addCheck(QWidget* page, const QString& name, const QString& caption, double top,
                               const QString& key)
{
    auto* check = add<QCheckBox>(page, name, 150, top, 7800, 420);
    check->setText(caption);
    check->setFont(windowFont());
    // As wide as its caption: a touch beside the caption would not tick it.
    check->resize(check->sizeHint().width(), check->height());
    check->setFocusPolicy(Qt::NoFocus);
    check->installEventFilter(this);
    // Only a person's touch writes the flag, never the filling of the window.
    connect(check, &QCheckBox::clicked, this, [this, check, key] {
        try {
            // clicked comes after the tick has changed, so isChecked() is already the new state:
            // ticking writes Y, unticking N.
            writeKey(key, check->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        } catch (...) {
        }
    });
    return check;
}

// Builds the tab before its pages and the status bar before its message panel, because each is the
// parent handed to the next. The heights add up: tab 7170, a gap of 15 and bar 465 make the client
// height of 7650.
void fmSetting::buildControls()
{
    setObjectName(QStringLiteral("fmSetting"));
    setWindowTitle(QStringLiteral("設定畫面"));
    setCaptionButtons(true, false, false);
    setClientSizeTwips(8490, 7650);
    setFont(windowFont());

    tabPage = add<platform::IndexTab>(this, QStringLiteral("tabPage"), 0, 0, 8490, 7170);
    // The bars split the text into three captions; page(0) to page(2) below follow this order, so
    // a caption moved here needs its page moved there too.
    tabPage->setCaption(QStringLiteral("參數設定|POS轉檔設定|作業選項"));
    buildSettingsPage(tabPage->page(0));
    buildFoldersPage(tabPage->page(1));
    buildHelpPage(tabPage->page(2));

    elaSBar = add<platform::ElasticPanel>(this, QStringLiteral("elaSBar"), 0, 7185, 8490, 465);
    // A child of the bar, so its place counts from the bar's corner: 30 stay free on each side,
    // 8490 - 60 = 8430 wide and 465 - 60 = 405 high.
    elaMsg = add<platform::ElasticPanel>(elaSBar, QStringLiteral("elaMsg"), 30, 30, 8430, 405);
    elaMsg->setCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    elaMsg->setFrameShape(QFrame::Panel);
    elaMsg->setFrameShadow(QFrame::Sunken);
}

void fmSetting::buildSettingsPage(QWidget* page)
{
    // Left column: the store connection and the two program passwords.
    // Right column: the screen's times, the bell, the store and the POS list.
    // Typing reaches the server name and the three number boxes (never the
    // file); the other boxes are locked.
    struct KeyRow {
        // The address of the member pointer, not its value: the member is still null when the
        // table is made, and the loop stores the new control through it.
        QPushButton** button;
        QLineEdit** box;
        const char* name;  // the key's part of the control names
        QString caption;
        int column;
        QString unit;
        bool locked;
    };
    const KeyRow rows[] = {
        {&cmdServerName, &txtServerName, "ServerName", QStringLiteral("資料庫主機"), 0, QString(), false},
        {&cmdCatalog, &txtCatalog, "Catalog", QStringLiteral("資料庫名稱"), 0, QString(), true},
        {&cmdUserID, &txtUserID, "UserID", QStringLiteral("登入帳號"), 0, QString(), true},
        {&cmdPassword, &txtPassword, "Password", QStringLiteral("登入密碼"), 0, QString(), true},
        {&cmdAdminPWD, &txtAdminPWD, "AdminPWD", QStringLiteral("管理密碼"), 0, QString(), true},
        {&cmdDayEndPWD, &txtDayEndPWD, "DayEndPWD", QStringLiteral("作業密碼"), 0, QString(), true},
        {&cmdRefershTime, &txtRefershTime, "RefershTime", QStringLiteral("畫面更新時間"), 1, QStringLiteral("秒"), false},
        {&cmdAlertTime, &txtAlertTime, "AlertTime", QStringLiteral("標準警告時間"), 1, QStringLiteral("分鐘"), false},
        {&cmdBellCount, &txtBellCount, "BellCount", QStringLiteral("響鈴次數"), 1, QStringLiteral("次"), false},
        {&cmdStoreNo, &txtStoreNo, "StoreNo", QStringLiteral("店代號"), 1, QString(), true},
        {&cmdPOSID, &txtPOSList, "POSID", QStringLiteral("監看機號(POSID)"), 1, QString(), true},
    };
    int rowInColumn[2] = {0, 0};
    for (const KeyRow& r : rows) {
        const QString name = QString::fromLatin1(r.name);
        // Each column counts its own rows, so an entry's place depends on the entries of its
        // column before it: AlertTime is eighth in the table but second in column 1, and gets
        // rowTop(1) = 720.
        const double top = rowTop(rowInColumn[r.column]++);
        const double buttonLeft = r.column == 0 ? 120 : 4320, buttonWidth = r.column == 0 ? 1800 : 2040;
        const double boxLeft = r.column == 0 ? 1980 : 6420;
        // A right-hand box without a unit ends at 6420 + 1950 = 8370. With a unit it stops at 6420
        // + 1110 = 7530, which leaves room for the label from 7590 to 8370.
        const double boxWidth = r.column == 0 ? 2250 : r.unit.isEmpty() ? 1950 : 1110;
        *r.button = addKeyButton(page, QStringLiteral("cmd") + name, r.caption, buttonLeft, top, buttonWidth);
        // The POS list's button is cmdPOSID, its box txtPOSList.
        const QString boxName = name == u"POSID" ? QStringLiteral("txtPOSList") : QStringLiteral("txt") + name;
        *r.box = addBox(page, boxName, boxLeft, top, boxWidth, r.locked);
        if (!r.unit.isEmpty())
            add<QLabel>(page, QStringLiteral("lbl") + name, 7590, top + 60, 780, 360)->setText(r.unit);
    }
    // The left column fills rows 0 to 5, so the check boxes start 120 below the top of row 6, 480
    // apart: 3690, 4170, 4650 and 5130. A seventh entry in the left column would overlap the first
    // of them.
    chkMarkOnly = addCheck(page, QStringLiteral("chkMarkOnly"), QStringLiteral("廚房備餐模式         -不顯示飲料品項"),
                           rowTop(6) + 120, QStringLiteral("MarkOnly"));
    chkNextNoRefresh = addCheck(page, QStringLiteral("chkNextNoRefresh"), QStringLiteral("跳下頁後停止更新"),
                                rowTop(6) + 600, QStringLiteral("NextNoRefresh"));
    chkBkgBlue = addCheck(page, QStringLiteral("chkBkgBlue"), QStringLiteral("藍底背景"), rowTop(6) + 1080,
                          QStringLiteral("BkgBlue"));
    chkZAN_PF = addCheck(page, QStringLiteral("chkZAN_PF"), QStringLiteral("本機執行轉檔作業"), rowTop(6) + 1560,
                         QStringLiteral("ZAN_PF"));
    // Made without addKeyButton, so the event filter is not installed on it here as it is on the
    // setting buttons.
    cmdCancel = platform::FormControls::addButton(page, QStringLiteral("cmdCancel"), QStringLiteral("離開"), 6870,
                                                  5850, 1500, 660, windowFont(), kButtonFace);
    cmdCancel->setFocusPolicy(Qt::NoFocus);
    setDefaultButton(cmdCancel);

    // Connected only after the loop: before it these button pointers are null, and a connect from
    // a null sender makes no connection.
    connect(cmdServerName, &QPushButton::clicked, this, &fmSetting::cmdServerName_Click);
    connect(cmdCatalog, &QPushButton::clicked, this, &fmSetting::cmdCatalog_Click);
    connect(cmdUserID, &QPushButton::clicked, this, &fmSetting::cmdUserID_Click);
    connect(cmdPassword, &QPushButton::clicked, this, &fmSetting::cmdPassword_Click);
    connect(cmdAdminPWD, &QPushButton::clicked, this, &fmSetting::cmdAdminPWD_Click);
    connect(cmdDayEndPWD, &QPushButton::clicked, this, &fmSetting::cmdDayEndPWD_Click);
    connect(cmdRefershTime, &QPushButton::clicked, this, &fmSetting::cmdRefershTime_Click);
    connect(cmdAlertTime, &QPushButton::clicked, this, &fmSetting::cmdAlertTime_Click);
    connect(cmdBellCount, &QPushButton::clicked, this, &fmSetting::cmdBellCount_Click);
    connect(cmdStoreNo, &QPushButton::clicked, this, &fmSetting::cmdStoreNo_Click);
    connect(cmdPOSID, &QPushButton::clicked, this, &fmSetting::cmdPOSID_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &fmSetting::cmdCancel_Click);
}

// Meant to run once per window: the vectors are appended to, so entry i holds the button and box
// of folder i. The names count from 0 and the captions from 1, so cmdKPFileDir0 reads "POS1_資料夾".
void fmSetting::buildFoldersPage(QWidget* page)
{
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = addKeyButton(page, QStringLiteral("cmdKPFileDir%1").arg(i),
                                           QStringLiteral("POS%1_資料夾").arg(i + 1), 120, rowTop(i));
        cmdKPFileDir.push_back(button);
        txtKPFileDir.push_back(addBox(page, QStringLiteral("txtKPFileDir%1").arg(i), 1980, rowTop(i), 6390, false));
        // i is copied into the lambda; a reference would dangle once the loop has ended.
        connect(button, &QPushButton::clicked, this, [this, i] { cmdKPFileDir_Click(i); });
    }
    auto* label = add<QLabel>(page, QStringLiteral("lblOFPrinter"), 120, rowTop(4) + 60, 1800, 360);
    label->setText(QStringLiteral("出單機名稱:"));
    txtOFPrinter = addBox(page, QStringLiteral("txtOFPrinter"), 1980, rowTop(4), 5760, true);
    cmdListPrinter = platform::FormControls::addButton(page, QStringLiteral("cmdListPrinter"), QStringLiteral("..."),
                                                       7800, rowTop(4), 570, kRowHeight, windowFont(), kButtonFace);
    cmdListPrinter->setFocusPolicy(Qt::NoFocus);
    // Set by hand, as this button is not made by addKeyButton, so that a touch on it passes
    // eventFilter like one on a folder button.
    cmdListPrinter->installEventFilter(this);
    connect(cmdListPrinter, &QPushButton::clicked, this, &fmSetting::cmdListPrinter_Click);
}

void fmSetting::buildHelpPage(QWidget* page)
{
    txtHelp = add<QPlainTextEdit>(page, QStringLiteral("txtHelp"), 120, 120, 8190, 6300);
    txtHelp->setReadOnly(true);
}
