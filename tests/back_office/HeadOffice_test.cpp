// The exchange with head office: settings, change funds and menu items read
// from an SQLite exchange file into the store (on both engines), the export
// tables written into one, and failures that must leave the store as it was.
#include <Databases.h>
#include <FormActions.h>

#include <fdQM3.h>
#include <fdVT_OShift.h>

#include <AdoRecordset.h>
#include <Prompts.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>

#include <QFile>

namespace testsupport {
namespace {

// The head office's tables, as an exchange file holds them (on PostgreSQL
// with that engine's spelling of the identity and date types).
void createExchangeTables(platform::AdoConnection& exchange)
{
    createTablesFromFile(exchange, QStringLiteral(FIXTURE_DIR "/headoffice.sql"));
}

// Fixture with two databases: the store, reached through basADODB::gCnn on the engine under test,
// and the exchange file, which is SQLite on both engines. Tests put rows into the file with hq(),
// call the import with the file's path, then read the store back with param(), slips() or menu().
class HeadOfficeTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // Company 01, store 02: the first two characters are matched against 公司別 and the rest
        // against 店別, so the store's own rows carry '01', '02'.
        fdQM3::gStoreID = QStringLiteral("0102");
        // The head-office messages come in the confirm box; a person reads and closes each.
        platform::setModalHandler([this](QWidget* window) { answerConfirmBox(notices)(window); });
        exchangePath = path(QStringLiteral("hq.db"));
        exchange = platform::AdoConnection::create();
        exchange.setConnectionString(basADODB::detail::sqliteConnectionText(exchangePath));
        exchange.open();
        // The tables start empty, so a test sees just the head-office rows it inserts itself.
        createExchangeTables(exchange);
    }
    void TearDown() override
    {
        // Closed before the base tears down, the reverse of SetUp. One test has closed this
        // connection already, so closing twice must be harmless.
        exchange.close();
        StoreDatabaseTest::TearDown();
    }
    void hq(const QString& sql, const QVariantList& values = {}) { exchange.execute(sql, values); }
    QString param(const char* id) { return basADODB::ParamValue(QString::fromLatin1(id)); }
    // The store's slips as "date|number|amount|type|item|user|remark", by date and number.
    QStringList slips()
    {
        // A column that was not set shows as empty text and a missing amount as 0, so this form
        // cannot tell NULL from an empty value. CDate brings what either engine returns for a date
        // to one form before it is printed.
        QStringList rows;
        platform::AdoRecordset r = basADODB::gCnn.execute(QStringLiteral(
            "SELECT SlipDate, SlipNo, Amt, SlipType, SlipItem, UserID, Remark FROM M_SLIP ORDER BY SlipDate, SlipNo"));
        for (; !r.eof(); r.moveNext())
            rows << vb::CDate(r.value(0)).date().toString(QStringLiteral("yyyy/MM/dd")) + u'|' + vb::CStr(r.value(1)) +
                        u'|' + QString::number(vb::Val(r.value(2))) + u'|' + vb::CStr(r.value(3)) + u'|' +
                        vb::CStr(r.value(4)) + u'|' + vb::CStr(r.value(5)) + u'|' + vb::CStr(r.value(6));
        return rows;
    }
    // The store's menu as "type|number|name|price|kitchen type|code|remark".
    QStringList menu()
    {
        QStringList rows;
        // The order goes down to the name, so rows sharing type and number still come out in a
        // fixed order and whole lists can be compared.
        platform::AdoRecordset r = basADODB::gCnn.execute(QStringLiteral(
            "SELECT TypeNo, ItemNo, ItemName, Price1, KPtype, ItemCode, Remark, ItemType FROM MENUITEM ORDER BY TypeNo, ItemNo, ItemName"));
        for (; !r.eof(); r.moveNext())
            rows << QString::number(vb::Val(r.value(0))) + u'|' + QString::number(vb::Val(r.value(1))) + u'|' +
                        vb::CStr(r.value(2)) + u'|' + QString::number(vb::Val(r.value(3))) + u'|' + vb::CStr(r.value(4)) +
                        u'|' + vb::CStr(r.value(5)) + u'|' + vb::CStr(r.value(6));
        return rows;
    }
    // A store-side insert that fails for a slip of that amount or an item of that code.
    void failInserts(const QString& table, const QString& condition)
    {
        // The condition is pasted into the trigger as SQL and must refer to the new row as NEW,
        // which both engines accept. The trigger and function names are fixed, so a test can call
        // this once per database.
        if (isPostgreSQL()) {
            // PostgreSQL needs a function for the trigger to run. An exception there also spoils
            // the whole open transaction until a rollback, at least to a savepoint, so code that
            // carries on after a refused row has to allow for that.
            basADODB::gCnn.execute(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger AS $$ BEGIN "
                                                  "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW WHEN (%2) "
                                                  "EXECUTE FUNCTION refuse_row()")
                                       .arg(table, condition));
        } else {
            // RAISE(ABORT) undoes only the refused statement and leaves the surrounding
            // transaction open, so on SQLite the rollback of earlier rows has to come from the
            // code under test.
            basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 WHEN %2 "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                       .arg(table, condition));
        }
    }

    QString exchangePath;
    platform::AdoConnection exchange;
    // Texts of the confirm boxes in the order they appeared. Errors are collected apart from
    // these, in shownMessages.
    QStringList notices;
};

TEST_P(HeadOfficeTest, SettingsOfTheStore)
{
    // Another store of the same company, inserted first: a lookup that ignored 店別 and took the
    // first row would give 別店.
    hq(QStringLiteral("INSERT INTO INCOP_X VALUES ('01', '03', '別店', '09:00', 1, 'x', 'x', 'x', 'x')"));
    // The last heading is NULL on purpose; it must arrive as empty text in InvHead3.
    hq(QStringLiteral("INSERT INTO INCOP_X VALUES ('01', '02', '中山店', '10:30', 0, '好吃公司', '統編 1234', '', NULL)"));
    fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
    EXPECT_EQ(param("VT_StoreName"), QStringLiteral("中山店"));
    EXPECT_EQ(param("VT_MOBatch"), QStringLiteral("10:30"));
    EXPECT_EQ(param("InvPrintMark"), QStringLiteral("Y"));
    EXPECT_EQ(param("InvHead0"), QStringLiteral("好吃公司"));
    EXPECT_EQ(param("InvHead1"), QStringLiteral("統編 1234"));
    EXPECT_EQ(param("InvHead3"), QString());

    // The print mark: 0 or nothing stamps, any other number does not.
    const struct {
        // SQL text pasted unquoted into the UPDATE, so "NULL" sets a real NULL and not the word.
        const char* mark;
        const char* expected;
    } marks[] = {{"1", ""}, {"NULL", "Y"}, {"0", "Y"}};
    // The order matters: the load above left the mark at "Y", so 1 must clear it, and NULL must
    // then set it again. Starting with 0 or NULL would pass even if nothing were written.
    for (const auto& m : marks) {
        hq(QStringLiteral("UPDATE INCOP_X SET 蓋橡皮店章 = %1 WHERE 店別 = '02'").arg(QString::fromLatin1(m.mark)));
        fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
        EXPECT_EQ(param("InvPrintMark"), QString::fromLatin1(m.expected)) << m.mark;
    }

    // A store id of two characters is the company's row with no store code.
    fdQM3::gStoreID = QStringLiteral("01");
    // With the id "01" nothing is left for the store code, so the lookup must match the empty 店別
    // and not fall back on store 02 or 03.
    hq(QStringLiteral("INSERT INTO INCOP_X VALUES ('01', '', '總公司', '', 1, '', '', '', '')"));
    fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
    EXPECT_EQ(param("VT_StoreName"), QStringLiteral("總公司"));
    // A store the head office does not know: nothing written, nothing shown.
    fdQM3::gStoreID = QStringLiteral("0199");
    fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
    // Store 99 has no row, so the name from the load before must still be there, not an empty one.
    EXPECT_EQ(param("VT_StoreName"), QStringLiteral("總公司"));
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

// Head office sends the exchange file anew each time: each one received is
// read as it is, with nothing of the store's guard kept beside it.
TEST_P(HeadOfficeTest, EachExchangeFileHeadOfficeSendsIsReadAsItIs)
{
    hq(QStringLiteral("INSERT INTO INCOP_X VALUES ('01', '02', '中山店', '10:30', 0, '', '', '', '')"));
    // The file is replaced further down, so this connection must let go of it first; an open
    // handle can block the removal on some platforms.
    exchange.close();
    fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
    ASSERT_EQ(param("VT_StoreName"), QStringLiteral("中山店"));

    // The second file is built under another name and then moved to the first one's path. The
    // import sees the same path with different contents, which would expose anything remembered
    // about the earlier file.
    const QString received = path(QStringLiteral("hq-received.db"));
    platform::AdoConnection next = platform::AdoConnection::create();
    next.setConnectionString(basADODB::detail::sqliteConnectionText(received));
    next.open();
    createExchangeTables(next);
    next.execute(QStringLiteral("INSERT INTO INCOP_X VALUES ('01', '02', '中山新店', '11:00', 0, '', '', '', '')"));
    next.close();
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(exchangePath));
    ASSERT_TRUE(QFile::rename(received, exchangePath));
    fdVT_OShift::fdVT_LoadHQSetting(exchangePath);
    EXPECT_EQ(param("VT_StoreName"), QStringLiteral("中山新店"));
    EXPECT_EQ(param("VT_MOBatch"), QStringLiteral("11:00"));
    // A leftover "-checkpoint" file would describe the replaced database and could be held against
    // the next one to arrive.
    EXPECT_FALSE(QFileInfo::exists(exchangePath + QStringLiteral("-checkpoint")));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'|').toStdString();
}

TEST_P(HeadOfficeTest, AFileThatIsMissingOrNoDatabase)
{
    fdVT_OShift::fdVT_LoadHQSetting(path(QStringLiteral("none.db")));
    // The folder exists but is not a file, and it must be answered like a missing file, with the
    // result false.
    EXPECT_FALSE(fdVT_OShift::fdVT_LoadINDRAW_X(folder.path()));
    // The bytes lack the SQLite header, so the file passes the check for existence and fails only
    // when it is opened as a database.
    writeBytes(QStringLiteral("garbled.db"), QByteArray(4096, 'x'));
    fdVT_OShift::UpdateStoreMenu(path(QStringLiteral("garbled.db")));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("總部資料檔不存在:") + path(QStringLiteral("none.db")),
                                    QStringLiteral("總部資料檔不存在:") + folder.path(),
                                    QStringLiteral("無法開啟總部資料檔:") + path(QStringLiteral("garbled.db"))}));
    // The two missing paths stop before any open and give a notice alone; only the garbled file
    // gives both an error and a notice.
    EXPECT_EQ(shownMessages.size(), 1);  // the error of the open
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(ConnectMDB)")));
}

TEST_P(HeadOfficeTest, ChangeFundsReplaceEachDatesSlips)
{
    // OLD lies on a date the file also covers and must go; KEEP lies on a date the file does not
    // mention and must stay, although it is the same kind of slip.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO M_SLIP (SlipDate, SlipNo, Amt, SlipItem) VALUES "
                                          "('2024-03-05', 'OLD', 1000, '撥補金'), ('2024-03-04', 'KEEP', 800, '撥補金')"));
    hq(QStringLiteral("INSERT INTO INCOP_X (公司別, 店別, 配送時間) VALUES ('01', '02', '11:00')"));
    // The dates count years from 1911: 113/3/5 is 2024/03/05, since 113 + 1911 = 2024. They come
    // with and without leading zeros.
    const char* rows[] = {
        "('01', '02', '113/3/5', 'A', 5000, 'HQ-1', 'boss')",
        "('01', '02', '113/3/5', 'B', 2000, 'HQ-2', 'boss')",  // a second allocation of the day stays too
        "('01', '02', '113/03/06', 'A', NULL, 'HQ-3', 'amy')",
        "('01', '02', '113/13/1', 'A', 300, 'HQ-4', 'amy')",    // no date: refused
        "('01', '03', '113/3/5', 'A', 9999, 'OTHER', 'x')",     // another store's
    };
    for (const char* row : rows)
        hq(QStringLiteral("INSERT INTO INDRAW_X (公司別, 店別, 撥補日期, 類別, 金額, 說明, eUser) VALUES ") +
           QString::fromUtf8(row));
    // 說明 becomes the slip number and eUser the user, while the remark keeps the date just as head
    // office wrote it. The NULL amount of HQ-3 is stored as 0.
    const QStringList expected{
        QStringLiteral("2024/03/04|KEEP|800||撥補金||"),
        QStringLiteral("2024/03/05|HQ-1|5000|A|撥補金|boss|113/3/5"),
        QStringLiteral("2024/03/05|HQ-2|2000|B|撥補金|boss|113/3/5"),
        QStringLiteral("2024/03/06|HQ-3|0|A|撥補金|amy|113/03/06"),
    };
    // On the second run the dates already hold the slips of the first, so a plain insert without
    // the delete would double them.
    for (int run = 1; run <= 2; ++run) {  // a file imported twice gives the same slips
        ASSERT_TRUE(fdVT_OShift::fdVT_LoadINDRAW_X(exchangePath));
        EXPECT_EQ(slips(), expected) << run;
        // The row with month 13 is reported once per run but does not fail the import: the call
        // still returns true and the other rows go in.
        ASSERT_EQ(notices.size(), run);
        EXPECT_EQ(notices.last(), QStringLiteral("轉入撥補金錯誤:113/13/1/HQ-4"));
    }
    EXPECT_EQ(param("VT_MOBatch"), QStringLiteral("11:00"));
    QString number;
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    double amount = -1;
    ASSERT_TRUE(fdVT_OShift::fdVT_CheckDayINDRAW(QStringLiteral("2024/03/06"), number, amount));
    EXPECT_EQ(number, QStringLiteral("HQ-3"));
    EXPECT_EQ(amount, 0);
    // A day without a slip returns false and leaves the number from the call before, so a caller
    // must go by the result and not by the output.
    EXPECT_FALSE(fdVT_OShift::fdVT_CheckDayINDRAW(QStringLiteral("2024/03/07"), number, amount));
    EXPECT_EQ(number, QStringLiteral("HQ-3"));

    // No allocations for the store: nothing changes.
    hq(QStringLiteral("DELETE FROM INDRAW_X"));
    ASSERT_TRUE(fdVT_OShift::fdVT_LoadINDRAW_X(exchangePath));
    EXPECT_EQ(slips(), expected);
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(HeadOfficeTest, AFailingInsertLeavesTheStoreAsItWas)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO M_SLIP (SlipDate, SlipNo, Amt) VALUES ('2024-03-05', 'OLD', 1000)"));
    basADODB::SetParamValue(QStringLiteral("VT_MOBatch"), QStringLiteral("09:00"));
    hq(QStringLiteral("INSERT INTO INCOP_X (公司別, 店別, 配送時間) VALUES ('01', '02', '11:00')"));
    // The refused allocation is the middle one. HQ-1 has been handled by then, so the test shows
    // that earlier work is undone, and HQ-3 must not follow.
    hq(QStringLiteral("INSERT INTO INDRAW_X (公司別, 店別, 撥補日期, 類別, 金額, 說明) VALUES "
                      "('01', '02', '113/3/5', 'A', 5000, 'HQ-1'), ('01', '02', '113/3/6', 'A', 666, 'HQ-2'),"
                      " ('01', '02', '113/3/7', 'A', 700, 'HQ-3')"));
    failInserts(QStringLiteral("M_SLIP"), QStringLiteral("NEW.Amt = 666"));
    const QStringList before = slips();

    // Unlike a bad date, which only skips its row, a refused insert fails the whole import.
    EXPECT_FALSE(fdVT_OShift::fdVT_LoadINDRAW_X(exchangePath));
    EXPECT_EQ(slips(), before);
    // The file holds 11:00, so the delivery time must not survive a failed import any more than
    // the slips do.
    EXPECT_EQ(param("VT_MOBatch"), QStringLiteral("09:00"));
    EXPECT_EQ(shownMessages.size(), 1);  // the insert's error, then which allocation
    EXPECT_EQ(notices, QStringList{QStringLiteral("轉入撥補金錯誤:113/3/6/HQ-2")});
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(ADD_M_SLIP)")));
    // The store works on: the slip writer alone.
    fdVT_OShift::MSlipRec slip;
    slip.SlipDate = QStringLiteral("2024/03/08");
    // The blanks around the number must be trimmed and the quote must reach the database as data,
    // giving S'1.
    slip.SlipNo = QStringLiteral(" S'1 ");
    slip.Amt = QStringLiteral("250");
    ASSERT_TRUE(fdVT_OShift::ADD_M_SLIP(slip, basADODB::gCnn));
    // ADD_M_SLIP writes the new row's number back into the record it was given.
    EXPECT_GT(vb::Val(slip.RNo), 0);
    EXPECT_TRUE(slips().contains(QStringLiteral("2024/03/08|S'1|250||||")));
}

// Adds a menu and an item master to the exchange fixture. Type 20 on the store's side must outlive
// an update, while the old item of type 1 is replaced.
class StoreMenuTest : public HeadOfficeTest {
protected:
    void SetUp() override
    {
        HeadOfficeTest::SetUp();
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Price1) VALUES "
                                              "(1, 1, '舊品', 90), (20, 1, '套餐A', 300)"));
        // The code carries the menu position: A105 becomes type 1, item 5, and A302 type 3, item
        // 2. B101 has another prefix. A201 has the right prefix and still must not reach the menu.
        const char* items[] = {
            "('A105', '牛肉麵', 150, 5)", "('A201', 'x', 10, 0)",   "('A302', '套餐A', 250, 2)",
            "('B101', '別家', 99, 0)",    "('A110', '滷蛋', NULL, NULL)",
        };
        for (const char* item : items)
            hq(QStringLiteral("INSERT INTO INMAS_X VALUES ") + QString::fromUtf8(item));
        // The store refuses a name it already has.
        basADODB::gCnn.execute(QStringLiteral("CREATE UNIQUE INDEX menu_name ON MENUITEM (ItemName)"));
    }
    long logRows()
    {
        // Counts the log entries of the menu update; the tests below expect one for each refused
        // try.
        return long(vb::Val(basADODB::gCnn.execute(
            QStringLiteral("SELECT count(*) FROM xxAPLOG WHERE ActionID = 'MENU更新'")).value(0)));
    }
};

TEST_P(StoreMenuTest, TheStoresItemsAreReplaced)
{
    // No prefix set: no head-office item is the store's.
    fdVT_OShift::UpdateStoreMenu(exchangePath);
    // Without a prefix even 舊品 stays: the old items must not be deleted when nothing would take
    // their place.
    EXPECT_EQ(menu(), (QStringList{QStringLiteral("1|1|舊品|90|||"), QStringLiteral("20|1|套餐A|300|||")}));

    basADODB::SetParamValue(QStringLiteral("VT_ItemCodePrefix"), QStringLiteral("A"));
    fdVT_OShift::UpdateStoreMenu(exchangePath);
    // 舊品 is gone and the type 20 item untouched. 滷蛋 had a NULL price and gets 0, and its NULL last
    // column becomes an empty remark.
    EXPECT_EQ(menu(), (QStringList{
                          QStringLiteral("1|5|牛肉麵|150|A|A105|5"),
                          QStringLiteral("1|10|滷蛋|0|A|A110|"),
                          QStringLiteral("3|2|套餐A.|250|A|A302|2"),  // its first try was refused
                          QStringLiteral("20|1|套餐A|300|||"),
                      }));
    // The first try of 套餐A is logged; the second, with a dot added to the name, goes in. A refusal
    // that a retry overcomes is logged but not shown to the user.
    EXPECT_EQ(logRows(), 1);
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(StoreMenuTest, AnItemRefusedEveryTimeIsLeftOutAfterFiveTries)
{
    basADODB::SetParamValue(QStringLiteral("VT_ItemCodePrefix"), QStringLiteral("A"));
    // The trigger looks at the code and not the name, so changing the name between tries cannot
    // help and the tries run out.
    failInserts(QStringLiteral("MENUITEM"), QStringLiteral("NEW.ItemCode = 'A105'"));
    fdVT_OShift::UpdateStoreMenu(exchangePath);
    // Only A105 is missing. The items after it still go in and the old item is still removed, so
    // one refused item does not undo the update, on PostgreSQL either.
    EXPECT_EQ(menu(), (QStringList{
                          QStringLiteral("1|10|滷蛋|0|A|A110|"),
                          QStringLiteral("3|2|套餐A.|250|A|A302|2"),
                          QStringLiteral("20|1|套餐A|300|||"),
                      }));
    EXPECT_EQ(logRows(), 6);  // five for the refused item, one for 套餐A
}

TEST_P(StoreMenuTest, AFailureLeavesTheMenuAsItWas)
{
    basADODB::SetParamValue(QStringLiteral("VT_ItemCodePrefix"), QStringLiteral("A"));
    const QStringList before = menu();
    // The item master without its price column: the read fails before anything changes.
    hq(QStringLiteral("ALTER TABLE INMAS_X RENAME COLUMN 銷售價格 TO 售價"));
    fdVT_OShift::UpdateStoreMenu(exchangePath);
    EXPECT_EQ(menu(), before);
    // A store that cannot take the delete: nothing is inserted either.
    hq(QStringLiteral("ALTER TABLE INMAS_X RENAME COLUMN 售價 TO 銷售價格"));
    // Both branches make the delete itself fail: the rule puts a division by zero in its place,
    // the trigger refuses the row. The SQLite trigger fires per row, so it relies on 舊品 being
    // there to delete.
    if (isPostgreSQL())
        basADODB::gCnn.execute(QStringLiteral("CREATE RULE no_delete AS ON DELETE TO MENUITEM DO INSTEAD SELECT 1/0"));
    else
        basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON MENUITEM "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    fdVT_OShift::UpdateStoreMenu(exchangePath);
    EXPECT_EQ(menu(), before);
    // One error for the failed read and one for the failed delete.
    EXPECT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(fmQMVT_SYS_UpdateStoreMenu)")));
}

// A derived fixture does not take over its parent's tests or parameters, so StoreMenuTest needs
// its own line; without one its tests would not run.
INSTANTIATE_TEST_SUITE_P(Engines, HeadOfficeTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, StoreMenuTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

// The export tables, written on the connection the caller gives: an SQLite
// exchange file, or the head-office tables in a PostgreSQL database.
class HeadOfficeExportTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (isPostgreSQL()) {
            exchange = openAnother();
        } else {
            exchange = platform::AdoConnection::create();
            exchange.setConnectionString(basADODB::detail::sqliteConnectionText(path(QStringLiteral("hq.db"))));
            exchange.open();
        }
        createExchangeTables(exchange);
    }
    void TearDown() override
    {
        exchange.close();
        StoreDatabaseTest::TearDown();
    }
    // The row's values as texts, in column order.
    QStringList row(const QString& table)
    {
        // Takes the first row only and in no set order, so the table should hold a single row.
        // SELECT * follows the table definition, so adding or moving a column in headoffice.sql
        // changes the lists expected below. NULL is spelled out to keep it apart from empty text.
        platform::AdoRecordset r = exchange.execute(QStringLiteral("SELECT * FROM ") + table);
        QStringList values;
        if (r.eof())
            return values;
        for (int i = 0; i < r.fieldCount(); ++i)
            values << (vb::IsNull(r.value(i)) ? QStringLiteral("NULL") : vb::CStr(r.value(i)));
        return values;
    }
    QString column(const QString& table, const QString& name)
    {
        // Reads the first row without checking that there is one, so the table must have been
        // written before.
        const QVariant value = exchange.execute(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM ") + table).value(0);
        return vb::IsNull(value) ? QStringLiteral("NULL") : vb::CStr(value);
    }
    struct ColumnValue {
        const char* column;
        const char* value;
    };
    void expectColumns(const QString& table, std::initializer_list<ColumnValue> expected)
    {
        for (const ColumnValue& c : expected)
            EXPECT_EQ(column(table, QString::fromUtf8(c.column)), QString::fromUtf8(c.value)) << c.column;
    }
    platform::AdoConnection exchange;
};

TEST_P(HeadOfficeExportTest, InvoiceAndItsLine)
{
    // Values go by position, 27 in and 28 columns out, because the store id "0102" is split into
    // 01 and 02. The name with a quote, the padded number and "12abc" test the cleaning on the
    // way.
    QVariantList invoice{" AB12345678 ", 0, "O'Neil", "2012/05/03", "14:05:09", "", "12abc", "", 3, 1530,
                         200, 1330, 0, 70, "2012/05/03", 1, "1", 0, "A5", 0, "0102", 10, 15, "4311", "XYZ", "", 0};
    ASSERT_TRUE(fdVT_OShift::fdVarto_Add_INTRA(invoice, exchange));
    // The invoice date becomes 101/05/03 (2012 - 1911 = 101) while Post keeps its western year.
    // "12abc" is cut to the number 12 and the empty text after it becomes 0.
    EXPECT_EQ(row(QStringLiteral("INTRA_x")),
              (QStringList{"AB12345678", "0", "O'Neil", "101/05/03", "14:05:09", "", "12", "0", "3", "1530", "200", "1330",
                           "0", "70", "2012/05/03", "1", "1", "0", "A5", "0", "01", "02", "10", "15", "4311", "XYZ", "",
                           "0"}));
    QVariantList line{1, "AB12345678", "A105", 2, 160, 0, 320, 1, 1, "01", 3, ""};
    ASSERT_TRUE(fdVT_OShift::fdVarto_Add_INTRA_D(line, exchange));
    // The two-character id "01" fills the company column and leaves the store code empty, so 12
    // values make 13 columns; the empty last value is stored as 0.
    EXPECT_EQ(row(QStringLiteral("INTRA_Dx")),
              (QStringList{"1", "AB12345678", "A105", "2", "160", "0", "320", "1", "1", "01", "", "3", "0"}));

    // An empty Post date is NULL.
    exchange.execute(QStringLiteral("DELETE FROM INTRA_x"));
    // Position 14 is Post. The earlier invoice was deleted first because column() reads only the
    // first row.
    invoice[14] = QString();
    ASSERT_TRUE(fdVT_OShift::fdVarto_Add_INTRA(invoice, exchange));
    EXPECT_EQ(column(QStringLiteral("INTRA_x"), QStringLiteral("Post")), QStringLiteral("NULL"));
}

TEST_P(HeadOfficeExportTest, InvoiceRollsGiveBackTheirRowNumber)
{
    for (const char* table : {"INTRAIL_x", "INTRAILP_X"}) {
        // Made afresh for each table, so the number 0 going in is not the one returned by the
        // table before.
        QVariantList roll{0, "0102", "10102", "10102", "7", "AB00000001", "AB00000250"};
        const bool written = QByteArray(table) == "INTRAIL_x" ? fdVT_OShift::fdVarto_Add_INTRAIL(roll, exchange)
                                                              : fdVT_OShift::fdVarto_Add_INTRAILP_X(roll, exchange);
        ASSERT_TRUE(written) << table;
        EXPECT_EQ(row(QString::fromLatin1(table)),
                  (QStringList{"1", "01", "02", "10102", "10102", "7", "AB00000001", "AB00000250"}));
        // The writer changes the caller's list: position 0 comes back with the number the table
        // gave the row, 1 in an empty table.
        EXPECT_EQ(vb::Val(roll[0]), 1);
    }
}

TEST_P(HeadOfficeExportTest, ShiftHandOverAndRegisterTotals)
{
    // Field n holds n, but the dates, times, texts and store id.
    QVariantList handOver;
    // Field n sits at position n - 1. As the numbers all differ, two swapped fields show up as
    // wrong values.
    for (int field = 1; field <= 56; ++field)
        handOver << field;
    handOver[0] = QStringLiteral("2012/05/03 16:05:44");
    handOver[3] = QStringLiteral("2012/05/03");
    handOver[6] = QStringLiteral("AB00000001");
    handOver[38] = QStringLiteral("0102");
    ASSERT_TRUE(fdVT_OShift::fdVarto_Add_INDET(handOver, exchange));
    // Some amounts are a count times a face value: field 37 gives 37 x 210 = 7770, field 40 gives
    // 40 x 100 = 4000, field 43 gives 43 x 50 = 2150. The stored-value card fields 46, 47, 49 and
    // 50 pass through unchanged. The print time loses its seconds.
    expectColumns(QStringLiteral("INDET_x"), {
        {"列印時間", "101/05/03 16:05"}, {"營業日", "101/05/03"},        {"發票號碼起", "AB00000001"},
        {"舊式禮券回收金額", "1900"},    {"舊式禮券盤點金額", "2000"},   {"禮券回收金額", "6800"},
        {"禮券210回收金額", "7770"},     {"公司別", "01"},               {"店別", "02"},
        {"活動餐券100回收金額", "4000"}, {"活動餐券50盤點金額", "2150"}, {"儲值卡盤點筆數", "49"},
        {"儲值卡盤點金額", "50"},        {"儲值卡回收筆數", "47"},       {"儲值卡信用儲值", "46"},
        {"服務金額", "56"},
    });

    // The trailing underscore is needed because register is a reserved word in C++.
    QVariantList register_;
    for (int field = 1; field <= 65; ++field)
        register_ << field;
    register_[0] = QStringLiteral("01");  // a store id of two characters: no store code
    register_[2] = QStringLiteral("2012/05/03");
    register_[4] = QStringLiteral("AB12345678");
    register_[13] = QStringLiteral("2012/05/03 09:01:00");
    ASSERT_TRUE(fdVT_OShift::fdVarto_Add_INPAR(register_, exchange));
    // The first invoice number is stored twice, whole and as 12345678 without its letters. Coupons
    // of 50 are multiplied here too: field 51 gives 51 x 50 = 2550.
    expectColumns(QStringLiteral("INPAR_x"), {
        {"公司別", "01"},           {"店別", ""},                   {"本班發票啟始號碼", "12345678"},
        {"發票號碼起", "AB12345678"}, {"列印時間", "101/05/03 09:01"}, {"禮券回收金額", "8200"},
        {"活動餐券50回收金額", "2550"}, {"服務金額", "65"},
    });
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(HeadOfficeExportTest, AWriterThatFailsSaysSo)
{
    exchange.execute(QStringLiteral("DROP TABLE INTRAIL_x"));
    QVariantList roll{0, "0102", "10102", "10102", "7", "AB00000001", "AB00000250"};
    EXPECT_FALSE(fdVT_OShift::fdVarto_Add_INTRAIL(roll, exchange));
    // After a failed insert the caller's row number stays 0, so it cannot be taken for a written
    // row.
    EXPECT_EQ(vb::Val(roll[0]), 0);
    // Two values where the line writer takes twelve: the call must report failure and return
    // false, not write a partial row.
    QVariantList tooShort{1, 2};
    EXPECT_FALSE(fdVT_OShift::fdVarto_Add_INTRA_D(tooShort, exchange));
    EXPECT_EQ(shownMessages.size(), 2);
    const QString errors = readText(QStringLiteral("ZAN.ERR"));
    // Each entry in the error file names the writer that failed, which tells the two failures
    // apart.
    EXPECT_TRUE(errors.contains(QStringLiteral("(fdVarto_Add_INTRAIL)")));
    EXPECT_TRUE(errors.contains(QStringLiteral("(fdVarto_Add_INTRA_D)")));
}

INSTANTIATE_TEST_SUITE_P(Engines, HeadOfficeExportTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
