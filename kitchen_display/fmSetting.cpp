// fmSetting: opening the window, and each setting's button, check box and
// checked text box. Every handler writes one key of the ini file at once;
// a failure is reported under the handler's name and the keys written
// before it stay written.
#include "fmSetting.h"

#include "bmMain.h"
#include "kitchen_display/KeyboardSevenColumns.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <Printers.h>
#include <Prompts.h>
#include <Twips.h>
#include <VbKeys.h>
#include <VbRuntime.h>
#include <basBase.h>
#include <basComDlg.h>
#include <basVS.h>
#include <frmPickF2.h>

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// What a password box shows once a password is set: never the password,
// nor its length.
const QString kSecretMask = QStringLiteral("********");

void showSecret(QLineEdit* box, const QString& secret)
{
    box->setText(secret.isEmpty() ? QString() : kSecretMask);
}

// A handler's trap: a failure goes to the error box under the handler's name.
void trapped(const QString& name, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        basBase::ShowError(name);
    }
}

bool isYes(const QString& flag)
{
    return flag.toUpper() == u"Y";
}

}  // namespace

fmSetting::fmSetting()
{
    buildControls();
    Form_Load();
}

void fmSetting::Form_Load()
{
    setKeyPreview(true);
    InitForm();
    placeBy(basBase::FormCenter);
}

void fmSetting::InitForm()
{
    trapped(QStringLiteral("fmSetting_InitForm"), [this] {
        txtHelp->setPlainText(QStringLiteral("標準警告時間:") + QStringLiteral("\r\n") +
                              QStringLiteral("當某菜式過了此時間仍未出菜,會在廚房顯示畫面上以閃爍的方式通知廚房人員") +
                              QStringLiteral("\r\n\r\n\r\n"));
        tabPage->setCurrTab(0);
        tabPage->setTabVisible(2, false);
    });
}

QString fmSetting::readKey(const QString& key) const
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), key);
}

void fmSetting::writeKey(const QString& key, const QString& value, const QString& section)
{
    basBase::WriteINI(basBase::gIniFile, section, key, value);
}

void fmSetting::showMessage(const QString& text)
{
    basVS::DispElaMsg(elaMsg, text);
}

QVariant fmSetting::ShowForm(bool& pbAppStart, const QVariant& pvLeft)
{
    Q_UNUSED(pbAppStart)
    trapped(QStringLiteral("fmSetting_ShowForm"), [&] {
        if (!basBase::FileExist(basBase::gIniFile)) {
            ZAN::frmSure::instance().SHOWMSG(QStringLiteral("找不到系統設定檔:") + basBase::gIniFile +
                                                 QStringLiteral("\r\n") + QStringLiteral("系統重新產生"),
                                             QString(), QStringLiteral("N"), nullptr, QVariant(),
                                             QStringLiteral("取消"));
            writeKey(QStringLiteral("AppTitle"), QStringLiteral("ZAN"));  // creates the file (mode 0600)
        }
        fillFromFile();
        // At the top of the screen; on the order screen's screen when it
        // gives its left edge, else centred.
        const bool leftGiven = !vb::IsEmpty(pvLeft);
        const int left = leftGiven ? platform::Twips::toPixels(float(vb::CDbl(pvLeft))) : 0;
        placeBy([leftGiven, left](QWidget* window) {
            basBase::FormCenter(window);
            window->move(leftGiven ? left : window->x(), 0);
        });
        InitForm();
        elaMsg->setCaption(QStringLiteral("若修改連線參數,請重新啟動程式"));
        platform::ShowModal(this);
    });
    return QVariant();
}

void fmSetting::fillFromFile()
{
    txtOFPrinter->setText(readKey(QStringLiteral("OFPrinter")));
    txtServerName->setText(readKey(QStringLiteral("DataSource")));
    txtCatalog->setText(readKey(QStringLiteral("Catalog")));
    txtUserID->setText(readKey(QStringLiteral("UserID")));
    showSecret(txtPassword, readKey(QStringLiteral("Password")));
    // An empty key shows the password the program uses now (its default).
    const QString admin = readKey(QStringLiteral("AdminPWD"));
    showSecret(txtAdminPWD, admin.isEmpty() ? ZAN::bmMain::AdminPWD : admin);
    const QString dayEnd = readKey(QStringLiteral("DayEndPWD"));
    showSecret(txtDayEndPWD, dayEnd.isEmpty() ? ZAN::bmMain::DayEndPWD : dayEnd);
    for (int i = 0; i < 4; ++i)
        txtKPFileDir[size_t(i)]->setText(readKey(QStringLiteral("KPFileDir%1").arg(i + 1)));
    txtStoreNo->setText(readKey(QStringLiteral("StoreNo")));
    txtPOSList->setText(readKey(QStringLiteral("POSList")));
    txtAlertTime->setText(readKey(QStringLiteral("AlertTime")));
    txtRefershTime->setText(readKey(QStringLiteral("RefershTime")));
    txtBellCount->setText(readKey(QStringLiteral("BellCount")));
    if (txtBellCount->text().isEmpty()) {
        txtBellCount->setText(QStringLiteral("3"));
        writeKey(QStringLiteral("BellCount"), txtBellCount->text());
    }
    chkMarkOnly->setChecked(isYes(readKey(QStringLiteral("MarkOnly"))));
    chkNextNoRefresh->setChecked(isYes(readKey(QStringLiteral("NextNoRefresh"))));
    chkBkgBlue->setChecked(isYes(readKey(QStringLiteral("BkgBlue"))));
    chkZAN_PF->setChecked(isYes(readKey(QStringLiteral("ZAN_PF"))));
}

// ---------------------------------------------------------------------------
// The keypad buttons: the title is "請輸入" and the button's caption.
// ---------------------------------------------------------------------------

bool fmSetting::askText(QPushButton* button, QLineEdit* box, const QString& key,
                        const QVariant& startText)
{
    QString typed;
    if (!ZAN::frmANumKey::instance().ShowInput2(typed, QStringLiteral("請輸入") + button->text(), startText))
        return false;
    box->setText(typed);
    writeKey(key, box->text());
    return true;
}

bool fmSetting::askNumber(QPushButton* button, QLineEdit* box, const QString& key)
{
    QString typed;
    if (!ZAN::frmNumKey::instance().ShowInput2(typed, QStringLiteral("請輸入") + button->text()))
        return false;
    const double value = vb::Val(typed);
    if (key == u"RefershTime" && value < 5) {
        showMessage(QStringLiteral("畫面更新時間不可以小於5秒"));
        return false;
    }
    if (key == u"BellCount" && value > 30) {
        showMessage(button->text() + QStringLiteral("不可以大於30"));
        return false;
    }
    box->setText(typed);  // stored as typed ("05")
    writeKey(key, box->text());
    return true;
}

// Typed on the masked keypad; the box shows only the mask. The program's
// own passwords cannot be emptied: an empty one would let anybody into the
// settings and the day-end until the next start.
bool fmSetting::askPassword(QPushButton* button, QLineEdit* box, const QString& key, QString* programPassword)
{
    QString typed;
    if (!ZAN::frmANumKey::instance().EnterPWD2(typed, QStringLiteral("請輸入") + button->text()))
        return false;
    if (programPassword && vb::Trim(typed).isEmpty()) {
        showMessage(button->text() + QStringLiteral("不可以空白"));
        return false;
    }
    writeKey(key, typed);
    showSecret(box, typed);
    if (programPassword)
        *programPassword = vb::Trim(typed);  // as the next start reads it
    return true;
}

void fmSetting::cmdServerName_Click()
{
    trapped(QStringLiteral("fmSetting_cmdServerName_Click"), [this] {
        askText(cmdServerName, txtServerName, QStringLiteral("DataSource"),
                txtServerName->text());
    });
}

void fmSetting::cmdCatalog_Click()
{
    trapped(QStringLiteral("fmSetting_cmdCatalog_Click"), [this] {
        askText(cmdCatalog, txtCatalog, QStringLiteral("Catalog"), QStringLiteral("ZAN"));
    });
}

void fmSetting::cmdUserID_Click()
{
    trapped(QStringLiteral("fmSetting_cmdUserID_Click"),
            [this] { askText(cmdUserID, txtUserID, QStringLiteral("UserID")); });
}

void fmSetting::cmdPassword_Click()
{
    trapped(QStringLiteral("fmSetting_cmdPassword_Click"), [this] {
        askPassword(cmdPassword, txtPassword, QStringLiteral("Password"), nullptr);
    });
}

void fmSetting::cmdAdminPWD_Click()
{
    trapped(QStringLiteral("fmSetting_cmdAdminPWD_Click"), [this] {
        askPassword(cmdAdminPWD, txtAdminPWD, QStringLiteral("AdminPWD"),
                    &ZAN::bmMain::AdminPWD);
    });
}

void fmSetting::cmdDayEndPWD_Click()
{
    trapped(QStringLiteral("fmSetting_cmdDayEndPWD_Click"), [this] {
        askPassword(cmdDayEndPWD, txtDayEndPWD, QStringLiteral("DayEndPWD"),
                    &ZAN::bmMain::DayEndPWD);
    });
}

void fmSetting::cmdRefershTime_Click()
{
    trapped(QStringLiteral("fmSetting_cmdRefershTime_Click"), [this] {
        askNumber(cmdRefershTime, txtRefershTime, QStringLiteral("RefershTime"));
    });
}

void fmSetting::cmdAlertTime_Click()
{
    trapped(QStringLiteral("fmSetting_cmdAlertTime_Click"), [this] {
        askNumber(cmdAlertTime, txtAlertTime, QStringLiteral("AlertTime"));
    });
}

void fmSetting::cmdBellCount_Click()
{
    trapped(QStringLiteral("fmSetting_cmdBellCount_Click"), [this] {
        askNumber(cmdBellCount, txtBellCount, QStringLiteral("BellCount"));
    });
}

// The store number cannot be emptied here: an empty entry writes nothing.
void fmSetting::cmdStoreNo_Click()
{
    trapped(QStringLiteral("fmSetting_cmdStoreNo_Click"), [this] {
        QString typed;
        if (!ZAN::frmANumKey::instance().ShowInput2(typed, cmdStoreNo->text()) || vb::Trim(typed).isEmpty())
            return;
        txtStoreNo->setText(typed);
        writeKey(QStringLiteral("StoreNo"), txtStoreNo->text());
    });
}

// The pick list of frmPickF2 with the rows given (code and description) and
// "清除" last; true with the picked description ("" for "清除").
bool fmSetting::pickWithClear(const QStringList& codes, const QStringList& descriptions, const QString& heading,
                              QString& picked)
{
    frmPickF2& pick = frmPickF2::instance();
    pick.fgCode->setRows(1);
    for (qsizetype i = 0; i < codes.size(); ++i)
        pick.fgCode->AddItem(codes[i] + u'\t' + descriptions[i]);
    pick.fgCode->AddItem(QStringLiteral("清除\t"));
    if (!pick.PickList(QString(), heading))
        return false;
    picked = vb::CStr(pick.PickDscp);
    return true;
}

void fmSetting::cmdPOSID_Click()
{
    trapped(QStringLiteral("fmSetting_cmdPOSID_Click"), [this] {
        const QStringList numbers = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        QStringList ids;
        for (const QString& n : numbers)
            ids << QStringLiteral("POS") + n;
        QString picked;
        if (!pickWithClear(numbers, ids, QStringLiteral("機號POSID"), picked))
            return;
        const QString current = vb::Trim(txtPOSList->text());
        QString list;
        if (!picked.isEmpty())
            list = current.isEmpty() ? picked : current + u',' + picked;
        txtPOSList->setText(list);
        writeKey(QStringLiteral("POSList"), txtPOSList->text());
    });
}

void fmSetting::cmdListPrinter_Click()
{
    trapped(QStringLiteral("fmSetting_cmdListPrinter_Click"), [this] {
        const QStringList printers = platform::Printers::installed();
        QStringList indexes;
        for (qsizetype i = 0; i < printers.size(); ++i)
            indexes << QString::number(i);
        QString picked;
        if (!pickWithClear(indexes, printers, QStringLiteral("印表機名稱"), picked))
            return;
        txtOFPrinter->setText(picked);
        writeKey(QStringLiteral("OFPrinter"), txtOFPrinter->text());
    });
}

// A cancelled dialog leaves the folder as it was: emptying a POS folder by a
// slip of the finger would stop that terminal's orders.
void fmSetting::cmdKPFileDir_Click(int index)
{
    trapped(QStringLiteral("fmSetting_cmdKPFileDir_Click"), [this, index] {
        const QString folder = basComDlg::BrowseFolder();
        if (folder.isEmpty())
            return;
        txtKPFileDir.at(size_t(index))->setText(folder);
        writeKey(QStringLiteral("KPFileDir%1").arg(index + 1), txtKPFileDir[size_t(index)]->text(),
                 QStringLiteral("Param"));
    });
}

void fmSetting::cmdCancel_Click()
{
    trapped(QStringLiteral("fmSetting_cmdCancel_Click"), [this] { Unload(); });
}

// ---------------------------------------------------------------------------
// The checked text boxes. What is typed into a box stays on the screen; only
// the buttons write the file. The focus does not leave a box whose text is
// refused, for a touch on another control or a move by Tab or Enter.
// ---------------------------------------------------------------------------

bool fmSetting::refuseInBox(QLineEdit* box, const QString& message)
{
    showMessage(message);
    basBase::SelectAllText(box);
    box->setFocus(Qt::OtherFocusReason);
    return false;
}

bool fmSetting::txtAlertTime_Validate()
{
    bool passes = true;
    trapped(QStringLiteral("txtAlertTime_Validate"), [&] {
        const QString text = txtAlertTime->text();
        if (vb::Trim(text).isEmpty() || txtAlertTime->isReadOnly() || vb::IsNumeric(text))
            return;
        passes = refuseInBox(txtAlertTime, QStringLiteral("只能輸入數字.."));
    });
    return passes;
}

bool fmSetting::txtRefershTime_Validate()
{
    bool passes = true;
    trapped(QStringLiteral("txtRefershTime_Validate"), [&] {
        const QString text = txtRefershTime->text();
        if (vb::Trim(text).isEmpty() || txtRefershTime->isReadOnly())
            return;
        if (!vb::IsNumeric(text))
            passes = refuseInBox(txtRefershTime, QStringLiteral("只能輸入數字.."));
        else if (vb::Val(text) < 5)
            passes = refuseInBox(txtRefershTime, QStringLiteral("畫面更新時間不可以小於5秒"));
    });
    return passes;
}

bool fmSetting::validateFocusedBox()
{
    if (validating_)
        return true;
    validating_ = true;
    bool passes = true;
    if (focusWidget() == txtAlertTime)
        passes = txtAlertTime_Validate();
    else if (focusWidget() == txtRefershTime)
        passes = txtRefershTime_Validate();
    validating_ = false;
    return passes;
}

bool fmSetting::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool checkedBox = box && (box == txtAlertTime || box == txtRefershTime || box == txtServerName);
    // Every button and check box validates except "離開", which writes nothing.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && !box && watched != cmdCancel &&
        !validateFocusedBox())
        return true;
    if (checkedBox && type == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        basBase::SelectAllText(box);
    if (box && type == QEvent::MouseButtonPress && focusWidget() != box && !validateFocusedBox())
        return true;
    if (checkedBox && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return !validateFocusedBox();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up) {
            // Enter and Down go to the next control, Up to the one before.
            if (validateFocusedBox())
                basBase::KeyCodeToTab(key == Qt::Key_Up ? 38 : key == Qt::Key_Down ? 40 : 13);
            return true;
        }
    }
    return platform::Form::eventFilter(watched, event);
}
