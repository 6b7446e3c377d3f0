// Table-CSV files on both engines: a round trip of a table holding a Chinese
// text with an apostrophe and a comma, a NULL text, a NULL number and a date,
// byte for byte; the loaders' checks of names and values; the tab dump.
#include <Cp950.h>
#include <Databases.h>
#include <basADODB.h>
#include <basBase.h>

#include <QBuffer>
#include <QDir>
#include <gtest/gtest.h>

using testsupport::Engine;

namespace {

// Each test starts from a store on the engine given by its parameter; addItems fills two rows and
// dump turns them into bytes that can be compared.
class DumpsTest : public testsupport::StoreDatabaseTest {
protected:
    void addItems()
    {
        // RNo is left to the database, and so are columns such as TypeNo, ItemType and Amt, whose
        // defaults of 0 and empty text appear in kExpected.
        const QString insert = QStringLiteral(
            "INSERT INTO ORDERI (OPDate, OrderPID, OrderDate, OrderTime, TblName, TblSeq, ListNo, ItemName, Price, Qty, "
            "Remark, FileDate) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The item name has a blank at each end, an apostrophe and a comma. The dump trims the
        // blanks, doubles the apostrophe and keeps the comma inside the quotes.
        basADODB::gCnn.execute(insert, {QStringLiteral("內用5號-12"), QDate(2024, 5, 5), QStringLiteral("13:05:09"),
                                        QStringLiteral("內用5號"), 12, 1, QStringLiteral(" 王's 牛肉麵,大碗 "), 150.5, 2,
                                        QVariant(), QDateTime(QDate(2024, 5, 5), QTime(13, 5, 9))});
        // The second row holds the NULL date and the NULL price. Its FileDate at midnight checks
        // that the time is still written out as 00:00:00.
        basADODB::gCnn.execute(insert, {QStringLiteral("外帶1號-13"), QVariant(), QStringLiteral("13:06:00"),
                                        QStringLiteral("外帶1號"), 13, 1, QStringLiteral("紅茶"), QVariant(), 1,
                                        QStringLiteral("少冰"), QDateTime(QDate(2024, 5, 5), QTime(0, 0))});
    }
    QByteArray dump(const QString& title)
    {
        // Without the ORDER BY the engines would be free to return the rows in different orders,
        // and the bytes could not be compared.
        platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI ORDER BY RNo"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this helper must
        // return one.
        EXPECT_TRUE(basADODB::SaveDDTable(title, rows, buffer));
        // Saving reads the recordset to its end, so a caller that wants the rows again has to
        // query again or move back.
        EXPECT_TRUE(rows.eof());
        return buffer.data();
    }
};

// The 29 names are the table's 30 columns without the leading RNo. Texts and dates are quoted and
// numbers are bare; a NULL text is written as '', a NULL number as 0, and only a NULL date as
// NULL.
const char* kExpected =
    "TABLECSV_ORDERI\r\n"
    "OPDate,OrderPID,OrderDate,OrderTime,TblName,TblSeq,TypeNo,ListNo,ItemName,ItemType,Price,Qty,Amt,PriceType,"
    "PriceCap,KPort,POSID,DelMark,KPMark,Remark,FileDate,UpdDate,ItemCode,OrderUserID,RefCheckNo,RefKPType,"
    "ServType,KSMark,StoreID\r\n"
    "NULL,'內用5號-12','2024/05/05 00:00:00','13:05:09','內用5號',12,0,1,'王''s 牛肉麵,大碗','',150.5,2,0,'','','',"
    "'','','','','2024/05/05 13:05:09',NULL,'','','','','','',''\r\n"
    "NULL,'外帶1號-13',NULL,'13:06:00','外帶1號',13,0,1,'紅茶','',0,1,0,'','','','','','','少冰',"
    "'2024/05/05 00:00:00',NULL,'','','','','','',''\r\n";

TEST_P(DumpsTest, TableCsvRoundTripIsByteExact)
{
    addItems();
    QByteArray first = dump(QStringLiteral("TABLECSV_ORDERI"));
    EXPECT_EQ(platform::Cp950::decode(first), QString::fromUtf8(kExpected));

    // Write the section without its title line, load it into the emptied
    // table, and dump again: the same bytes.
    QByteArray body = first.mid(first.indexOf("\r\n") + 2);
    writeBytes(QStringLiteral("ORDERI.csv"), body);
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
    QString table = QStringLiteral("ORDERI");
    long lines = 0, errors = 0;
    ASSERT_TRUE(basADODB::LoadText2DB(path(QStringLiteral("ORDERI.csv")), table, basADODB::gCnn, lines, errors));
    // The names line is not counted, only the two lines of values.
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(errors, 0) << readText(QStringLiteral("ZAN.LOG")).toStdString();
    // The reloaded rows may have other RNo values than before; the dump leaves RNo out, so only
    // their order has to be the same.
    EXPECT_EQ(dump(QStringLiteral("TABLECSV_ORDERI")), first);

    // NULL texts came back as empty texts, NULL numbers as 0, NULL dates as NULL.
    platform::AdoRecordset row = basADODB::gCnn.execute(QStringLiteral("SELECT Remark, Price, OrderDate FROM ORDERI ORDER BY RNo"));
    EXPECT_EQ(row.value(0).toString(), QString());
    // A null QString equals an empty one, so the comparison above cannot tell NULL from an empty
    // text; this check does.
    EXPECT_FALSE(row.value(0).isNull());
    row.moveNext();
    EXPECT_EQ(row.value(1).toDouble(), 0);
    EXPECT_TRUE(row.value(2).isNull());
    if (!isPostgreSQL()) {  // the stored form of dates on SQLite
        // Appending '' turns the column into a text expression, so the characters as stored are
        // compared and not a date converted on reading.
        EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT FileDate || '' FROM ORDERI ORDER BY RNo")).value(0).toString(),
                  QStringLiteral("2024-05-05 13:05:09"));
    }
}

TEST_P(DumpsTest, SaveRST2CSVWritesFieldsAndValuesOrNothing)
{
    addItems();
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI ORDER BY RNo"));
    ASSERT_TRUE(basADODB::SaveRST2CSV(rows, path(QStringLiteral("out.csv"))));
    // The expected text minus its title: the +2 steps over the "\r\n" that ends the first line.
    QByteArray expected = QByteArray(kExpected).mid(QByteArray(kExpected).indexOf("\r\n") + 2);
    EXPECT_EQ(platform::Cp950::decode(readBytes(QStringLiteral("out.csv"))), QString::fromUtf8(expected));

    writeBytes(QStringLiteral("keep.csv"), "old");
    platform::AdoRecordset none = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo < 0"));
    // With no rows the function returns false before it touches the file, so an earlier export
    // survives.
    EXPECT_FALSE(basADODB::SaveRST2CSV(none, path(QStringLiteral("keep.csv"))));
    EXPECT_EQ(readBytes(QStringLiteral("keep.csv")), QByteArray("old"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(basADODB::SaveDDTable(QStringLiteral("TABLECSV_ORDERI"), none, buffer));
    // SaveDDTable also returns false on an empty recordset, but by then its title line is already
    // in the buffer.
    EXPECT_EQ(buffer.data(), QByteArray("TABLECSV_ORDERI\r\n"));

    // A first field that is not RNo stays; RNo elsewhere is written.
    platform::AdoRecordset picked = basADODB::gCnn.execute(QStringLiteral("SELECT ListNo, RNo FROM ORDERI ORDER BY RNo"));
    ASSERT_TRUE(basADODB::SaveRST2CSV(picked, path(QStringLiteral("picked.csv"))));
    EXPECT_EQ(readBytes(QStringLiteral("picked.csv")), QByteArray("ListNo,RNo\r\n1,1\r\n1,2\r\n"));
}

TEST_P(DumpsTest, LoadersCheckNamesAndCountValuesPerLine)
{
    // The names may be in single quotes, double quotes or none, and a date may stand between "#".
    // The second line has five values for four names and must be the one refused.
    writeBytes(QStringLiteral("codes.csv"),
               platform::Cp950::encode(QStringLiteral("'CodeType',\"Code\",Dscp,FileDate\r\n"
                                                      "'PayType','1','現金,找零','2024/05/05 13:05:09'\r\n"
                                                      "'PayType','2','信用卡','x',9\r\n"
                                                      "'PayType','3','O''Brien',#2024/05/06#\r\n")));
    QString table = QStringLiteral("xxCODE");
    long lines = 0, errors = 0;
    ASSERT_TRUE(basADODB::LoadText2DB(path(QStringLiteral("codes.csv")), table, basADODB::gCnn, lines, errors));
    // A refused line counts in both figures: three lines read, one of them an error.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("行號:2欄位數不符,'PayType','2','信用卡','x',9")));
    platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT Dscp, FileDate FROM xxCODE ORDER BY Code"));
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("現金,找零"));
    rows.moveNext();
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(rows.value(1).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));

    // The strict loader stops at the bad line with the error box; rows before it stay.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxCODE"));
    EXPECT_FALSE(basADODB::LoadTextToDB(path(QStringLiteral("codes.csv")), table, basADODB::gCnn, lines));
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM xxCODE")).value(0).toInt(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("LoadTextToDB")));

    // Names that are not the database's own are refused before any row.
    writeBytes(QStringLiteral("bad.csv"), "CodeType,Code;DROP TABLE xxCODE\r\n'a','b'\r\n");
    EXPECT_FALSE(basADODB::LoadText2DB(path(QStringLiteral("bad.csv")), table, basADODB::gCnn, lines, errors));
    QString otherTable = QStringLiteral("xxCODE;DROP TABLE xxNO");
    EXPECT_FALSE(basADODB::LoadText2DB(path(QStringLiteral("codes.csv")), otherTable, basADODB::gCnn, lines, errors));
    // Both tables named in the two DROP texts must still be there, which shows that neither text
    // was run.
    EXPECT_FALSE(basADODB::gCnn.tableColumns(QStringLiteral("xxNO")).isEmpty());
    EXPECT_FALSE(basADODB::gCnn.tableColumns(QStringLiteral("xxCODE")).isEmpty());
}

TEST_P(DumpsTest, DumpTableWritesTabsAndEmptyNulls)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', NULL, ?)"),
                           {QDateTime(QDate(2024, 5, 5), QTime(13, 5, 9))});
    // A link at the dump's name is replaced, not written through.
    writeBytes(QStringLiteral("victim.txt"), "not the dump's");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim.txt")), path(QStringLiteral("p.txt"))));
    // Starting at -1 shows that the 0 checked below was written by DumpTable and not just left
    // over.
    double elapsed = -1;
    ASSERT_TRUE(basADODB::DumpTable(basADODB::gCnn, QStringLiteral("xxPARAM"), path(QStringLiteral("p.txt")), &elapsed));
    // Unlike the CSV there is no line of names and no quoting, the leading number column is kept,
    // and a NULL is simply nothing between two tabs.
    EXPECT_EQ(readBytes(QStringLiteral("p.txt")), QByteArray("1\tOPDATE\t\t\t\t2024/05/05 13:05:09\t\r\n"));
    EXPECT_EQ(readBytes(QStringLiteral("victim.txt")), QByteArray("not the dump's"));
    EXPECT_EQ(elapsed, 0);  // the clock stands still in the tests
}

// The old dump stays until the new one is whole: a query that fails, or a
// name that is no table of the store, leaves it as it was.
TEST_P(DumpsTest, ADumpThatFailsLeavesTheOldFile)
{
    if (isPostgreSQL()) {
        // PostgreSQL accepts this view and fails only when it is read, on the division by zero.
        // SQLite would return NULL for that, so there the view loses its table instead.
        basADODB::gCnn.execute(QStringLiteral("CREATE VIEW broken AS SELECT 1 / (count(*) - count(*)) AS x FROM xxPARAM"));
    } else {
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE gone (x INTEGER)"));
        basADODB::gCnn.execute(QStringLiteral("CREATE VIEW broken AS SELECT * FROM gone"));
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE gone"));
    }
    writeBytes(QStringLiteral("p.txt"), "the last good dump\r\n");
    // "xxPARAM --" would run as valid SQL, since the rest is a comment, so only a check of the
    // name itself can refuse it; "broken" exists but cannot be read.
    for (const char* table : {"broken", "xxPARAM --", "NoSuchTable"}) {
        // Cleared for each name, so that the count of 1 below belongs to this call alone.
        shownMessages.clear();
        EXPECT_FALSE(basADODB::DumpTable(basADODB::gCnn, QString::fromLatin1(table), path(QStringLiteral("p.txt")))) << table;
        EXPECT_EQ(readBytes(QStringLiteral("p.txt")), QByteArray("the last good dump\r\n")) << table;
        // ASSERT, because the next line reads the first message and must not run when there is
        // none.
        ASSERT_EQ(shownMessages.size(), 1) << table;
        EXPECT_TRUE(shownMessages[0].startsWith(QStringLiteral("處理程序: (DumpTable)"))) << table;
    }
    // The pattern also catches a temporary file whose name starts with that of the dump.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("p.txt*")}, QDir::Files), QStringList{QStringLiteral("p.txt")})
        << "no unfinished file left beside it";
}

// Both engines are held to the same kExpected, so a difference in how one of them returns dates,
// numbers or NULLs fails here.
INSTANTIATE_TEST_SUITE_P(Engines, DumpsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), testsupport::engineName);

}  // namespace
