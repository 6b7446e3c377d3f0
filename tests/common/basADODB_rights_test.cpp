// Users and rights on a menu and rights database of either engine: the
// one-shot login hand-over, the run right and the action rights with the
// buttons they hide, the all-rights ids from the settings store, menu
// entries, a password change, and rights that cannot be read.
#include "MessageTexts.h"

#include <AdoRecordset.h>
#include <Databases.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using platform::SettingsStore::read;
using platform::SettingsStore::save;

// Puts the menu tables NR_User and NR_Right into the test store itself. Routines that use gCnn and
// routines that connect by a handed-over connection text therefore read the same rows.
class RightsTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // After a skip or failure in the base SetUp there may be no open store to create the
        // tables in.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString stamp = isPostgreSQL() ? QStringLiteral("timestamp") : QStringLiteral("DATETIME");
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE NR_User (UserID varchar(20), UserPwd varchar(100), PwdUpdDate ") +
                               stamp + QStringLiteral(", UserName varchar(40))"));
        basADODB::gCnn.execute(QStringLiteral(
            "CREATE TABLE NR_Right (GrpID varchar(20), APID varchar(20), ProgID varchar(20), RFlag varchar(1), "
            "AFlag varchar(1), DFlag varchar(1), UFlag varchar(1), QFlag varchar(1), PFlag varchar(1))"));
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO NR_User (UserID, UserPwd, UserName) VALUES ('U01', '2F0030003C00', '王小明')"));
        // FMKC03 covers the flag variants under application ZAN: an empty run flag, a lower-case y
        // for A, N for D and Q, Y for U and P. FMKC04 differs in its run flag, an exact N.
        addRight(QStringLiteral("KITCHEN"), QStringLiteral("ZAN"), QStringLiteral("FMKC03"), {"", "y", "N", "Y", "N", "Y"});
        addRight(QStringLiteral("KITCHEN"), QStringLiteral("ZAN"), QStringLiteral("FMKC04"), {"N", "Y", "Y", "Y", "Y", "Y"});
        // The two POS programs have an empty application id and a lower-case q as their Q flag.
        // They differ only in the run flag, N against y.
        addRight(QStringLiteral("KITCHEN"), QString(), QStringLiteral("POS01"), {"N", "Y", "Y", "Y", "q", "Y"});
        addRight(QStringLiteral("KITCHEN"), QString(), QStringLiteral("POS02"), {"y", "Y", "Y", "Y", "q", "Y"});
        // SetRight looks only at rights of this application id, so it finds the FMKC rows but not
        // the POS rows.
        basADODB::gAPID = QStringLiteral("ZAN");
    }

    // The settings store lies outside the test database. If the two ids stayed there, a later test
    // would meet ADMIN or CHEF in place of the built-in ids. The globals would carry over in the
    // same way.
    void TearDown() override
    {
        for (const char* key : {"AllRightsID", "AllRightsGroupID"})
            platform::SettingsStore::remove(QStringLiteral("NR_VOX"), QStringLiteral("Rights"), QLatin1String(key));
        basBase::gGrpID.clear();
        basBase::gUserID.clear();
        basBase::gMenuCnStr.clear();
        basBase::gMsg.clear();
        basADODB::gAPID.clear();
        StoreDatabaseTest::TearDown();
    }

    // Flags R, A, D, U, Q, P.
    void addRight(const QString& group, const QString& application, const QString& program,
                  const std::array<const char*, 6>& flags)
    {
        // The INSERT names no columns, so the values must follow the CREATE TABLE order: the three
        // ids, then R, A, D, U, Q, P.
        QVariantList values{group, application, program};
        for (const char* flag : flags)
            values << QString::fromLatin1(flag);
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO NR_Right VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"), values);
    }

    // What the menu program writes before it starts this program.
    void handOver(const QString& group, const QString& user, const QString& connectionText)
    {
        // SetRight picks up these three settings and clears them, so a test must write them again
        // before each further call that is meant to get past the login.
        save(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("NRMENUCNTSTR"), connectionText);
        save(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("GrpID"), group);
        save(QStringLiteral("SYS"), QStringLiteral("NR"), QStringLiteral("UserID"), user);
    }

    // An empty answer means that nothing is left to take over.
    QString handedOver(const char* key) const { return read(QStringLiteral("SYS"), QStringLiteral("NR"), QLatin1String(key)); }
};

// Follows a full successful start: the login is taken from the settings, the user and right rows
// are read, the globals are filled and the buttons of the form are set.
TEST_P(RightsTest, SetRightTakesOverTheLoginOnceAndHidesTheButtonsOfActionsNotAllowed)
{
    handOver(QStringLiteral("KITCHEN"), QStringLiteral("U01"), database.connectionText);
    QWidget form;
    // SetRight finds the buttons by object name. cmdPrint is left out on purpose, to show that a
    // form need not have all of them.
    for (const char* name : {"cmdAddnew", "cmdQuery", "cmdBrowse", "cmdUpdate", "cmdDelete"})
        (new QPushButton(&form))->setObjectName(QLatin1String(name));
    QString message = QStringLiteral("old");
    // The program is asked for as fmKC03 while the row says FMKC03: the name matches in any case
    // on both engines.
    ASSERT_TRUE(basADODB::SetRight(QStringLiteral("fmKC03"), message, &form)) << "an empty run flag lets the program run";
    EXPECT_EQ(message, QString());
    EXPECT_EQ(basBase::gGrpID, QStringLiteral("KITCHEN"));
    EXPECT_EQ(basBase::gUserID, QStringLiteral("U01"));
    EXPECT_EQ(basADODB::gUserPwd, QStringLiteral("2F0030003C00"));
    // The flags are kept as they are stored, so this one stays a lower-case y. That is why the
    // Addnew button ends up hidden below.
    EXPECT_EQ(basADODB::gAFlag, QStringLiteral("y"));
    EXPECT_EQ(basADODB::gDFlag, QStringLiteral("N"));
    EXPECT_EQ(basADODB::gUFlag, QStringLiteral("Y"));
    EXPECT_EQ(basADODB::gPFlag, QStringLiteral("Y"));
    // isHidden tells whether the button itself was hidden. isVisible would be false for every
    // button here, since the form is never shown.
    auto hidden = [&](const char* name) { return form.findChild<QWidget*>(QLatin1String(name))->isHidden(); };
    EXPECT_TRUE(hidden("cmdAddnew")) << "only an exact Y allows";
    // The single Q flag, N in this row, governs both the Query and the Browse button.
    EXPECT_TRUE(hidden("cmdQuery"));
    EXPECT_TRUE(hidden("cmdBrowse"));
    EXPECT_FALSE(hidden("cmdUpdate"));
    EXPECT_TRUE(hidden("cmdDelete"));
    EXPECT_TRUE(shownMessages.isEmpty()) << "a missing cmdPrint is passed over";
    for (const char* key : {"NRMENUCNTSTR", "GrpID", "UserID"})
        EXPECT_EQ(handedOver(key), QString()) << "the hand-over serves one start: " << key;

    EXPECT_FALSE(basADODB::SetRight(QStringLiteral("FMKC03"), message)) << "a second start finds no hand-over";
}

TEST_P(RightsTest, SetRightRefusesAnUnknownUserAMissingRightAndAnExactN)
{
    // Only one id gets a text. The other two messages are expected as bare ids, because an id
    // without a text is answered by itself.
    ASSERT_TRUE(testsupport::openMessageTexts(folder.path(), {{QStringLiteral("ErrorNoRunRight"), QStringLiteral("無執行權限")}}));
    const struct {
        const char *user, *program, *message;
    } cases[] = {
        {"NOBODY", "FMKC03", "ErrorNoUserRec"},
        {"U01", "POS01", "ErrorNoRightRec"},  // a row of another application id
        {"U01", "fmkc04", "無執行權限"},
    };
    for (const auto& c : cases) {
        // Written anew in each round, because SetRight uses the hand-over up even when it then
        // refuses.
        handOver(QStringLiteral("KITCHEN"), QString::fromLatin1(c.user), database.connectionText);
        QString message;
        EXPECT_FALSE(basADODB::SetRight(QString::fromLatin1(c.program), message)) << c.program;
        // The expected message is decoded as UTF-8 since one of them is Chinese; the ids in the
        // other fields are plain ASCII.
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST_P(RightsTest, SetRightWithoutAHandOverTellsTheMenuDatabaseCannotBeReached)
{
    // Opens a message database without texts. With none open, NRMSG would answer an empty text
    // instead of the id expected in the box.
    ASSERT_TRUE(testsupport::openMessageTexts(folder.path(), {}));
    QString message;
    EXPECT_FALSE(basADODB::SetRight(QStringLiteral("FMKC03"), message));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages[0], QStringLiteral("Connect_NRMENU_Fail\r\n"));

    // A complete connection text to a port where no database answers. It carries a password, so
    // the connection error has something to leak.
    handOver(QStringLiteral("KITCHEN"), QStringLiteral("U01"),
             QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=menu;Uid=sa;Pwd=s3cret;"));
    EXPECT_FALSE(basADODB::SetRight(QStringLiteral("FMKC03"), message));
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[1].startsWith(QStringLiteral("Connect_NRMENU_Fail\r\n")));
    EXPECT_FALSE(shownMessages[1].contains(QStringLiteral("s3cret"))) << "the password is masked";
    // The error text is also kept in gMsg, so the password must be missing there as well as in the
    // box.
    EXPECT_FALSE(basBase::gMsg.contains(QStringLiteral("s3cret")));
}

TEST_P(RightsTest, ChkRightAllowsAnyCaseOfYAndTheAllRightsLogin)
{
    basBase::gGrpID = QStringLiteral("KITCHEN");
    EXPECT_TRUE(basADODB::ChkRight(QStringLiteral("KITCHEN"), QStringLiteral("POS02"))) << "y upper-cased";
    EXPECT_FALSE(basADODB::ChkRight(QStringLiteral("KITCHEN"), QStringLiteral("POS01")));
    // The same empty run flag lets SetRight start the program. ChkRight demands a Y, so the two
    // routines answer differently for one row.
    EXPECT_FALSE(basADODB::ChkRight(QStringLiteral("KITCHEN"), QStringLiteral("FMKC03"))) << "empty is no Y here";
    EXPECT_FALSE(basADODB::ChkRight(QStringLiteral("KITCHEN"), QStringLiteral("NONE")));

    // The group passed in has no right row at all: it is the logged-in id in the globals that
    // grants everything.
    basBase::gGrpID = basBase::gUserID = QStringLiteral("NRVOX");
    EXPECT_TRUE(basADODB::ChkRight(QStringLiteral("ANY"), QStringLiteral("NONE"))) << "the built-in all-rights id";
    // The setting takes the place of the built-in id instead of adding to it, so NRVOX loses its
    // rights as soon as ADMIN is saved.
    save(QStringLiteral("NR_VOX"), QStringLiteral("Rights"), QStringLiteral("AllRightsID"), QStringLiteral("ADMIN"));
    EXPECT_FALSE(basADODB::ChkRight(QStringLiteral("ANY"), QStringLiteral("NONE"))) << "the setting replaces it";
    basBase::gGrpID = basBase::gUserID = QStringLiteral("ADMIN");
    EXPECT_TRUE(basADODB::ChkRight(QStringLiteral("ANY"), QStringLiteral("NONE")));
}

TEST_P(RightsTest, ChkRightADUQPAnswersTheFlagOfTheLetter)
{
    // ChkRightADUQP reads through this connection text, which is why the last check can break it
    // while gCnn stays open.
    basBase::gMenuCnStr = database.connectionText;
    basBase::gGrpID = QStringLiteral("KITCHEN");
    const struct {
        const char *program, *letter, *answer;
    } cases[] = {{"POS01", "q", "Q"}, {"FMKC03", "a", "Y"}, {"FMKC03", "D", "N"}, {"FMKC03", "X", ""}, {"NONE", "A", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(basADODB::ChkRightADUQP(QStringLiteral("KITCHEN"), QString::fromLatin1(c.program), QString::fromLatin1(c.letter)),
                  QString::fromLatin1(c.answer))
            << c.program << " " << c.letter;

    // Either built-in group gets Y without any right row. Only the group is set here; the user id
    // stays empty.
    for (const char* group : {"NRVOX", "KELPO"}) {
        basBase::gGrpID = QString::fromLatin1(group);
        EXPECT_EQ(basADODB::ChkRightADUQP(QStringLiteral("KITCHEN"), QStringLiteral("NONE"), QStringLiteral("P")), QStringLiteral("Y"));
    }
    // The group is still KELPO from the loop. Once the setting names CHEF, the built-in group gets
    // nothing. This is a different key from the one ChkRight uses.
    save(QStringLiteral("NR_VOX"), QStringLiteral("Rights"), QStringLiteral("AllRightsGroupID"), QStringLiteral("CHEF"));
    EXPECT_EQ(basADODB::ChkRightADUQP(QStringLiteral("KITCHEN"), QStringLiteral("NONE"), QStringLiteral("P")), QString());

    basBase::gGrpID = QStringLiteral("KITCHEN");
    basBase::gMenuCnStr = QStringLiteral("Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;");
    // The U flag of FMKC03 is Y in the reachable database, so the empty answer can only come from
    // the failed connection.
    EXPECT_EQ(basADODB::ChkRightADUQP(QStringLiteral("KITCHEN"), QStringLiteral("FMKC03"), QStringLiteral("U")), QString())
        << "a menu database that cannot be reached gives no right";
}

TEST_P(RightsTest, EnableMenuDisablesTheEntriesOfProgramsTheGroupMayNotRun)
{
    basBase::gGrpID = QStringLiteral("KITCHEN");
    QWidget form;
    auto* bar = new QMenuBar(&form);
    QMenu* menu = bar->addMenu(QStringLiteral("系統"));
    menu->setObjectName(QStringLiteral("menuSystem"));
    // The data of an action holds the program it starts; the object name decides whether the entry
    // is tested at all.
    auto entry = [&](const QString& name, const QString& tag) {
        QAction* action = menu->addAction(name);
        action->setObjectName(name);
        action->setData(tag);
        return action;
    };
    // A full path with an upper-case extension has to lead to the right row of POS01, so folder
    // and extension do not count. The next entry does the same with a bare name and a lower-case
    // extension.
    QAction* pos1 = entry(QStringLiteral("mnuPOS01"), QStringLiteral("C:\\AP\\POS01.EXE"));
    QAction* pos2 = entry(QStringLiteral("mnuPOS02"), QStringLiteral("POS02.exe"));
    // Carries the tag of a program the group may not run, so only its name can keep it enabled.
    QAction* file = entry(QStringLiteral("menuFile"), QStringLiteral("POS01"));
    // The group may run POS02, but the entry was switched off beforehand. EnableMenu only takes
    // entries away, so it has to stay off.
    QAction* off = entry(QStringLiteral("mnuOff"), QStringLiteral("POS02"));
    off->setEnabled(false);
    basADODB::EnableMenu(&form);
    EXPECT_FALSE(pos1->isEnabled());
    EXPECT_TRUE(pos2->isEnabled());
    EXPECT_TRUE(file->isEnabled()) << "entries named menu... are not tested";
    EXPECT_FALSE(off->isEnabled()) << "nothing is enabled";
}

TEST_P(RightsTest, UpdUserPwdStoresTheScrambledPasswordWithTheTimeOfTheChange)
{
    // The user id is trimmed: with its blanks it would match no row, and the SELECT below would
    // find the old password.
    ASSERT_TRUE(basADODB::UpdUserPwd(QStringLiteral("abc"), QStringLiteral(" U01 ")));
    platform::AdoRecordset user = basADODB::gCnn.execute(QStringLiteral("SELECT UserPwd, PwdUpdDate FROM NR_User WHERE UserID = 'U01'"));
    EXPECT_EQ(user.value(0).toString(), basBase::EncodePwd(QStringLiteral("abc")));
    EXPECT_FALSE(user.value(1).isNull());
    // No row has this user id, yet the answer is True. A caller must not take it as proof that a
    // password was changed.
    EXPECT_TRUE(basADODB::UpdUserPwd(QStringLiteral("x"), QStringLiteral("NOBODY"))) << "True when the statement ran";

    basADODB::gCnn.execute(QStringLiteral("DROP TABLE NR_User"));
    EXPECT_FALSE(basADODB::UpdUserPwd(QStringLiteral("abc"), QStringLiteral("U01")));
    ASSERT_EQ(shownMessages.size(), 1);
    // The box shows the statement with its ? mark, so the bound password does not appear in it.
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("UpdUserPwd\r\nSQL: UPDATE NR_User SET UserPwd = ?")));
    EXPECT_FALSE(shownMessages[0].contains(basBase::EncodePwd(QStringLiteral("abc")))) << "no password in the box";
}

TEST_P(RightsTest, RightsThatCannotBeReadAreNotGiven)
{
    // NR_User stays, so SetRight still finds the user and fails only when it reads the rights.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE NR_Right"));
    basBase::gGrpID = QStringLiteral("KITCHEN");
    // With the table in place this same call answers True; a failed read must turn into a refusal.
    EXPECT_FALSE(basADODB::ChkRight(QStringLiteral("KITCHEN"), QStringLiteral("POS02")));
    handOver(QStringLiteral("KITCHEN"), QStringLiteral("U01"), database.connectionText);
    QString message;
    QWidget form;
    auto* add = new QPushButton(&form);
    add->setObjectName(QStringLiteral("cmdAddnew"));
    EXPECT_FALSE(basADODB::SetRight(QStringLiteral("FMKC03"), message, &form));
    // ChkRight and SetRight each report the failed read with one box, SetRight's being the last.
    EXPECT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("SetRight")));
}

INSTANTIATE_TEST_SUITE_P(Engines, RightsTest,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
