// Every stamp the library writes (edit locks, parameters, the application
// and menu logs, a password change) is the program's clock, on both engines:
// with the clock fixed years away from the server's, the stamped column
// reads back as the program's moment.
#include <Clock.h>
#include <Databases.h>
#include <basADODB.h>
#include <basBase.h>

#include <gtest/gtest.h>
#include <functional>

using testsupport::Engine;

namespace {

// Whole seconds, so a PostgreSQL timestamp(0) column keeps the moment without rounding.
const QDateTime kProgramMoment(QDate(2031, 7, 14), QTime(9, 8, 7));

// Fixture that gives each stamping routine a row or table to write to and then fixes the program's
// clock. The test calls the routines one after the other and reads each stamped column back, so a
// stamp taken from the server's clock shows as a wrong moment.
class LibraryStampsTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that method, so it has to
        // be checked here; otherwise the statements below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        // PostgreSQL has no DATETIME type, so the column type depends on the engine.
        const QString stamp = isPostgreSQL() ? QStringLiteral("timestamp(0)") : QStringLiteral("DATETIME");
        // A table with the two lock columns, in place of the store's MENUITEM.
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE IF EXISTS MENUITEM"));
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE MENUITEM (RNo integer PRIMARY KEY, EditInfo varchar(20), "
                                              "EditTime ") + stamp + u')');
        // Row 1 is free, for taking a lock; row 2 is held, for freeing one. Both times start as
        // NULL, so a time found later can only come from the call.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM VALUES (1, NULL, NULL), (2, 'POS2', NULL)"));
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE NR_User (UserID varchar(20), UserPwd varchar(100), "
                                              "PwdUpdDate ") + stamp + u')');
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO NR_User (UserID) VALUES ('U01')"));
        // With this row present, SetParamValue has to change 'Kept' and fill UpdDate, while 'New'
        // has no row and must be added with a FileDate.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('Kept', 'old')"));
        // The menu database's log names its action column Action.
        basADODB::gCnn.execute(QStringLiteral("ALTER TABLE xxAPLOG ADD COLUMN Action varchar(20)"));
        // The edit lock routines run under this workstation name, which differs from the 'POS2' in
        // row 2.
        basBase::gWorkstation = QStringLiteral("KDS1");
        platform::Clock::setFixed(kProgramMoment);
    }
    void TearDown() override
    {
        // The name is a global and would otherwise stay set for later tests.
        basBase::gWorkstation.clear();
        StoreDatabaseTest::TearDown();
    }
};

TEST_P(LibraryStampsTest, EveryStampIsTheProgramsClock)
{
    struct Case {
        const char* what;
        // A common signature lets one loop run routines with different arguments and results.
        std::function<bool()> write;
        const char* stamped;  // the query that reads the stamp back
    };
    // Each query selects the row of its own case, so the two log entries in xxAPLOG are told apart
    // by ActionID and by Action.
    const Case cases[] = {
        {"edit lock taken", [] { return basADODB::TXChkLock(QStringLiteral("MENUITEM"), 1); },
         "SELECT EditTime FROM MENUITEM WHERE RNo = 1"},
        {"edit lock freed", [] { return basADODB::TXUnLock(QStringLiteral("MENUITEM"), 2); },
         "SELECT EditTime FROM MENUITEM WHERE RNo = 2"},
        {"parameter added", [] { return basADODB::SetParamValue(QStringLiteral("New"), 1); },
         "SELECT FileDate FROM xxPARAM WHERE ParamID = 'New'"},
        {"parameter changed", [] { return basADODB::SetParamValue(QStringLiteral("Kept"), 2); },
         "SELECT UpdDate FROM xxPARAM WHERE ParamID = 'Kept'"},
        {"application log",
         [] {
             basADODB::WriteAPLog(QStringLiteral("ZAN"), QStringLiteral("Stamp"), QStringLiteral("text"));
             // The log routine's call gives nothing to check here, so only the stamp query can
             // show whether the entry was written.
             return true;
         },
         "SELECT FileDate FROM xxAPLOG WHERE ActionID = 'Stamp'"},
        {"menu log",
         [] {
             basADODB::WriteNRMenuLog(QStringLiteral("ZAN"), QStringLiteral("Menu"), QStringLiteral("text"),
                                      basADODB::gCnn);
             return true;
         },
         "SELECT FileDate FROM xxAPLOG WHERE Action = 'Menu'"},
        {"password change", [] { return basADODB::UpdUserPwd(QStringLiteral("abc"), QStringLiteral("U01")); },
         "SELECT PwdUpdDate FROM NR_User WHERE UserID = 'U01'"},
    };
    for (const Case& c : cases) {
        // A failed write ends the test, as there would be no stamp to read; a wrong stamp is only
        // noted and the remaining cases still run.
        ASSERT_TRUE(c.write()) << c.what;
        EXPECT_TRUE(testsupport::stampedAt(basADODB::gCnn, QString::fromLatin1(c.stamped), kProgramMoment)) << c.what;
    }
    // The routines may report an error in a box and go on, so an empty list is checked as well.
    EXPECT_TRUE(shownMessages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, LibraryStampsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
