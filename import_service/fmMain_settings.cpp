// fmMain: the settings pages. Each button asks for one value with a touch
// dialog and writes it at once as a key of ZAN.INI (section PARAM), of
// Tolvix.ini (the FTP keys, where Tolvix and the kitchen display's day-end
// read them) or of the settings store; each check box writes its state when
// clicked. A value is written only after its dialog gave it back, so a
// cancelled dialog changes nothing. The FTP password is typed into a masked
// box and never shown or logged.
#include "fmMain.h"

#include <AdoRecordset.h>
#include <Cp950.h>
#include <ElasticPanel.h>
#include <FileIO.h>
#include <FlexGrid.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>
#include <frmANumKey.h>
#include <frmFgDate.h>
#include <frmNumKey.h>
#include <frmPickF2.h>

#include <QCheckBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The section name serves two files: writeSetting uses it for the program's ini file and
// cmdFTPSetting_Click for Tolvix.ini.
const QString kParam = QStringLiteral("PARAM");
const QString kHarbex = QStringLiteral("Harbex");

// Catches nothing itself: an error goes up to the calling handler, which reports it under its own
// name. A new caller needs such a try block too.
void writeSetting(const QString& key, const QString& value)
{
    basBase::WriteINI(basBase::gIniFile, kParam, key, value);
}

// Called from clicked handlers, which Qt runs after the box has changed, so this reads the new
// state.
QString yesNo(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
}

// A settings-store value of a check box: a failing store is skipped silently.
void storeQuietly(const QString& section, const QString& name, const QString& value)
{
    try {
        platform::SettingsStore::save(kHarbex, section, name, value);
    } catch (...) {
    }
}

}  // namespace

QString fmMain::ftpSettingsFile()
{
    return platform::Paths::join(platform::Paths::programFolder(), QStringLiteral("Tolvix.ini"));
}

// Needs buildControls to have run, since the lists copy the pointers as they are now. It must run
// once only: a second call would connect every signal again, and one click would then open its
// dialog twice.
void fmMain::connectSettings()
{
    const QList<QPair<QPushButton*, void (fmMain::*)()>> buttons = {
        {cmdSeconds, &fmMain::cmdSeconds_Click},       {cmdWorkMode, &fmMain::cmdWorkMode_Click},
        {cmdDataSource, &fmMain::cmdDataSource_Click}, {cmdFTPSetting, &fmMain::cmdFTPSetting_Click},
        {cmdStoreNo, &fmMain::cmdStoreNo_Click},       {cmdItemNo, &fmMain::cmdItemNo_Click},
        {cmdCashPayType, &fmMain::cmdCashPayType_Click}, {cmdPOSID, &fmMain::cmdPOSID_Click},
        {cmdFloorID, &fmMain::cmdFloorID_Click},       {cmdCompNo, &fmMain::cmdCompNo_Click},
        {cmdOPDate, &fmMain::cmdOPDate_Click},         {cmdLogDate, &fmMain::cmdLogDate_Click}};
    for (const auto& [control, handler] : buttons)
        connect(control, &QPushButton::clicked, this, handler);
    // The signal is clicked, which setChecked does not emit. Code that ticks a box from a stored
    // setting therefore does not write that setting back.
    const QList<QPair<QCheckBox*, void (fmMain::*)()>> boxes = {
        {chkHideInTray, &fmMain::chkHideInTray_Click},   {chkPassiveMode, &fmMain::chkPassiveMode_Click},
        {chkNotSendFile, &fmMain::chkNotSendFile_Click}, {chkUseStoreVIP, &fmMain::chkUseStoreVIP_Click},
        {chkAddPOSID_ORVIK, &fmMain::chkAddPOSID_ORVIK_Click}};
    for (const auto& [control, handler] : boxes)
        connect(control, &QCheckBox::clicked, this, handler);
}

// A keypad value: written and shown only when the keypad gave one back.
void fmMain::askAndStore(QLineEdit* box, const QString& key, const QString& caption, const QString& trapName)
{
    try {
        QString answer;
        // An empty answer counts as a cancel, so a key can be replaced here but not emptied.
        if (!frmANumKey::instance().ShowInput2(answer, caption) || answer.isEmpty())
            return;
        // The file is written before the box changes. If the write throws, the box keeps its old
        // value and the error is shown under trapName.
        writeSetting(key, answer);
        box->setText(answer);
    } catch (...) {
        basBase::ShowError(trapName);
    }
}

void fmMain::cmdSeconds_Click()
{
    try {
        QString answer;
        if (!frmNumKey::instance().ShowInput2(answer, QStringLiteral("請輸入間隔秒數"), QString()))
            return;
        // Val takes the number at the start of the text, so an answer of "0300" is stored as 300.
        // Only the ini key and the box change; checkSeconds is left as it is.
        writeSetting(QStringLiteral("MinCheckTime"), vb::CStr(vb::Val(answer)));
        txtCheckSec->setText(answer);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdSeconds_Click"));
    }
}

void fmMain::chkHideInTray_Click()
{
    try {
        // The key is HideForm, not the name of the check box, so a search for the control's name
        // does not find the setting.
        writeSetting(QStringLiteral("HideForm"), yesNo(chkHideInTray));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_chkHideInTray_Click"));
    }
}

void fmMain::cmdWorkMode_Click()
{
    try {
        frmPickF2& pick = frmPickF2::instance();
        // The pick form is one shared instance, so the list is cut to its first row before the
        // entry is added; otherwise rows from an earlier use would still be offered. The tab
        // separates the code from its description.
        pick.fgCode->setRows(1);
        pick.fgCode->AddItem(QStringLiteral("POS\tPOS資料上傳"));
        if (pick.PickList(QStringLiteral("類型"), QStringLiteral("說明")) && !pick.PickCode.toString().isEmpty())
            txtWorkMode->setText(pick.PickCode.toString());
        else
            return;
        if (txtWorkMode->text() != u"POS") {
            writeSetting(QStringLiteral("WorkMode"), txtWorkMode->text());
            return;
        }
        QString host;
        if (!frmANumKey::instance().ShowInput2(host, QStringLiteral("請輸入要傳送的主機"), QStringLiteral("SERVER")))
            return;
        writeSetting(QStringLiteral("WorkMode"), QStringLiteral("POS"));
        // POS mode sets the data source to the local machine, replacing whatever
        // cmdDataSource_Click stored before. Box and key are set to the same text.
        txtDataSource->setText(QStringLiteral("(LOCAL)"));
        writeSetting(QStringLiteral("DataSource"), QStringLiteral("(LOCAL)"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdWorkMode_Click"));
    }
}

void fmMain::cmdDataSource_Click()
{
    askAndStore(txtDataSource, QStringLiteral("DataSource"), QStringLiteral("請輸入POS主機名稱"),
                QStringLiteral("fmMain_cmdDataSource_Click"));
}

void fmMain::cmdFTPSetting_Click()
{
    try {
        const QString file = ftpSettingsFile();
        // Every click writes all four keys, empty boxes included, so clearing a box clears its
        // key. Blanks at both ends are cut off, in the password too. WriteINI is called directly
        // because writeSetting is tied to the other ini file. If one write throws, the keys before
        // it in the list are already stored.
        for (auto [box, key] : {std::pair{txtFTPHost, "FTPHost"}, std::pair{txtFTPUser, "FTPUser"},
                                std::pair{txtFTPPwd, "FTPPwd"}, std::pair{txtFTPSendDir, "FTPSendDir"}})
            basBase::WriteINI(file, kParam, QString::fromLatin1(key), box->text().trimmed());
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdFTPSetting_Click"));
    }
}

void fmMain::chkPassiveMode_Click()
{
    // Unticked stores an empty value, not the "N" that yesNo would give, and the section is a
    // fixed name, not the program's. Whatever reads the setting has to match both.
    storeQuietly(QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"),
                 chkPassiveMode->isChecked() ? QStringLiteral("Y") : QString());
}

void fmMain::cmdStoreNo_Click()
{
    askAndStore(txtStoreNo, QStringLiteral("StoreNo"), QStringLiteral("請輸入店代號 / 專櫃編號"),
                QStringLiteral("fmMain_cmdStoreNo_Click"));
}

void fmMain::cmdItemNo_Click()
{
    askAndStore(txtItemNo, QStringLiteral("ItemNo"), QStringLiteral("請輸入單品編號"), QStringLiteral("fmMain_cmdItemNo_Click"));
}

void fmMain::chkNotSendFile_Click()
{
    // The section is the program's name, so the value is found again only under that same name.
    storeQuietly(platform::Paths::programName(), QStringLiteral("chkNotSendFile"), yesNo(chkNotSendFile));
}

void fmMain::chkUseStoreVIP_Click()
{
    storeQuietly(platform::Paths::programName(), QStringLiteral("chkUseStoreVIP"), yesNo(chkUseStoreVIP));
}

void fmMain::chkAddPOSID_ORVIK_Click()
{
    try {
        // Goes to the ini file, unlike the two check boxes beside it on the page, and so reports a
        // failed write instead of skipping it.
        writeSetting(QStringLiteral("chkAddPOSID_ORVIK"), yesNo(chkAddPOSID_ORVIK));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_chkAddPOSID_ORVIK_Click"));
    }
}

void fmMain::cmdCashPayType_Click()
{
    askAndStore(txtCashPayType, QStringLiteral("CashPayType"), QStringLiteral("請輸入現金的付款別代號"),
                QStringLiteral("fmMain_cmdCashPayType_Click"));
}

void fmMain::cmdPOSID_Click()
{
    askAndStore(txtPOSID, QStringLiteral("POSID"), QStringLiteral("請輸入機號/收銀機代號"), QStringLiteral("fmMain_cmdPOSID_Click"));
}

void fmMain::cmdFloorID_Click()
{
    askAndStore(txtFloorID, QStringLiteral("FloorID"), QStringLiteral("請輸入樓層代號"), QStringLiteral("fmMain_cmdFloorID_Click"));
}

void fmMain::cmdCompNo_Click()
{
    askAndStore(txtCompNo, QStringLiteral("CompNo"), QStringLiteral("請輸入公司別"), QStringLiteral("fmMain_cmdCompNo_Click"));
}

// Connected like the other buttons, although buildServicePage keeps this one hidden. DATEPICKED is
// read only after PickDate has returned true, since the calendar is a shared instance.
void fmMain::cmdOPDate_Click()
{
    try {
        frmFgDate& calendar = frmFgDate::instance();
        if (!calendar.PickDate())
            return;
        const QString day = vb::Format(calendar.DATEPICKED, QStringLiteral("YYYY/MM/DD"));
        writeSetting(QStringLiteral("OPDate"), day);
        txtOPDate->setText(day);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdOPDate_Click"));
    }
}

void fmMain::cmdLogDate_Click()
{
    try {
        frmFgDate& calendar = frmFgDate::instance();
        if (!calendar.PickDate())
            return;
        txtLogDate->setText(vb::Format(calendar.DATEPICKED, QStringLiteral("YYYY/MM/DD")));
        // The date is formatted twice: with slashes for the box, and as eight digits without
        // separators for the file name in the Log folder.
        const QString file = platform::Paths::join(platform::Paths::programFolder(),
                                                   QStringLiteral("Log/") + vb::Format(calendar.DATEPICKED, QStringLiteral("YYYYMMDD")) +
                                                       QStringLiteral(".TXT"));
        QString text;
        QByteArray bytes;
        // When the file cannot be read, the text stays empty and the view is cleared, so another
        // day's log never stands under the new date. The split accepts both line endings and each
        // piece gets \r\n: "a\nb\n" gives "a", "b" and an empty piece, so the view ends with one
        // more blank line.
        if (platform::FileIO::readAll(platform::Paths::resolveNoCase(file), bytes))
            for (const QString& line : platform::Cp950::decode(bytes).split(QRegularExpression(QStringLiteral("\r?\n"))))
                text += line + QStringLiteral("\r\n");
        txtLog->setPlainText(text);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_cmdLogDate_Click"));
    }
}

// Refuses an edit by setting cancel and otherwise leaves the caller's value alone. Columns count
// from 0, so 2 is the third one.
void fmMain::fgOrder_BeforeEdit(int, int col, bool& cancel)
{
    if (col != 2)
        cancel = true;
}

void fmMain::fgOrder_ValidateEdit(int row, int col, bool& cancel)
{
    try {
        if (col != 2)
            return;
        // EditText is what is being typed, before the cell takes it. An empty entry passes without
        // a lookup and leaves columns 3 and 4 as they were.
        const QString barcode = fgOrder->EditText().trimmed();
        if (barcode.isEmpty())
            return;
        // The "#" must stand directly before the code and the code must end the Remark. For the
        // entry 123, a Remark of "tea#123" matches, while "tea#9123" and "tea#1234" do not. If
        // several items match, the first one returned is used.
        platform::AdoRecordset item = basADODB::gCnn.execute(
            QStringLiteral("Select TypeNo , ItemName From Menuitem  Where Remark Like ?"), {QStringLiteral("%#") + barcode});
        if (item.eof()) {
            basVS::DispElaMsg(elaMsg, QStringLiteral("找不到該條碼對應的品項"));
            // An unknown barcode refuses the edit, and returning here keeps the type and name
            // already in the row. A database error goes to the catch block instead, which shows it
            // and leaves cancel unchanged.
            cancel = true;
            return;
        }
        fgOrder->setTextMatrix(row, 3, vb::CStr(item.value(QStringLiteral("TypeNo"))));
        fgOrder->setTextMatrix(row, 4, vb::CStr(item.value(QStringLiteral("ItemName"))));
        fgOrder->AutoSize(3, 4);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmMain_fgOrder_ValidateEdit"));
    }
}
