// Clearing a business day before its day file is loaded again, on both
// engines: the day's rows of this store go from every table the day file
// holds, other days and other stores stay, and a failure stops the clean-up.
#include <Databases.h>

#include <fdQM3.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

// The helpers fill in just the columns a deletion filters on, the date and perhaps the store;
// whatever else a table has keeps its default.
class ClearTxnDataTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // The store id is a global that outlives a test, so it is set anew each time; rows marked
        // S01 below count as this store's.
        fdQM3::gStoreID = QStringLiteral("S01");
    }
    void insert(const QString& table, const QString& dateColumn, const QDate& day, const QVariant& store = QVariant())
    {
        // Without a store argument the StoreID column is left out of the statement. A null QString
        // is different: wrapped in a QVariant it is still valid, so the column is named and the
        // null string bound.
        if (store.isValid())
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO %1 (%2, StoreID) VALUES (?, ?)").arg(table, dateColumn),
                                   {day, store});
        else
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, dateColumn), {day});
    }
    long count(const QString& table)
    {
        return long(vb::Val(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM ") + table).value(0)));
    }
    const QDate day{2024, 3, 5};
    const QDate nextDay{2024, 3, 6};
};

// The date column has a different name from table to table, so it travels with the table name.
struct DayTable {
    const char* table;
    const char* dateColumn;
};
const DayTable kDayTables[] = {
    {"M_CHECK", "OPDate"},  {"ORDERI", "OPDate"},   {"ORDERH", "OPDate"},     {"INVOICE", "OPDate"},
    {"OCHECK", "OPDate"},   {"M_SLIP", "SlipDate"}, {"MATRPT", "SCDate"},     {"MATORDER", "OrderDate"},
    {"MATIO", "OPDate"},    {"PRODRPT", "ProdDate"}, {"PRODH", "OPDate"},     {"PRODI", "OPDate"},
    {"VCardLog", "TxnDate"}, {"VIPPointI", "TransDate"}, {"UCardLog", "OPDate"}, {"UCardLog2", "OPDate"},
};

TEST_P(ClearTxnDataTest, TheDayGoesFromEveryTableOfTheDayFile)
{
    for (const DayTable& t : kDayTables) {
        insert(QString::fromLatin1(t.table), QString::fromLatin1(t.dateColumn), day);
        insert(QString::fromLatin1(t.table), QString::fromLatin1(t.dateColumn), nextDay);
    }
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO InvE (OPDate, StoreID) VALUES ('2024/03/05', 'S01'), ('2024/03/06', 'S01')"));
    ASSERT_TRUE(fdQM3::ClearTxnData(QStringLiteral("2024/03/05")));
    // Two rows less the one cleared leaves 1; a 2 would mean the table was passed over, a 0 that
    // the date was not looked at.
    for (const DayTable& t : kDayTables)
        EXPECT_EQ(count(QString::fromLatin1(t.table)), 1) << t.table;
    EXPECT_EQ(count(QStringLiteral("InvE")), 1);
    // Nothing of the tickets: their statements are in the activity log.
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("VESNO_H SQL:DELETE FROM VESNO_H WHERE TKDateS = ")));
    EXPECT_TRUE(log.contains(QStringLiteral("VESNO_I SQL:DELETE FROM VESNO_I WHERE ( TKDateS = ")));
    EXPECT_TRUE(log.contains(QStringLiteral("VESNO_I del:0")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(ClearTxnDataTest, OnlyThisStoresRowsGo)
{
    // Three rows of S01 against two of S02: with unequal numbers the logged count 3 and the
    // remaining 2 cannot be confused.
    for (int i = 0; i < 3; ++i)
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO VESNO_H (TKDateS, StoreID) VALUES (?, 'S01')"), {day});
    for (int i = 0; i < 2; ++i)
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO VESNO_H (TKDateS, StoreID) VALUES (?, 'S02')"), {day});
    // This row has its day and store in TKDateU and UStoreID alone, so the deletion must match
    // that pair too, or two rows would be left.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO VESNO_I (TKDateU, UStoreID) VALUES (?, 'S01')"), {day});
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO VESNO_I (TKDateS, StoreID) VALUES (?, 'S02')"), {day});
    insert(QStringLiteral("ORDERI"), QStringLiteral("OPDate"), day, QStringLiteral("S01"));
    insert(QStringLiteral("ORDERI"), QStringLiteral("OPDate"), day, QStringLiteral("S02"));
    insert(QStringLiteral("ORDERI"), QStringLiteral("OPDate"), day, QString());  // no store id: this store's
    // A void bill's StoreID holds its former remark: it goes with the day.
    insert(QStringLiteral("OCHECK"), QStringLiteral("OPDate"), day, QStringLiteral("old remark"));

    ASSERT_TRUE(fdQM3::ClearTxnData(QDate(2024, 3, 5)));
    EXPECT_EQ(count(QStringLiteral("VESNO_H")), 2);
    EXPECT_EQ(count(QStringLiteral("VESNO_I")), 1);
    EXPECT_EQ(count(QStringLiteral("ORDERI")), 1);
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT StoreID FROM ORDERI")).value(0).toString(), QStringLiteral("S02"));
    EXPECT_EQ(count(QStringLiteral("OCHECK")), 0);
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("VESNO_H del:3")));
    // One VESNO_I row goes here and the log does not mention the table, whereas the first test,
    // with none to delete, expects its statement and del:0.
    EXPECT_FALSE(log.contains(QStringLiteral("VESNO_I")));
}

TEST_P(ClearTxnDataTest, NoDateOrAFailedDeletionStops)
{
    insert(QStringLiteral("ORDERI"), QStringLiteral("OPDate"), day);
    // Month 13 is no date, and an empty QVariant is none either: both calls return false before
    // any ORDERI row goes, and without a box.
    EXPECT_FALSE(fdQM3::ClearTxnData(QStringLiteral("2024/13/05")));
    EXPECT_FALSE(fdQM3::ClearTxnData(QVariant()));
    EXPECT_EQ(count(QStringLiteral("ORDERI")), 1);
    EXPECT_TRUE(shownMessages.isEmpty());

    // A missing main table: the box, False; the tables before it are cleared,
    // those after it are not.
    insert(QStringLiteral("PRODH"), QStringLiteral("OPDate"), day);
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE PRODRPT"));
    // Dropped together with PRODRPT, but still missing in the second run, which has to get past
    // it.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE UCardLog2"));
    EXPECT_FALSE(fdQM3::ClearTxnData(QStringLiteral("2024/03/05")));
    EXPECT_EQ(count(QStringLiteral("ORDERI")), 0);
    EXPECT_EQ(count(QStringLiteral("PRODH")), 1);
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_ClearTxnData")));

    // Missing optional tables are passed over.
    basADODB::gCnn.execute(QStringLiteral("CREATE TABLE PRODRPT (ProdDate DATE, StoreID varchar(10))"));
    // The call can be repeated after a failure: the PRODH row that the stopped run left behind
    // goes now.
    EXPECT_TRUE(fdQM3::ClearTxnData(QStringLiteral("2024/03/05")));
    EXPECT_EQ(count(QStringLiteral("PRODH")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ClearTxnDataTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
