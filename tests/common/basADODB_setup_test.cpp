// Connection set-up from the settings store and from the ini key GCNT: the
// password clause, the boxes and the program end after a failed connect, and
// no password in any box or log.
#include <Databases.h>
#include <ElasticPanel.h>
#include <FormActions.h>
#include <NetworkState.h>
#include <ProgramEnd.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixture for connection routines that report through globals (gCnn, gGCNT, gDBType, gAPID) and
// through windows. The tests put a connection text and password into the settings store or the ini
// file, call one routine, then check its result, the text it built, the boxes shown and the number
// of program ends. The globals outlive a test, so TearDown puts back those that would disturb the
// next one.
class SetupTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // With this handler set, a request to end the program only adds to the counter, so a test
        // can go on and check what the routine returned after a failed connect.
        platform::setEndProgramHandler([this](int) { ++programEnds; });
        basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
        // The store's own text names an SQLite database and has no password clause; the tests use
        // it where the connect has to succeed.
        storeText = basADODB::StoreConnectionText(QString(), QString(), QString(), QString());
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it must be gone before the fixture is destroyed.
        platform::setEndProgramHandler(nullptr);
        platform::NetworkState::setFixedAnswer(std::nullopt);
        // Drops the connection a test opened before the base class tears down, so the next test
        // doesn't start with it.
        basADODB::gCnn = platform::AdoConnection();
        basBase::gIniFile.clear();
        basBase::gDateQuote = QStringLiteral("'");
        ProgramFolderTest::TearDown();
    }
    // Saves what InitGCNT looks up under an application id: the connection text as plain text and
    // the password encrypted with the scrambler key. The password must be stored encrypted,
    // because InitGCNT puts the decrypted one into the text.
    void storeForApplication(const QString& id, const QString& text, const QString& password)
    {
        platform::SettingsStore::save(QStringLiteral("NR_VOX"), QStringLiteral("ADOCntStr"), id, text);
        platform::SettingsStore::save(QStringLiteral("NR_VOX"), QStringLiteral("DBPWD"), id,
                                      basBase::Encrypt(password, basBase::ScramblerKey()));
    }
    // Answers the password box with `answer` (or Cancel when empty), noting
    // what it offered.
    void answerPassword(const QString& answer)
    {
        // The action runs later, when the window is shown, so the answer is captured by value; the
        // parameter is gone by then.
        windowActions.push_back([this, answer](QWidget* window) {
            auto* dialog = qobject_cast<QInputDialog*>(window);
            // Inside the lambda a failed ASSERT ends only this action, not the test.
            ASSERT_NE(dialog, nullptr);
            offeredPrompt = dialog->labelText();
            // The offered value has to be read before setTextValue replaces it with the answer.
            offeredAnswer = dialog->textValue();
            passwordMasked = dialog->textEchoMode() == QLineEdit::Password;
            // An empty answer stands for Cancel, so this helper can't confirm the box with an
            // empty password.
            if (answer.isEmpty()) {
                dialog->reject();
            } else {
                dialog->setTextValue(answer);
                dialog->accept();
            }
        });
    }

    int programEnds = 0;
    QString storeText, offeredPrompt, offeredAnswer;
    bool passwordMasked = false;
};

TEST_F(SetupTest, InitGCNTConnectsWithTheStoredTextAndPassword)
{
    storeForApplication(QStringLiteral("ZANAP"), storeText, QStringLiteral("s3cret"));
    // InitGCNT without arguments takes the application id from this APID setting, and that id then
    // selects the text and password saved above.
    platform::SettingsStore::save(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("APID"), QStringLiteral("ZANAP"));
    ASSERT_TRUE(basADODB::InitGCNT());
    EXPECT_EQ(basADODB::gAPID, QStringLiteral("ZANAP"));
    // The stored text has no password clause, so the decrypted password is appended as
    // ";Password=s3cret;".
    EXPECT_EQ(basADODB::gGCNT, storeText + QStringLiteral(";Password=s3cret;"));
    EXPECT_EQ(basADODB::gDBType, QStringLiteral("SQLITE"));
    EXPECT_TRUE(basADODB::gCnn.isOpen());
    EXPECT_EQ(programEnds, 0);
}

TEST_F(SetupTest, InitGCNTPasswordClauses)
{
    // One case for each way of building the clause: a text that already has one, even in lower
    // case, stays as it is; a Jet text gets "Jet OLEDB:Database Password"; an SQL Server text gets
    // plain "Password".
    struct Case {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;password=x"), QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;password=x")},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=pw;")},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc"), QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Password=pw;")},
    };
    // Fixing the network as present makes a failed connect end in the plain message box and not in
    // the network box, whatever the state of the test machine.
    platform::NetworkState::setFixedAnswer(true);
    for (const Case& c : cases) {
        storeForApplication(QStringLiteral("A"), c.text, QStringLiteral("pw"));
        shownMessages.clear();
        EXPECT_FALSE(basADODB::InitGCNT(QStringLiteral("A"), 5));
        // The text is kept in gGCNT even though the connect failed, which lets the clause be
        // checked without a server.
        EXPECT_EQ(basADODB::gGCNT, c.expected);
        ASSERT_EQ(shownMessages.size(), 1);
        EXPECT_TRUE(shownMessages[0].startsWith(QStringLiteral("連線失敗!\r\n")));
        // Both clause forms end in "=pw" for this password, so one search covers them.
        EXPECT_FALSE(shownMessages[0].contains(QStringLiteral("=pw")));  // masked
    }
    // One program end for each of the three failed cases.
    EXPECT_EQ(programEnds, 3);
    EXPECT_FALSE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("=pw")));
}

TEST_F(SetupTest, InitGCNTEndsTheProgramWithoutATextOrANetwork)
{
    // Nothing is stored under this id, so there is no text to connect with.
    EXPECT_FALSE(basADODB::InitGCNT(QStringLiteral("NONE")));
    EXPECT_EQ(shownMessages.value(0), QStringLiteral("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"));
    EXPECT_EQ(programEnds, 1);

    // Without a network the confirm box tells why: no caption, only its OK button.
    storeForApplication(QStringLiteral("B"), QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc"), QStringLiteral("pw"));
    platform::NetworkState::setFixedAnswer(false);
    QString boxText, boxCaption, okCaption;
    // Starts as true so that the check below fails if the box never opens and the action never
    // runs.
    bool cancelShown = true;
    windowActions.push_back([&](QWidget* window) {
        boxText = testsupport::control<platform::ElasticPanel>(window, QStringLiteral("elaMsg"))->Caption();
        boxCaption = window->windowTitle();
        okCaption = testsupport::control<QPushButton>(window, QStringLiteral("cmdOK"))->text();
        cancelShown = testsupport::control(window, QStringLiteral("cmdCancel"))->isVisible();
        // The press comes last: it closes the box, and the captions must be read while the box is
        // still there.
        testsupport::press(window, QStringLiteral("cmdOK"));
    });
    EXPECT_FALSE(basADODB::InitGCNT(QStringLiteral("B")));
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("frmSure")});
    EXPECT_EQ(boxText, QStringLiteral("連線失敗!\r\n[原因]網路已斷線, 請檢查集線器/路由器!!"));
    EXPECT_EQ(boxCaption, QString());
    EXPECT_EQ(okCaption, QStringLiteral("確定"));
    EXPECT_FALSE(cancelShown);
    // The one message is still the one from the missing text above.
    EXPECT_EQ(shownMessages.size(), 1) << "no message box besides the confirm box";
    // One end for the missing text and one for the missing network.
    EXPECT_EQ(programEnds, 2);
}

TEST_F(SetupTest, InitINIgCNTAsksForAnSqlServerPasswordAndShowsTheIniPath)
{
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"),
                      QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM"));
    answerPassword(QString());  // Cancel
    EXPECT_FALSE(basADODB::InitINIgCNT());
    // The ini file has no DBPwdDefault key yet, so this is the library's built-in offer.
    EXPECT_EQ(offeredAnswer, QStringLiteral("qqqq"));
    EXPECT_TRUE(passwordMasked) << "what is typed shows as dots";
    // Cancel doesn't stop the connect: it goes on with an empty clause, and the message masks even
    // that empty password.
    EXPECT_EQ(basADODB::gGCNT, QStringLiteral("Provider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;Password=;"));
    EXPECT_EQ(shownMessages.value(0), QStringLiteral("連線失敗!\r\nProvider=SQLOLEDB.1;Data Source=pc;Initial Catalog=QM;Password=****;\r\n請檢查GCNT設定:") +
                                          path(QStringLiteral("ZAN.INI")));

    // The offered answer is a setting now; the typed password never reaches a log.
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("DBPwdDefault"), QStringLiteral("abcd"));
    answerPassword(QStringLiteral("typed"));
    EXPECT_FALSE(basADODB::InitINIgCNT_S());
    EXPECT_EQ(offeredAnswer, QStringLiteral("abcd"));
    // This variant fails without a box, so the count stays at the one message from InitINIgCNT;
    // the failure text goes to a log.
    EXPECT_EQ(shownMessages.size(), 1);
    QString log = readText(QStringLiteral("ZAN.LOG")) + readText(QStringLiteral("ZAN.ERR"));
    // Finding the failure text first proves that something was logged, so the next check isn't met
    // by an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("請檢查GCNT設定:")));
    EXPECT_FALSE(log.contains(QStringLiteral("typed")));
}

TEST_F(SetupTest, IniVariantsConnectToTheStore)
{
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"), storeText);
    ASSERT_TRUE(basADODB::InitINIgCNT());
    EXPECT_EQ(basADODB::gDBType, QStringLiteral("SQLITE"));
    EXPECT_TRUE(shownWindows.isEmpty());  // not an SQL Server text: no password box

    answerPassword(QStringLiteral("x"));  // no password clause: SetINIGCNT always asks
    ASSERT_TRUE(basADODB::SetINIGCNT());
    // InitINIgCNT showed no window, so this one is the password box of SetINIGCNT.
    EXPECT_EQ(shownWindows.size(), 1);

    // This text has its own Pwd clause, so no answer is queued for a password box.
    basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"),
                      QStringLiteral("Provider=MSDASQL;Driver={Oracle};Pwd=1"));
    EXPECT_FALSE(basADODB::SetINIGCNT());
    // SetINIGCNT reports a failed connect by its result alone.
    EXPECT_TRUE(shownMessages.isEmpty());
}

}  // namespace
