// The service window's settings pages pressed as a person does: each button
// answered through its real dialog writes its key, a cancelled dialog writes
// nothing, each check box writes its state; the FTP keys go where Tolvix and
// the kitchen display's day-end read them. Also the top-most popup and the
// window's spare procedures.
#include <FormActions.h>
#include "WindowFixture.h"

#include <Cp950.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <IndexTab.h>
#include <Paths.h>
#include <Prompts.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <frmTopMsg.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace testsupport {
namespace {

class SettingsPagesTest : public ServiceWindowTest {
protected:
    QString ini(const QString& key) const { return basBase::ReadINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key); }
    // The set-up hides pages 1, 2 and 5 of the running program; a test opens
    // the page of a control to reach it as a person on that page would.
    void pressOnPage(const QString& button)
    {
        auto* control = testsupport::control<QPushButton>(window.get(), button);
        for (int page = 0; page < 6; ++page)
            if (window->tabPage->page(page)->isAncestorOf(control)) {
                window->tabPage->setTabVisible(page, true);
                window->tabPage->setCurrTab(page);
            }
        window->showNormal();
        press(control);
    }
    // The next keypad is answered with the text (cancelled when ok is false).
    void answerKeypad(const QString& text, bool ok = true)
    {
        windowActions.push_back([text, ok](QWidget* keypad) {
            typeText(keypad, text);
            press(keypad, ok ? QStringLiteral("cmdEnter") : QStringLiteral("cmdExit"));
        });
    }
};

TEST_P(SettingsPagesTest, EachKeypadButtonWritesItsKeyAndACancelWritesNothing)
{
    const struct {
        QString button, key, box, answer;
    } cases[] = {
        {QStringLiteral("cmdDataSource"), QStringLiteral("DataSource"), QStringLiteral("txtDataSource"), QStringLiteral("POSHOST")},
        {QStringLiteral("cmdStoreNo"), QStringLiteral("StoreNo"), QStringLiteral("txtStoreNo"), QStringLiteral("S01")},
        {QStringLiteral("cmdItemNo"), QStringLiteral("ItemNo"), QStringLiteral("txtItemNo"), QStringLiteral("A100")},
        {QStringLiteral("cmdCashPayType"), QStringLiteral("CashPayType"), QStringLiteral("txtCashPayType"), QStringLiteral("01")},
        {QStringLiteral("cmdPOSID"), QStringLiteral("POSID"), QStringLiteral("txtPOSID"), QStringLiteral("02")},
        {QStringLiteral("cmdFloorID"), QStringLiteral("FloorID"), QStringLiteral("txtFloorID"), QStringLiteral("B1")},
        {QStringLiteral("cmdCompNo"), QStringLiteral("CompNo"), QStringLiteral("txtCompNo"), QStringLiteral("C9")},
    };
    for (const auto& row : cases) {
        const QString before = ini(row.key);
        answerKeypad(QStringLiteral("X"), false);
        pressOnPage(row.button);
        EXPECT_EQ(ini(row.key), before) << row.button.toStdString() << ": a cancel writes nothing";
        answerKeypad(QString());
        pressOnPage(row.button);
        EXPECT_EQ(ini(row.key), before) << row.button.toStdString() << ": an empty answer writes nothing";
        answerKeypad(row.answer);
        pressOnPage(row.button);
        EXPECT_EQ(ini(row.key), row.answer) << row.button.toStdString();
        EXPECT_EQ(control<QLineEdit>(window.get(), row.box)->text(), row.answer);
    }
    // The interval is written as a number, an empty answer as 0.
    windowActions.push_back([](QWidget* pad) { typeText(pad, QStringLiteral("45")); press(pad, QStringLiteral("cmdEnter")); });
    pressOnPage(QStringLiteral("cmdSeconds"));
    EXPECT_EQ(ini(QStringLiteral("MinCheckTime")), QStringLiteral("45"));
    EXPECT_EQ(window->txtCheckSec->text(), QStringLiteral("45"));
    windowActions.push_back([](QWidget* pad) { press(pad, QStringLiteral("cmdEnter")); });
    pressOnPage(QStringLiteral("cmdSeconds"));
    EXPECT_EQ(ini(QStringLiteral("MinCheckTime")), QStringLiteral("0"));
    EXPECT_TRUE(windowActions.empty());
}

TEST_P(SettingsPagesTest, WorkModeFtpAndCheckBoxes)
{
    // Picking POS and confirming the host writes POS and (LOCAL), whatever was typed.
    windowActions.push_back([](QWidget* pick) { touchCell(control<platform::FlexGrid>(pick, QStringLiteral("fgCode")), 1, 1); });
    answerKeypad(QStringLiteral("OTHER"));
    pressOnPage(QStringLiteral("cmdWorkMode"));
    EXPECT_EQ(ini(QStringLiteral("WorkMode")), QStringLiteral("POS"));
    EXPECT_EQ(ini(QStringLiteral("DataSource")), QStringLiteral("(LOCAL)"));
    EXPECT_EQ(window->txtDataSource->text(), QStringLiteral("(LOCAL)"));

    // The FTP keys, trimmed, into Tolvix.ini; the password box is masked.
    window->txtFTPHost->setText(QStringLiteral(" ftp.example.com "));
    window->txtFTPUser->setText(QStringLiteral("store"));
    window->txtFTPPwd->setText(QStringLiteral("s3cret"));
    window->txtFTPSendDir->setText(QString());
    EXPECT_EQ(window->txtFTPPwd->echoMode(), QLineEdit::Password);
    pressOnPage(QStringLiteral("cmdFTPSetting"));
    const QString tolvix = path(QStringLiteral("Tolvix.ini"));
    auto ftp = [&](const char* key) { return basBase::ReadINI(tolvix, QStringLiteral("PARAM"), QString::fromLatin1(key)); };
    EXPECT_EQ(ftp("FTPHost"), QStringLiteral("ftp.example.com"));
    EXPECT_EQ(ftp("FTPUser"), QStringLiteral("store"));
    EXPECT_EQ(ftp("FTPPwd"), QStringLiteral("s3cret"));
    EXPECT_TRUE(ftp("FTPSendDir").isEmpty());
    EXPECT_FALSE(platform::Cp950::decode(readBytes(QStringLiteral("ZAN_PF.LOG"))).contains(QStringLiteral("s3cret")));

    window->tabPage->setTabVisible(1, true);
    window->tabPage->setTabVisible(2, true);
    window->tabPage->setCurrTab(1);
    window->showNormal();
    const struct {
        QString box;
        std::function<QString()> stored;
        QString checked, unchecked;
    } boxes[] = {
        {QStringLiteral("chkHideInTray"), [&] { return ini(QStringLiteral("HideForm")); }, QStringLiteral("Y"), QStringLiteral("N")},
        {QStringLiteral("chkPassiveMode"),
         [] { return platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode")); },
         QStringLiteral("Y"), QString()},
        {QStringLiteral("chkNotSendFile"),
         [] { return platform::SettingsStore::read(QStringLiteral("Harbex"), platform::Paths::programName(), QStringLiteral("chkNotSendFile")); },
         QStringLiteral("Y"), QStringLiteral("N")},
        {QStringLiteral("chkUseStoreVIP"),
         [] { return platform::SettingsStore::read(QStringLiteral("Harbex"), platform::Paths::programName(), QStringLiteral("chkUseStoreVIP")); },
         QStringLiteral("Y"), QStringLiteral("N")},
        {QStringLiteral("chkAddPOSID_ORVIK"), [&] { return ini(QStringLiteral("chkAddPOSID_ORVIK")); }, QStringLiteral("Y"), QStringLiteral("N")},
    };
    for (const auto& row : boxes) {
        auto* box = control<QCheckBox>(window.get(), row.box);
        box->setChecked(false);
        box->click();
        EXPECT_EQ(row.stored(), row.checked) << row.box.toStdString();
        box->click();
        EXPECT_EQ(row.stored(), row.unchecked) << row.box.toStdString();
    }
    window->resize(900, 640);
    saveScreenshot(window.get(), QStringLiteral("fmMain-settings-page1"));
    window->tabPage->setCurrTab(2);
    saveScreenshot(window.get(), QStringLiteral("fmMain-settings-page2"));
}

TEST_P(SettingsPagesTest, TheTopMostPopupBeepsEachSecondAndClosesAtAKey)
{
    int beeps = 0;
    platform::setBeepHandler([&] { ++beeps; });
    frmTopMsg popup;
    // Three seconds: beeps after one and two, closes after three.
    windowActions.push_back([&](QWidget*) {
        for (int second = 0; second < 3 && popup.isVisible(); ++second)
            popup.Timer1_Timer();
        EXPECT_FALSE(popup.isVisible());
    });
    popup.ShowMsg(QStringLiteral("印表機缺紙"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(popup.txtMsg->toPlainText(), QStringLiteral("印表機缺紙"));
    // One second: closes at the first tick without a beep.
    windowActions.push_back([&](QWidget*) { popup.Timer1_Timer(); });
    popup.ShowMsg(QStringLiteral("x"), 1);
    EXPECT_EQ(beeps, 2);
    // A key in the first second closes it before any beep.
    windowActions.push_back([&](QWidget* shown) {
        typeKey(shown, Qt::Key_Space, QStringLiteral(" "));
        EXPECT_FALSE(popup.isVisible());
    });
    popup.ShowMsg(QStringLiteral("y"));
    EXPECT_EQ(beeps, 2);
    platform::setBeepHandler(nullptr);
}

TEST_P(SettingsPagesTest, SpareProcedures)
{
    EXPECT_EQ(window->EncodeToBytes(QStringLiteral("中")), QByteArray::fromHex("E4B8AD"));
    EXPECT_TRUE(window->EncodeToBytes(QString()).isEmpty());
    const QString file = path(QStringLiteral("out.txt"));
    window->WriteUTF8(QStringLiteral("中文"), file);
    EXPECT_EQ(readBytes(QStringLiteral("out.txt")), QByteArray("\xE4\xB8\xAD\xE6\x96\x87\r\n"));

    // With the show flag, a missing FTPUser is one box naming its key.
    basBase::WriteINI(path(QStringLiteral("Tolvix.ini")), QStringLiteral("PARAM"), QStringLiteral("FTPHost"), QStringLiteral("h"));
    basBase::WriteINI(path(QStringLiteral("Tolvix.ini")), QStringLiteral("PARAM"), QStringLiteral("FTPPwd"), QStringLiteral("p"));
    setIni(QStringLiteral("StoreNo"), QStringLiteral("S01"));
    setIni(QStringLiteral("ItemNo"), QStringLiteral("A1"));
    QStringList messages;
    windowActions.push_back(answerConfirmBox(messages));
    int show = 1;
    EXPECT_FALSE(window->CheckParam(show));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("FTP的帳號未設定")) && messages[0].contains(QStringLiteral(".ini->FTPUser")))
        << messages[0].toStdString();
    EXPECT_TRUE(window->SaveOrder());
    long number = 0;
    EXPECT_TRUE(window->CopyBackFile(number));
}

// Keys pressed on a widget as the keyboard delivers them.
void pressKey(QWidget* widget, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
    QCoreApplication::processEvents();  // an editor ends its edit through a queued call
}

QLineEdit* openEditor(platform::FlexGrid* grid)
{
    return grid->EditWindow();
}

// On the page 轉入點單 the quantity column of the last print file's lines
// takes a barcode: the menu item whose remark ends in "#" and the code fills
// the next two columns; a code no item has is refused with a message and the
// cell stays in edit; every other column refuses to be edited.
TEST_P(SettingsPagesTest, TheOrderGridTakesABarcodeInItsThirdColumnOnly)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Remark) VALUES "
                                          "(3, 1, '雞腿飯', '主餐#4710001'), (5, 2, '紅茶', '#4710002x')"));
    platform::FlexGrid* grid = window->fgOrder;
    grid->AddItem(QStringLiteral("1\t雞腿飯\t1\tK\tS1\t"));
    grid->AddItem(QStringLiteral("2\t紅茶\t2\tB\tS1\t"));
    window->tabPage->setCurrTab(3);
    window->showNormal();

    grid->Select(1, 1);
    pressKey(grid, Qt::Key_F2);
    grid->Select(2, 4);
    pressKey(grid, Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(openEditor(grid), nullptr) << "only the third column is edited";

    // A typed barcode, ended with Enter.
    grid->Select(1, 2);
    pressKey(grid, Qt::Key_4, QStringLiteral("4"));
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("4"));
    editor->setText(QStringLiteral(" 4710001 "));
    pressKey(editor, Qt::Key_Return);
    EXPECT_EQ(openEditor(grid), nullptr);
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral(" 4710001 "));
    EXPECT_EQ(grid->TextMatrix(1, 3), QStringLiteral("3"));
    EXPECT_EQ(grid->TextMatrix(1, 4), QStringLiteral("雞腿飯"));

    // A code that only begins some remark's code: refused, still in edit;
    // Esc leaves the cell as it was.
    grid->Select(2, 2);
    pressKey(grid, Qt::Key_F2);
    editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("2"));
    editor->setText(QStringLiteral("4710002"));
    pressKey(editor, Qt::Key_Return);
    EXPECT_EQ(window->elaMsg->Caption(), QStringLiteral("找不到該條碼對應的品項"));
    ASSERT_EQ(openEditor(grid), editor) << "the cell stays in edit";
    EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("B"));
    pressKey(editor, Qt::Key_Escape);
    EXPECT_EQ(openEditor(grid), nullptr);
    EXPECT_EQ(grid->TextMatrix(2, 2), QStringLiteral("2"));

    // An apostrophe in the code is only text; an empty code changes nothing
    // else.
    pressKey(grid, Qt::Key_F2);
    openEditor(grid)->setText(QStringLiteral("x' OR '1'='1"));
    pressKey(openEditor(grid), Qt::Key_Return);
    ASSERT_NE(openEditor(grid), nullptr);
    openEditor(grid)->setText(QStringLiteral("  "));
    pressKey(openEditor(grid), Qt::Key_Return);
    EXPECT_EQ(openEditor(grid), nullptr);
    EXPECT_EQ(grid->TextMatrix(2, 3), QStringLiteral("B"));
    EXPECT_EQ(grid->TextMatrix(2, 4), QStringLiteral("S1"));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsPagesTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
