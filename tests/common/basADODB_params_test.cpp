// Store parameters, codes, the application log, message texts, record edit
// locks and the generic record queries, on both engines.
#include <AdoConnection.h>
#include <Databases.h>
#include <Prompts.h>
#include <StoreSchema.h>
#include <basADODB.h>
#include <basBase.h>

#include <gtest/gtest.h>
#include <functional>

using testsupport::Engine;

namespace {

// Runs each TEST_P below once per engine. The tests send their own SQL through basADODB::gCnn, the
// same global connection the routines under test use, so both sides see the same store. LocksTest
// builds on it with a table of its own.
class StoreTablesTest : public testsupport::StoreDatabaseTest {
protected:
    // Answers the first column of the first row. The values bind to the ? marks in order, so a
    // test can pass text that holds quotes.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        return basADODB::gCnn.execute(sql, values).value(0);
    }
};

// Takes one xxPARAM row through missing, inserted and updated. The SELECTs without a WHERE rely on
// that row being alone in the table, so the second row (EMPTY) must not be inserted before the
// count.
TEST_P(StoreTablesTest, ParametersAreReadWrittenAndMatchedAsTheDialectDoes)
{
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(basADODB::getParamValue(QStringLiteral("OPDATE"), value));
    EXPECT_EQ(value, QStringLiteral("kept"));  // the caller's default stays

    // Both arguments carry outer blanks. The row is then found as 'opdate' with 2024/03/05, so id
    // and value are trimmed while the id keeps its case.
    ASSERT_TRUE(basADODB::SetParamValue(QStringLiteral(" opdate "), QStringLiteral(" 2024/03/05 ")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'opdate'")).toString(), QStringLiteral("2024/03/05"));
    // A first save inserts and stamps FileDate only. UpdDate stays NULL until the same id is saved
    // again, which the next SetParamValue does.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT UpdDate FROM xxPARAM")).isNull());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT FileDate FROM xxPARAM")).isNull());
    // PostgreSQL matches the id in upper case; SQLite compares exactly.
    EXPECT_EQ(basADODB::getParamValue(QStringLiteral("OPDATE"), value), isPostgreSQL());
    // Saving an existing id changes its row instead of adding one, hence the count of 1 below. The
    // apostrophe has to come back unchanged.
    ASSERT_TRUE(basADODB::SetParamValue(QStringLiteral("opdate"), QStringLiteral("O'Brien")));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT UpdDate FROM xxPARAM")).isNull());
    EXPECT_EQ(basADODB::ParamValue(QStringLiteral("opdate")), QStringLiteral("O'Brien"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM xxPARAM")).toInt(), 1);

    // A row with a NULL value differs from no row at all. Both answer False, but here the caller's
    // variable is emptied, so False alone does not mean that a preset default is still there.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('EMPTY', NULL)"));
    value = QStringLiteral("kept");
    EXPECT_FALSE(basADODB::getParamValue(QStringLiteral("EMPTY"), value));
    EXPECT_EQ(value, QString());
    // ParamValue has no result flag: an unknown id gives the same empty text as an empty value.
    EXPECT_EQ(basADODB::ParamValue(QStringLiteral("NONE")), QString());
}

TEST_P(StoreTablesTest, EngineChoicesFollowTheConnectionNotTheDialectTexts)
{
    // A program that connected without setting the dialect (or whose dialect
    // texts were set from another connection text) still gets its engine's
    // SQL: the choice is the store connection's engine.
    EXPECT_EQ(basADODB::StoreEngine(), isPostgreSQL() ? platform::AdoConnection::Engine::PostgreSQL
                                                      : platform::AdoConnection::Engine::SQLite);
    // With both dialect texts empty, a routine that still chose its SQL by them could not pick the
    // right branch for both engines.
    basADODB::gDBType.clear();
    basADODB::gNowSQL.clear();
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', '2024/03/05')"));
    QString value;
    // Stored in upper case and asked for in lower case, the reverse of the test above. Together
    // they show that PostgreSQL ignores case on both sides of the comparison.
    EXPECT_EQ(basADODB::getParamValue(QStringLiteral("opdate"), value), isPostgreSQL());
    // True means the database is within the limit given in MB. A limit of 0 must fail, because a
    // database with tables in it always has some size.
    EXPECT_TRUE(basADODB::CheckDBSizeMB(1000));
    EXPECT_FALSE(basADODB::CheckDBSizeMB(0));
    long number = 0;
    QString numberText;
    // The number text is the given A, a hyphen and the number padded to three digits: 1 becomes
    // A-001.
    ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("KC01"), QStringLiteral("A"), number, numberText));
    EXPECT_EQ(numberText, QStringLiteral("A-001"));

    // The engine is asked of the connection at each call, not remembered, so a closed store
    // answers None. This comes last because nothing after it could reach the store.
    basADODB::gCnn.close();
    EXPECT_EQ(basADODB::StoreEngine(), platform::AdoConnection::Engine::None);
}

TEST_P(StoreTablesTest, CodesAndTheApplicationLog)
{
    // The type is stored in lower case, and the description is an empty text rather than NULL, so
    // that a found row with nothing in it can be told from a missing row by the result.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('kdscolor', 'ColorMark', '', '&H8000000F')"));
    QString description = QStringLiteral("x"), remark;
    EXPECT_EQ(basADODB::getCodeDscp(QStringLiteral("KDSCOLOR"), QStringLiteral("ColorMark"), description, &remark), isPostgreSQL());
    ASSERT_TRUE(basADODB::getCodeDscp(QStringLiteral("kdscolor"), QStringLiteral("ColorMark"), description, &remark));
    EXPECT_EQ(description, QString());  // found, with an empty description
    EXPECT_EQ(remark, QStringLiteral("&H8000000F"));
    // Only the code type ignores case, and only on PostgreSQL. The code itself is compared exactly
    // on both engines.
    EXPECT_FALSE(basADODB::getCodeDscp(QStringLiteral("kdscolor"), QStringLiteral("colormark"), description));
    EXPECT_EQ(basADODB::getCodeRemark(QStringLiteral("kdscolor"), QStringLiteral("ColorMark")), QStringLiteral("&H8000000F"));

    basBase::gUserID = QStringLiteral("u1");
    // A null QString, not merely an empty one: the log row must still get an empty text in
    // LoginWS.
    basBase::gWorkstation = QString();
    basADODB::WriteAPLog(QStringLiteral("ZAN"), QStringLiteral("DayEnd"), QStringLiteral("日結'完成"));
    // The first call leaves the remark out and its column becomes NULL. This one passes an empty
    // text, which is stored as such, so the two stay distinguishable.
    basADODB::WriteAPLog(QStringLiteral("ZAN"), QStringLiteral("Clean"), QStringLiteral("m"), QStringLiteral(""));
    // Ordering by RNo gives the rows in the order they were written: DayEnd first, then Clean.
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM xxAPLOG ORDER BY RNo"));
    EXPECT_EQ(rows.value(QStringLiteral("LogMsg")).toString(), QStringLiteral("日結'完成"));
    EXPECT_EQ(rows.value(QStringLiteral("LoginWS")).toString(), QString());
    EXPECT_FALSE(rows.value(QStringLiteral("LoginWS")).isNull());  // an empty text, never NULL
    EXPECT_TRUE(rows.value(QStringLiteral("Remark")).isNull());
    EXPECT_FALSE(rows.value(QStringLiteral("FileDate")).isNull());
    rows.moveNext();
    EXPECT_FALSE(rows.value(QStringLiteral("Remark")).isNull());
    basBase::gUserID.clear();
}

using MessagesTest = testsupport::ProgramFolderTest;

// Runs once, not per engine, since the texts come from a separate SQLite file. It goes through
// three states in order: never opened, file missing, file open.
TEST_F(MessagesTest, MessageTextsFromTheMessageDatabase)
{
    // Without an open message database NRMSG answers an empty text and leaves a note in ZAN.ERR.
    // That differs from an unknown id in an open database, which is answered by the id itself.
    EXPECT_EQ(basADODB::NRMSG(QStringLiteral("ErrorRNo")), QString());  // not opened yet
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(NRMSG)")));

    basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
    // NRMSG.MDB does not exist yet. InitMsgDB has to report that with one box naming the full
    // path.
    EXPECT_FALSE(basADODB::InitMsgDB());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages[0], QStringLiteral("Error Open MSGDB:") + path(QStringLiteral("NRMSG.MDB")));

    platform::AdoConnection file = platform::AdoConnection::create();
    file.setConnectionString(QStringLiteral("Driver={SQLite3 ODBC Driver};Database=") + path(QStringLiteral("NRMSG.MDB")));
    // SQLite creates a missing file when it is opened this way, so the table can be made and the
    // next InitMsgDB succeeds.
    file.open();
    StoreSchema::createMessageTable(file);
    file.execute(QStringLiteral("INSERT INTO Msg (MsgID, MsgText) VALUES ('FileExist', '檔案%%1已存在, %%2 %%3')"));
    ASSERT_TRUE(basADODB::InitMsgDB());
    // A marker is two percent signs and a digit. Only markers with an argument are replaced: one
    // argument fills %%1, and %%2 and %%3 stay in the text as they are.
    EXPECT_EQ(basADODB::NRMSG(QStringLiteral("FileExist"), QStringLiteral("A.txt")), QStringLiteral("檔案A.txt已存在, %%2 %%3"));
    // LocalMsg is given three numbers, so all three markers are filled.
    EXPECT_EQ(basADODB::LocalMsg(QStringLiteral("FileExist"), 1, 2, 3), QStringLiteral("檔案1已存在, 2 3"));
    EXPECT_EQ(basADODB::NRMSG(QStringLiteral("NoSuchId")), QStringLiteral("NoSuchId"));
    // Like NRMSG, FieldDscp falls back to the name it was asked for when there is no text.
    EXPECT_EQ(basADODB::FieldDscp(QStringLiteral("OrderPID")), QStringLiteral("OrderPID"));
    basBase::gIniFile.clear();
}

// Tests the edit locks on a small MENUITEM table where row 1 is free and row 2 is held by POS2,
// while this program runs as workstation KDS1. GoogleTest does not pass an instantiation on to
// derived fixtures, so this one needs its own at the end of the file.
class LocksTest : public StoreTablesTest {
protected:
    void SetUp() override
    {
        StoreTablesTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function. Without this check
        // the statements below would run on a store that may not be open.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A table that screens edit carries the two lock columns (here in
        // place of the store's own MENUITEM).
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE IF EXISTS MENUITEM"));
        // The engines differ in column types and in how RNo is generated. On both, a new table
        // numbers from 1, so A01 becomes row 1 and B02 row 2; the tests address them by those
        // numbers.
        basADODB::gCnn.execute(isPostgreSQL()
                                   ? QStringLiteral("CREATE TABLE MENUITEM (RNo integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                                    "ItemCode varchar, EditInfo varchar, EditTime timestamp(0))")
                                   : QStringLiteral("CREATE TABLE MENUITEM (RNo INTEGER PRIMARY KEY AUTOINCREMENT, ItemCode TEXT, "
                                                    "EditInfo TEXT, EditTime DATETIME)"));
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (ItemCode, EditInfo) VALUES ('A01', NULL), ('B02', 'POS2')"));
        basBase::gWorkstation = QStringLiteral("KDS1");
    }
    void TearDown() override
    {
        basBase::gWorkstation.clear();
        StoreTablesTest::TearDown();
    }
    // NULL and an empty text both come back as an empty string, so a released record passes
    // whichever of the two the unlock writes.
    QString holder(int rowNumber)
    {
        return scalar(QStringLiteral("SELECT EditInfo FROM MENUITEM WHERE RNo = ?"), {rowNumber}).toString();
    }
};

TEST_P(LocksTest, AFreeRecordIsMarkedAtOnceAHeldOneAfterYes)
{
    // Nobody holds row 1, so the lock is taken without a question, and both the holder and the
    // time are written.
    EXPECT_TRUE(basADODB::TXChkLock(QStringLiteral("MENUITEM"), 1));
    EXPECT_EQ(holder(1), QStringLiteral("KDS1"));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT EditTime FROM MENUITEM WHERE RNo = 1")).isNull());
    EXPECT_TRUE(shownMessages.isEmpty());

    // Answering No to the question leaves POS2 as the holder and gives the caller False, meaning
    // the record must not be edited.
    messageAnswers = {platform::vbNo};
    EXPECT_FALSE(basADODB::TXChkLock(QStringLiteral("MENUITEM"), 2));
    EXPECT_EQ(holder(2), QStringLiteral("POS2"));
    ASSERT_EQ(shownMessages.size(), 1);
    // Only the beginning is compared, because row 2 was inserted without an EditTime and the text
    // after the time label is left open.
    EXPECT_TRUE(shownMessages[0].startsWith(QStringLiteral("<TXChkLOCK>\r\n本筆記錄已被工作站(POS2)鎖定編輯\r\n    鎖定時間:")));

    messageAnswers = {platform::vbYes};
    EXPECT_TRUE(basADODB::TXChkLock(QStringLiteral("MENUITEM"), 2));
    EXPECT_EQ(holder(2), QStringLiteral("KDS1"));

    EXPECT_TRUE(basADODB::TXUnLock(QStringLiteral("MENUITEM"), 2));
    EXPECT_EQ(holder(2), QString());
    EXPECT_FALSE(basADODB::TXChkLock(QStringLiteral("MENUITEM"), 99));  // no such row: the ErrorRNo box
    // One box each for the No, the Yes and the missing row. Taking the free record and unlocking
    // showed none.
    EXPECT_EQ(shownMessages.size(), 3);
}

TEST_P(LocksTest, ATakeOverTakesOnlyFromTheHolderThatWasShown)
{
    // While the question is open, another workstation takes the record over.
    platform::setMessageHandler([this](const platform::MessageRequest& request) {
        // Appending before the size is tested makes the count 1 during the first question. That
        // question names POS2; the handler then writes POS3 and answers Yes.
        shownMessages.append(request.prompt);
        if (shownMessages.size() == 1)
            basADODB::gCnn.execute(QStringLiteral("UPDATE MENUITEM SET EditInfo = 'POS3' WHERE RNo = 2"));
        return shownMessages.size() == 1 ? int(platform::vbYes) : int(platform::vbNo);
    });
    // The Yes applied to POS2, so it must not overwrite POS3. The routine asks again about the new
    // holder, and the No to that second question ends it with False.
    EXPECT_FALSE(basADODB::TXChkLock(QStringLiteral("MENUITEM"), 2));
    EXPECT_EQ(holder(2), QStringLiteral("POS3"));
    ASSERT_EQ(shownMessages.size(), 2);  // asked again, now about POS3
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("(POS3)")));
}

TEST_P(LocksTest, LocksByKeyText)
{
    basBase::gUserID = QStringLiteral("u7");
    // The key text has the form column=value, with the value unquoted.
    EXPECT_TRUE(basADODB::TXChkLockByKey(QStringLiteral("MENUITEM"), QStringLiteral("ItemCode=A01")));
    // Locking by key marks the record with the user id, u7, although the workstation is set to
    // KDS1 as well. Locking by RNo writes the workstation.
    EXPECT_EQ(holder(1), QStringLiteral("u7"));
    EXPECT_TRUE(basADODB::TXUnLockByKEY(QStringLiteral("MENUITEM"), QStringLiteral("ItemCode=A01")));
    EXPECT_EQ(holder(1), QString());
    EXPECT_FALSE(basADODB::TXChkLockByKey(QStringLiteral("MENUITEM"), QStringLiteral("ItemCode=Z99")));
    // value(0) gives an empty text if no box was shown, so the test fails cleanly instead of
    // reading past the list.
    EXPECT_EQ(shownMessages.value(0), QStringLiteral("ErrorKey"));
    // Text with more than a plain column and value is refused, and row 1 stays unlocked even
    // though the text mentions its key.
    EXPECT_FALSE(basADODB::TXChkLockByKey(QStringLiteral("MENUITEM"), QStringLiteral("1=1 OR ItemCode=A01")));
    EXPECT_EQ(holder(1), QString());
    basBase::gUserID.clear();
}

TEST_P(StoreTablesTest, GenericRecordQueries)
{
    // The doubled quote stores O'K. The rows get RNo 1, 2 and 3 in this order, which the calls
    // below count on.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('T', 'O''K', 'a'), ('T', '2', 'b'), ('U', '3', 'c')"));
    platform::AdoRecordset rows;
    EXPECT_TRUE(basADODB::getRst(QStringLiteral("SELECT * FROM xxCODE"), rows));
    // No match gives False but still an open recordset at its end, so a caller can tell an empty
    // result from a statement that failed.
    EXPECT_FALSE(basADODB::getRec(QStringLiteral("xxCODE"), QStringLiteral("CodeType = 'none'"), rows));
    EXPECT_TRUE(rows.isOpen() && rows.eof());
    EXPECT_TRUE(basADODB::getRecByRNo(QStringLiteral("xxCODE"), 2, rows));
    EXPECT_EQ(rows.value(QStringLiteral("Dscp")).toString(), QStringLiteral("b"));
    EXPECT_TRUE(basADODB::QryByKey(QStringLiteral("xxCODE"), QStringLiteral("RNo"), 3, rows));
    // The search text is trimmed and its apostrophe kept, so " O'K " finds row 1.
    EXPECT_TRUE(basADODB::QryByKeyText(QStringLiteral("xxCODE"), QStringLiteral("Code"), QStringLiteral(" O'K ")));
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE WHERE CodeType = 'T'")), 2);
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE WHERE CodeType = 'none'")), 0);

    // At this point rows holds row 3 from QryByKey. A statement that fails must leave the caller's
    // recordset on that row.
    platform::AdoRecordset before = rows;
    EXPECT_FALSE(basADODB::getRst(QStringLiteral("SELECT * FROM NoSuchTable"), rows));
    EXPECT_TRUE(rows.field(QStringLiteral("RNo")).value == before.field(QStringLiteral("RNo")).value);

    // DelByRNo answers True only when a row went away: neither 0 nor 42 exists, and no box is
    // shown for them.
    EXPECT_FALSE(basADODB::DelByRNo(QStringLiteral("xxCODE"), 0));
    EXPECT_FALSE(basADODB::DelByRNo(QStringLiteral("xxCODE"), 42));
    EXPECT_TRUE(basADODB::DelByRNo(QStringLiteral("xxCODE"), 3));
    EXPECT_TRUE(basADODB::DelByPKey(QStringLiteral("xxCODE"), QStringLiteral("Code"), QStringLiteral("O'K")));  // bound: the apostrophe is safe
    // Unlike DelByRNo, DelByKey answers True although no row has this code: the result says that
    // the statement ran, not that it deleted something.
    EXPECT_TRUE(basADODB::DelByKey(QStringLiteral("xxCODE"), QStringLiteral("Code"), QStringLiteral("none")));
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE")), 1);
    // An empty condition deletes all rows. The table itself remains, as the count after it can
    // still be read.
    EXPECT_TRUE(basADODB::DelTable(QStringLiteral("xxCODE"), QString()));
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE")), 0);
    EXPECT_TRUE(shownMessages.size() == 1);  // the failed getRst
}

// Table and column names go into the statement text (they cannot be bound):
// a name that is no table or column of the store is refused with the
// routine's error box, and no row is read, changed or deleted.
TEST_P(StoreTablesTest, NamesThatAreNoTableOrColumnOfTheStoreAreRefused)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('T', '1', 'a'), ('T', '2', 'b')"));
    platform::AdoRecordset rows;
    platform::AdoConnection* store = &basADODB::gCnn;
    // The two dashes start an SQL comment, which would cut off whatever a routine appends after
    // the table name, a WHERE included.
    const QString injected = QStringLiteral("xxCODE --");
    // Used as a column name this would give a condition like 1=1 OR Code = 'none', true for both
    // rows. A routine that let it through would therefore find or delete something.
    const QString anyRow = QStringLiteral("1=1 OR Code");
    // Pairs each call with the routine name its box must show. The std::function wrapper lets
    // routines with different parameters run in one loop.
    struct Case {
        const char* routine;
        std::function<bool()> call;
    } cases[] = {
        {"getRec", [&] { return basADODB::getRec(injected, QStringLiteral("1=1"), rows); }},
        {"getRecByRNo", [&] { return basADODB::getRecByRNo(QStringLiteral("NoSuchTable"), 1, rows); }},
        {"QryByKey", [&] { return basADODB::QryByKey(QStringLiteral("xxCODE"), anyRow, QStringLiteral("none"), rows); }},
        {"QryByKeyText", [&] { return basADODB::QryByKeyText(QStringLiteral("xxCODE"), anyRow, QStringLiteral("none")); }},
        {"DelByRNo", [&] { return basADODB::DelByRNo(injected, 1); }},
        {"DelByKey", [&] { return basADODB::DelByKey(QStringLiteral("xxCODE"), anyRow, QStringLiteral("none")); }},
        {"DelByPKey", [&] { return basADODB::DelByPKey(QStringLiteral("xxCODE"), anyRow, QStringLiteral("none"), store); }},
        {"DelTable", [&] { return basADODB::DelTable(injected, QString()); }},
        {"TXUnLock", [&] { return basADODB::TXUnLock(QStringLiteral("NoSuchTable"), 1); }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the size of 1 counts this routine's box alone.
        shownMessages.clear();
        EXPECT_FALSE(c.call()) << c.routine;
        ASSERT_EQ(shownMessages.size(), 1) << c.routine;
        // The box must name the routine that was called, so a check shared between routines still
        // has to report under the caller's name.
        EXPECT_TRUE(shownMessages[0].startsWith(QStringLiteral("處理程序: (") + QLatin1String(c.routine) + u')'))
            << shownMessages[0].toStdString();
    }
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE")), 2);

    // Names of the store in any case still work, as the database spells them.
    EXPECT_TRUE(basADODB::QryByKey(QStringLiteral("XXCODE"), QStringLiteral("rno"), 1, rows));
    EXPECT_TRUE(basADODB::DelByKey(QStringLiteral("xxcode"), QStringLiteral("CODE"), QStringLiteral("2")));
    EXPECT_EQ(basADODB::GetRecCount(QStringLiteral("SELECT * FROM xxCODE")), 1);
}

// Guards the speed of a query by its plan rather than by timing: the plan must use the orderi_open
// index and must not read the whole table.
TEST_P(StoreTablesTest, TheOrderScreenPollReadsOnlyTheOpenRows)
{
    // Years of closed rows and a few open ones.
    basADODB::gCnn.execute(QStringLiteral(
        "INSERT INTO ORDERI (OrderPID, Price, Qty) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT 'P' || i, 1, 1 FROM n"));
    // Closes rows 1 to 4990 and leaves 4991 to 5000 open, so reading only the open rows is clearly
    // cheaper.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET OPDate = ?, FileDate = ? WHERE RNo <= 4990"),
                           {QDate(2024, 1, 1), QDate(2024, 1, 1)});
    // Gives the planner fresh statistics. Without them its choice would not rest on how few rows
    // are open.
    basADODB::gCnn.execute(QStringLiteral("ANALYZE"));
    // The leading blank is needed, because the text is appended directly to the EXPLAIN words.
    const QString poll = QStringLiteral(" SELECT max(rno) as MaxRNo  From ORDERI WHERE OPDate is NULL   And ( UpdDate is NULL or UpdDate < FileDate )   And Price >= 0 ");
    QString plan;
    platform::AdoRecordset rows = basADODB::gCnn.execute((isPostgreSQL() ? QStringLiteral("EXPLAIN") : QStringLiteral("EXPLAIN QUERY PLAN")) + poll);
    // The plan text is in the last column on both engines: PostgreSQL returns a single column,
    // SQLite puts the detail after its id columns.
    for (; !rows.eof(); rows.moveNext())
        plan += rows.value(rows.fieldCount() - 1).toString() + u'\n';
    EXPECT_TRUE(plan.contains(QStringLiteral("orderi_open"), Qt::CaseInsensitive)) << plan.toStdString();
    // PostgreSQL calls a full read Seq Scan. In SQLite a bare SCAN ORDERI ends the line, while a
    // scan through an index has more text after the name; hence the line break in the pattern.
    EXPECT_FALSE(plan.contains(QStringLiteral("Seq Scan")) || plan.contains(QStringLiteral("SCAN ORDERI\n"))) << plan.toStdString();
    // The open rows have no UpdDate and a price of 1, so all ten qualify and the highest RNo is
    // 5000.
    EXPECT_EQ(basADODB::gCnn.execute(poll).value(0).toInt(), 5000);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTablesTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), testsupport::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, LocksTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), testsupport::engineName);

}  // namespace
