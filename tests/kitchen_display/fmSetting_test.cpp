// The kitchen display's settings window on a real ZAN.INI: a missing file is
// created (mode 0600) and said, each button writes its one key after its
// check, passwords are typed masked and never shown, a cancelled folder
// dialog or pick changes nothing, and a refused text keeps the focus.
#include <TestSupport.h>

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <IndexTab.h>
#include <Printers.h>
#include <Twips.h>
#include <basBase.h>
#include <bmMain.h>
#include <fmSetting.h>
#include "kitchen_display/KeyboardSevenColumns.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include <frmPickF2.h>
#include "kitchen_display/SureBoxWithOption.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace testsupport {
namespace {

// Drives the settings window through its own buttons and checks what reaches the INI file, the
// status line and the current passwords in memory. The windows are modal, so a handler is queued
// in windowActions before the call or press that brings a window up, and it works on that window
// until it closes. Handlers are used in the order queued: openWindow queues the one for the
// settings window, and the pad, pick and folder handlers are queued from inside it. Keys are read
// straight from the file, so a check does not depend on what the window displays.
class SettingWindowTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
        // These windows are shared single instances, so whatever an earlier test left in them
        // would still be there without the unload.
        ZAN::frmNumKey::instance().Unload();
        ZAN::frmANumKey::instance().Unload();
        ZAN::frmSure::instance().Unload();
        frmPickF2::instance().Unload();
    }
    void TearDown() override
    {
        // The password test changes these statics for the whole process; putting the start values
        // back keeps the tests independent of their order.
        ZAN::bmMain::AdminPWD = QStringLiteral("7305");
        ZAN::bmMain::DayEndPWD = QStringLiteral("7305");
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }

    // A key that is absent and one stored empty both read as empty text, so a check against
    // QString() cannot tell them apart.
    QString key(const QString& name) const
    {
        return basBase::ReadINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), name);
    }
    // Also brings the file into being, so a test that calls this before openWindow does not meet
    // the missing-file box and needs no handler for it.
    void setKey(const QString& name, const QString& value) const
    {
        basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), name, value);
    }

    // Opens the window, lets work touch it, then leaves it by "離開".
    void openWindow(const std::function<void(fmSetting&)>& work, const QVariant& left = QVariant())
    {
        // Queued before ShowForm, because ShowForm returns only once the window has been left;
        // work therefore runs inside that call, and its local captures are still alive.
        windowActions.push_back([this, work](QWidget* window) {
            auto* settings = qobject_cast<fmSetting*>(window);
            ASSERT_NE(settings, nullptr);
            work(*settings);
            // work must end with the first tab current, since this button stands on that page.
            press(window, QStringLiteral("cmdCancel"));
        });
        bool appStart = false;
        fmSetting::instance().ShowForm(appStart, left);
        EXPECT_FALSE(fmSetting::instance().isVisible());
    }

    // The next keypad: what it showed, then the text typed and confirmed
    // (or left with "離開").
    struct PadSeen {
        // startText is what the pad held before typing; masked is true for any echo mode other
        // than Normal.
        QString title;
        QString startText;
        bool masked = false;
    };
    // Call this before pressing the button that opens the pad. One call serves one pad, and seen
    // is filled by the time that press returns, so it must live until then.
    void typeOnNextPad(const QString& text, PadSeen* seen = nullptr, bool confirm = true)
    {
        windowActions.push_back([text, seen, confirm](QWidget* window) {
            auto* display = control<QLineEdit>(window, QStringLiteral("txtDisp"));
            // Read first: the clear and the typing below would destroy the start text.
            if (seen)
                *seen = {window->windowTitle(), display->text(), display->echoMode() != QLineEdit::Normal};
            // A pad can open holding the current value, for example db-host, and typing on top of
            // it would mix the two texts.
            display->clear();
            typeText(window, text);
            press(window, confirm ? QStringLiteral("cmdEnter") : QStringLiteral("cmdExit"));
        });
    }
    void leaveNextPad() { typeOnNextPad(QString(), nullptr, false); }

    QString status(fmSetting& window) { return window.elaMsg->Caption(); }
};

TEST_F(SettingWindowTest, AMissingFileIsSaidCreatedPrivateAndShownEmpty)
{
    QStringList said;
    bool okOnly = false;
    // The box comes up before the settings window, so its handler has to be queued ahead of the
    // one openWindow adds.
    windowActions.push_back([&](QWidget* box) {
        // Taken before the box is answered, because a closed box would report its buttons as not
        // visible.
        okOnly = !control<QPushButton>(box, QStringLiteral("cmdCancel"))->isVisible();
        answerConfirmBox(said)(box);
    });
    openWindow([&](fmSetting& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("設定畫面"));
        EXPECT_EQ(status(window), QStringLiteral("若修改連線參數,請重新啟動程式"));
        EXPECT_EQ(window.tabPage->currentIndex(), 0);
        EXPECT_FALSE(window.tabPage->isTabVisible(2)) << "the help page is never shown";
        EXPECT_EQ(window.txtServerName->text(), QString());
        EXPECT_EQ(window.txtPassword->text(), QString());
        EXPECT_EQ(window.txtBellCount->text(), QStringLiteral("3"));
        // The current passwords stand behind the mask; their text is never on the screen.
        EXPECT_EQ(window.txtAdminPWD->text(), QStringLiteral("********"));
        // Joined with line breaks so that the end of one text and the start of the next cannot
        // form a false match.
        EXPECT_FALSE(ZAN::bmMain::ShownTexts().join(u'\n').contains(QStringLiteral("7305")));
        EXPECT_EQ(window.y(), 0) << "at the top of the screen";
        saveScreenshot(&window, QStringLiteral("ZAN_fmSetting_first_start"));
    });
    EXPECT_EQ(said, QStringList{QStringLiteral("找不到系統設定檔:") + path(QStringLiteral("ZAN.INI")) +
                                QStringLiteral("\r\n系統重新產生")});
    EXPECT_TRUE(okOnly);
    EXPECT_EQ(key(QStringLiteral("AppTitle")), QStringLiteral("ZAN"));
    EXPECT_EQ(key(QStringLiteral("BellCount")), QStringLiteral("3"));
    // The struct keyword is needed because stat is also a function; the variable hides the
    // fixture's status() from here on.
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("ZAN.INI"))).constData(), &status), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u)
        << "the file holds passwords";

    // Opened again: no message, the file as it is, the window at the left edge given.
    said.clear();
    // No box handler is queued this time, so a second message would take the window's handler and
    // fail its cast. The left edge is handed over in twips and compared in pixels.
    openWindow([](fmSetting& window) { EXPECT_EQ(window.x(), platform::Twips::toPixels(3000)); }, 3000);
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(SettingWindowTest, KeypadButtonsWriteTheirKeyAfterTheirCheck)
{
    // Valid values to begin with, so that a refused entry has something to leave unchanged.
    setKey(QStringLiteral("RefershTime"), QStringLiteral("10"));
    setKey(QStringLiteral("BellCount"), QStringLiteral("3"));
    setKey(QStringLiteral("DataSource"), QStringLiteral("db-host"));
    struct Case {
        const char* button;
        const char* iniKey;
        QString typed;
        QString stored;   // the key afterwards
        QString message;  // on the status line; "" when written
    };
    // The rows run in order on one file, so each builds on the one before. BellCount takes 30,
    // then 31 is refused and the key must still read 30; RefershTime refuses 4 at its lower limit,
    // takes 5, and stores 05 as typed, not as a number.
    const Case cases[] = {
        {"cmdRefershTime", "RefershTime", QStringLiteral("4"), QStringLiteral("10"),
         QStringLiteral("畫面更新時間不可以小於5秒")},
        {"cmdRefershTime", "RefershTime", QStringLiteral("5"), QStringLiteral("5"), QString()},
        {"cmdRefershTime", "RefershTime", QStringLiteral("05"), QStringLiteral("05"), QString()},
        {"cmdBellCount", "BellCount", QStringLiteral("30"), QStringLiteral("30"), QString()},
        {"cmdBellCount", "BellCount", QStringLiteral("31"), QStringLiteral("30"), QStringLiteral("響鈴次數不可以大於30")},
        {"cmdAlertTime", "AlertTime", QStringLiteral("0"), QStringLiteral("0"), QString()},
        {"cmdAlertTime", "AlertTime", QStringLiteral("999"), QStringLiteral("999"), QString()},
        {"cmdServerName", "DataSource", QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.5"), QString()},
        {"cmdCatalog", "Catalog", QStringLiteral("STORE"), QStringLiteral("STORE"), QString()},
        {"cmdUserID", "UserID", QStringLiteral("kitchen"), QStringLiteral("kitchen"), QString()},
    };
    openWindow([&](fmSetting& window) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            // Emptied each time, or the message of an earlier refusal would still stand when a
            // later row expects none.
            window.elaMsg->setCaption(QString());
            PadSeen seen;
            // The pad opens during the press below, so its handler has to be waiting already.
            typeOnNextPad(c.typed, &seen);
            auto* button = control<QPushButton>(&window, QString::fromLatin1(c.button));
            press(button);
            EXPECT_EQ(seen.title, QStringLiteral("請輸入") + button->text());
            EXPECT_EQ(key(QString::fromLatin1(c.iniKey)), c.stored);
            EXPECT_EQ(status(window), c.message);
            if (QLatin1String(c.button) == QLatin1String("cmdServerName")) {
                EXPECT_EQ(seen.startText, QStringLiteral("db-host")) << "starts with the current server";
            }
            // The test sets no Catalog key, so this start text is the value the window supplies by
            // itself.
            if (QLatin1String(c.button) == QLatin1String("cmdCatalog")) {
                EXPECT_EQ(seen.startText, QStringLiteral("ZAN"));
            }
        }
        // The text box follows the last accepted entry, leading zero included.
        EXPECT_EQ(window.txtRefershTime->text(), QStringLiteral("05"));
        // A left keypad changes nothing.
        leaveNextPad();
        press(window.cmdAlertTime);
        EXPECT_EQ(key(QStringLiteral("AlertTime")), QStringLiteral("999"));

        // The store number: its caption alone as title; an empty entry writes nothing.
        PadSeen seen;
        typeOnNextPad(QStringLiteral("S002"), &seen);
        press(window.cmdStoreNo);
        EXPECT_EQ(seen.title, QStringLiteral("店代號"));
        // Confirmed with nothing typed, unlike leaveNextPad; S002 has to survive this as well.
        typeOnNextPad(QString());
        press(window.cmdStoreNo);
        EXPECT_EQ(key(QStringLiteral("StoreNo")), QStringLiteral("S002"));
        EXPECT_EQ(window.txtStoreNo->text(), QStringLiteral("S002"));
    });
}

TEST_F(SettingWindowTest, PasswordsAreTypedMaskedNeverShownAndTheProgramsCannotBeEmptied)
{
    // A stored password is needed for the box to show its stars; with an empty one it stays empty,
    // as checked further down.
    setKey(QStringLiteral("Password"), QStringLiteral("old-db-secret"));
    openWindow([&](fmSetting& window) {
        EXPECT_EQ(window.txtPassword->text(), QStringLiteral("********"));
        PadSeen seen;
        typeOnNextPad(QStringLiteral("4321"), &seen);
        press(window.cmdAdminPWD);
        EXPECT_EQ(seen.title, QStringLiteral("請輸入管理密碼"));
        EXPECT_TRUE(seen.masked) << "typed as stars";
        EXPECT_EQ(seen.startText, QString());
        EXPECT_EQ(key(QStringLiteral("AdminPWD")), QStringLiteral("4321"));
        EXPECT_EQ(ZAN::bmMain::AdminPWD, QStringLiteral("4321")) << "the current password at once";

        struct Refusal {
            QPushButton* button;
            QString message;
        };
        // Three blanks stand for an empty entry, so a check for zero length alone would let them
        // through.
        for (const Refusal& r : {Refusal{window.cmdAdminPWD, QStringLiteral("管理密碼不可以空白")},
                                 Refusal{window.cmdDayEndPWD, QStringLiteral("作業密碼不可以空白")}}) {
            typeOnNextPad(QStringLiteral("   "));
            press(r.button);
            EXPECT_EQ(status(window), r.message);
        }
        EXPECT_EQ(key(QStringLiteral("AdminPWD")), QStringLiteral("4321"));
        // The key was never written, so it reads empty while the password in memory keeps its
        // start value.
        EXPECT_EQ(key(QStringLiteral("DayEndPWD")), QString());
        EXPECT_EQ(ZAN::bmMain::AdminPWD, QStringLiteral("4321"));
        EXPECT_EQ(ZAN::bmMain::DayEndPWD, QStringLiteral("7305"));

        typeOnNextPad(QStringLiteral("88"));
        press(window.cmdDayEndPWD);
        EXPECT_EQ(ZAN::bmMain::DayEndPWD, QStringLiteral("88"));
        // The database's password may be empty (an embedded store has none).
        typeOnNextPad(QString(), &seen);
        press(window.cmdPassword);
        EXPECT_TRUE(seen.masked);
        EXPECT_EQ(key(QStringLiteral("Password")), QString());
        EXPECT_EQ(window.txtPassword->text(), QString());
        typeOnNextPad(QStringLiteral("new-db-secret"));
        press(window.cmdPassword);
        EXPECT_EQ(key(QStringLiteral("Password")), QStringLiteral("new-db-secret"));

        // Gathered while the window is still open and after every entry, so the text boxes,
        // captions and status line have had their chance to give a password away.
        const QString shown = ZAN::bmMain::ShownTexts().join(u'\n');
        for (const char* secret : {"4321", "88", "new-db-secret"})
            EXPECT_FALSE(shown.contains(QLatin1String(secret))) << secret;
        saveScreenshot(&window, QStringLiteral("ZAN_fmSetting_passwords"));
    });
}

TEST_F(SettingWindowTest, PickListsAndFoldersWriteWhatWasPickedAndACancelChangesNothing)
{
    // The order matters: the pick list numbers the printers from 0 in this order, below its
    // heading row.
    platform::Printers::setTestPrinters({QStringLiteral("Kitchen80"), QStringLiteral("Bar58")});
    setKey(QStringLiteral("KPFileDir2"), path(QStringLiteral("POS2")));
    setKey(QStringLiteral("OFPrinter"), QStringLiteral("Kitchen80"));
    // The folder dialog can only choose a folder that exists.
    QDir(folder.path()).mkpath(QStringLiteral("terminal1"));
    // Row numbers count the heading as row 0; a negative row presses cancel instead. The rows are
    // copied out before the touch because the pick closes the window.
    auto pickRow = [this](int row, QStringList* rows = nullptr) {
        windowActions.push_back([row, rows](QWidget* window) {
            auto* grid = control<platform::FlexGrid>(window, QStringLiteral("fgCode"));
            if (rows)
                for (int r = 0; r < grid->Rows(); ++r)
                    rows->append(grid->TextMatrix(r, 0) + u'|' + grid->TextMatrix(r, 1));
            if (row < 0)
                press(window, QStringLiteral("cmdCancel"));
            else
                touchCell(grid, row, 1);
        });
    };
    // An empty path stands for a cancelled dialog.
    auto folderDialog = [this](const QString& chosen) {
        windowActions.push_back([chosen](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            if (chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            // This only marks the folder; the dialog stays open until its accept button is
            // clicked. The button is found by role, so its caption does not matter, but the dialog
            // must be Qt's own, as a native one has no button box to search.
            dialog->selectFile(chosen);
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                if (dialog->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->click();
        });
    };
    openWindow([&](fmSetting& window) {
        QStringList posRows;
        // Row 2 is POS2, since POS1 to POS4 fill rows 1 to 4 and row 5 clears the list.
        pickRow(2, &posRows);
        press(window.cmdPOSID);
        EXPECT_EQ(posRows, (QStringList{QStringLiteral("|機號POSID"), QStringLiteral("1|POS1"), QStringLiteral("2|POS2"),
                                        QStringLiteral("3|POS3"), QStringLiteral("4|POS4"), QStringLiteral("清除|")}));
        // Each pick is added after a comma, so the same row twice gives POS2,POS2.
        pickRow(2);
        press(window.cmdPOSID);
        EXPECT_EQ(key(QStringLiteral("POSList")), QStringLiteral("POS2,POS2")) << "no check against the list";
        pickRow(-1);
        press(window.cmdPOSID);
        EXPECT_EQ(key(QStringLiteral("POSList")), QStringLiteral("POS2,POS2"));
        pickRow(5);
        press(window.cmdPOSID);
        EXPECT_EQ(key(QStringLiteral("POSList")), QString());

        window.tabPage->setCurrTab(1);
        QStringList printerRows;
        // Cancelling while collecting the rows serves two checks: the list's content, and that the
        // stored printer stays.
        pickRow(-1, &printerRows);
        press(window.cmdListPrinter);
        EXPECT_EQ(printerRows, (QStringList{QStringLiteral("|印表機名稱"), QStringLiteral("0|Kitchen80"),
                                            QStringLiteral("1|Bar58"), QStringLiteral("清除|")}));
        EXPECT_EQ(key(QStringLiteral("OFPrinter")), QStringLiteral("Kitchen80"));
        // Row 2 is the second printer, Bar58. Unlike the POS list, the pick replaces the stored
        // name.
        pickRow(2);
        press(window.cmdListPrinter);
        EXPECT_EQ(key(QStringLiteral("OFPrinter")), QStringLiteral("Bar58"));
        pickRow(3);
        press(window.cmdListPrinter);
        EXPECT_EQ(key(QStringLiteral("OFPrinter")), QString());

        folderDialog(path(QStringLiteral("terminal1")));
        // The button array counts from 0 but the keys from 1, so button 0 writes KPFileDir1 and
        // button 1 writes KPFileDir2.
        press(window.cmdKPFileDir[0]);
        // Read under Param where key() uses PARAM: both spellings have to reach the same section.
        EXPECT_EQ(basBase::ReadINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("Param"),
                                   QStringLiteral("KPFileDir1")),
                  path(QStringLiteral("terminal1")));
        folderDialog(QString());
        press(window.cmdKPFileDir[1]);
        EXPECT_EQ(key(QStringLiteral("KPFileDir2")), path(QStringLiteral("POS2"))) << "a cancel keeps the folder";
        EXPECT_EQ(window.txtKPFileDir[1]->text(), path(QStringLiteral("POS2")));
        saveScreenshot(&window, QStringLiteral("ZAN_fmSetting_POS_folders"));
        window.tabPage->setCurrTab(0);  // "離開" stands on the first page
    });
    // A second heading spelled Param would raise the count of opening brackets to 2.
    EXPECT_EQ(readText(QStringLiteral("ZAN.INI")).count(QStringLiteral("[")), 1) << "one section, whatever its case";
}

TEST_F(SettingWindowTest, CheckBoxesShowTheirFlagsAndWriteOnlyWhenTouched)
{
    // Lower case on purpose: the box must come up checked, and the stored letter must still be y
    // afterwards, which shows that loading did not write it back.
    setKey(QStringLiteral("BkgBlue"), QStringLiteral("y"));
    setKey(QStringLiteral("MarkOnly"), QStringLiteral("N"));
    openWindow([&](fmSetting& window) {
        EXPECT_TRUE(window.chkBkgBlue->isChecked()) << "compared in upper case";
        EXPECT_FALSE(window.chkMarkOnly->isChecked());
        EXPECT_FALSE(window.chkZAN_PF->isChecked());
        EXPECT_EQ(key(QStringLiteral("BkgBlue")), QStringLiteral("y")) << "filling the window writes nothing";
        EXPECT_EQ(key(QStringLiteral("ZAN_PF")), QString());
        struct Case {
            QCheckBox* box;
            const char* iniKey;
            const char* written;
        };
        // One press flips each box from the state it was loaded with: BkgBlue goes from y to N,
        // while the others start unchecked, by N or by a missing key, and go to Y.
        for (const Case& c : {Case{window.chkMarkOnly, "MarkOnly", "Y"}, Case{window.chkNextNoRefresh, "NextNoRefresh", "Y"},
                              Case{window.chkBkgBlue, "BkgBlue", "N"}, Case{window.chkZAN_PF, "ZAN_PF", "Y"}}) {
            SCOPED_TRACE(c.iniKey);
            press(c.box);
            EXPECT_EQ(key(QString::fromLatin1(c.iniKey)), QString::fromLatin1(c.written));
        }
    });
}

TEST_F(SettingWindowTest, ARefusedTextKeepsTheFocusAndTheTouchedButtonDoesNotRun)
{
    setKey(QStringLiteral("RefershTime"), QStringLiteral("10"));
    openWindow([&](fmSetting& window) {
        struct Case {
            QLineEdit* box;
            QString typed;
            QString message;
        };
        // The refresh time has two checks, a lower limit and digits only; the alert time is tried
        // with a text that merely starts with a letter.
        const Case refused[] = {
            {window.txtRefershTime, QStringLiteral("3"), QStringLiteral("畫面更新時間不可以小於5秒")},
            {window.txtRefershTime, QStringLiteral("abc"), QStringLiteral("只能輸入數字..")},
            {window.txtAlertTime, QStringLiteral("x1"), QStringLiteral("只能輸入數字..")},
        };
        for (const Case& c : refused) {
            SCOPED_TRACE(c.typed.toStdString());
            window.elaMsg->setCaption(QString());
            c.box->setFocus();
            c.box->clear();
            typeText(&window, c.typed);
            // An opened keypad would raise this count, which is how a button that ran by mistake
            // is noticed.
            const qsizetype windowsBefore = shownWindows.size();
            press(window.cmdBellCount);
            EXPECT_EQ(shownWindows.size(), windowsBefore) << "the button did not run";
            EXPECT_EQ(status(window), c.message);
            EXPECT_EQ(window.focusWidget(), c.box);
            // The whole text is selected, so the next key typed replaces it.
            EXPECT_EQ(c.box->selectedText(), c.typed);
            typeKey(&window, Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(window.focusWidget(), c.box) << "Tab does not leave it either";
            press(window.chkBkgBlue);
            EXPECT_FALSE(window.chkBkgBlue->isChecked()) << "the check box did not take the touch";
        }
        EXPECT_EQ(key(QStringLiteral("RefershTime")), QStringLiteral("10")) << "typing never writes the file";

        // A number of 5 or more lets go; the button then runs.
        window.txtRefershTime->setFocus();
        window.txtRefershTime->clear();
        typeText(&window, QStringLiteral("12"));
        // The last refused case left x1 in this box; it is emptied so that only the refresh time
        // is being tested.
        window.txtAlertTime->clear();
        // The keypad is expected to open now, and leaving it keeps BellCount out of the result.
        leaveNextPad();
        const qsizetype windowsBefore = shownWindows.size();
        press(window.cmdBellCount);
        EXPECT_EQ(shownWindows.size(), windowsBefore + 1);
        // Even an accepted text stays in the window: 12 passed the check, yet the file still holds
        // 10.
        EXPECT_EQ(key(QStringLiteral("RefershTime")), QStringLiteral("10"));
        // "離開" writes nothing and always leaves, a refused text or not.
        window.txtRefershTime->setFocus();
        // 1 is below the limit of 5. openWindow presses the leave button next and then checks that
        // the window has gone.
        window.txtRefershTime->setText(QStringLiteral("1"));
    });
}

}  // namespace
}  // namespace testsupport
