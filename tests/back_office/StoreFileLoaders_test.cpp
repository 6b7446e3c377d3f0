// The loaders of the head office's files on both engines: the store
// settings file line by line, the file-date check, the customer file that
// adds only new customers, the "TABLECSV:" tables and the shared store data
// file, which is loaded whole or not at all.
#include <Databases.h>

#include <fdQM3.h>
#include <fdQM3_DayFiles.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

// Fixture for the loader tests. Files are written in code page 950, the encoding the loaders are
// given their Chinese texts in, and results are read back from the tables by SQL.
class StoreFileLoadersTest : public StoreDatabaseTest {
protected:
    void write(const QString& name, const QString& text) { writeBytes(name, platform::Cp950::encode(text)); }
    QString value(const QString& sql, const QVariantList& values = {})
    {
        platform::AdoRecordset row = basADODB::gCnn.execute(sql, values);
        // The marker tells a missing row from a row whose value is empty.
        return row.eof() ? QStringLiteral("<none>") : vb::CStr(row.value(0));
    }
};

TEST_P(StoreFileLoadersTest, TheStoreSettingsFileSetsParametersAndCodesLineByLine)
{
    // Code 5 has to exist beforehand, so the XXX line in the file has something to remove.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '5', '現金')"));
    write(QStringLiteral("XX.txt"), QStringLiteral("PARAM,StoreName,新店\r\nPARAM,OPDATE\r\nCODE,PayType,5,現金,XXX\r\n"
                                                   "CODE,PayType,6,禮券,ADD\r\njunk\r\nOTHER,x\r\n"));
    ASSERT_TRUE(fdQM3::LoadStoreXXFile(path(QStringLiteral("XX.txt"))));
    EXPECT_EQ(value(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'StoreName'")), QStringLiteral("新店"));
    EXPECT_EQ(value(QStringLiteral("SELECT Remark FROM xxPARAM WHERE ParamID = 'StoreName'")), QStringLiteral("BHQ"));
    // XXX in the last place removes the code, while ADD puts it in.
    EXPECT_EQ(value(QStringLiteral("SELECT Dscp FROM xxCODE WHERE Code = '5'")), QStringLiteral("<none>"));
    EXPECT_EQ(value(QStringLiteral("SELECT Dscp FROM xxCODE WHERE Code = '6'")), QStringLiteral("禮券"));
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("行號2格式錯誤:PARAM,OPDATE")));
    EXPECT_TRUE(log.contains(QStringLiteral("無效行號5, Skip:junk")));
    EXPECT_TRUE(log.contains(QStringLiteral("設定參數StoreName=新店")));
    EXPECT_FALSE(fdQM3::LoadStoreXXFile(path(QStringLiteral("missing.txt"))));
}

TEST_P(StoreFileLoadersTest, AFileIsNewerThanTheLastOneLoadedByItsFileDate)
{
    struct Case {
        const char* fileText;
        const char* lastFileDate;  // nullptr: no parameter
        bool newer;
    };
    // A file is refused only if it has a date and that date is not later than the stored one; the
    // same second counts as not newer. Without a date in the file, or without a stored one, the
    // file is accepted.
    const Case cases[] = {
        {"TABLECSV_TBLAREA\r\n", "2024/01/02 10:00:00", true},
        {"FILEDATE_2024/01/02 09:00:00\r\n", "2024/01/02 10:00:00", false},
        {"FILEDATE_2024/01/02 10:00:00\r\n", "2024/01/02 10:00:00", false},
        {"FILEDATE_2024/01/03 00:00:00\r\n", "2024/01/02 10:00:00", true},
        {"FILEDATE_2024/01/03 00:00:00\r\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileText);
        // Clears the previous case's date, which would otherwise still be there for the case that
        // needs none.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (c.lastFileDate)
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('LastFileDate', ?)"),
                                   {QString::fromLatin1(c.lastFileDate)});
        write(QStringLiteral("S.txt"), QString::fromLatin1(c.fileText));
        QString fileDate = QStringLiteral("unchanged");
        EXPECT_EQ(fdQM3::CanUpdateData(path(QStringLiteral("S.txt")), fileDate), c.newer);
    }
    QString fileDate;
    EXPECT_FALSE(fdQM3::CanUpdateData(path(QStringLiteral("missing.txt")), fileDate));
}

TEST_P(StoreFileLoadersTest, TheCustomerFileAddsOnlyNewCustomers)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO CUST (CustNo, CustName) VALUES ('C1', '老客人')"));
    // The first line names the columns. C1 is known already, C2 has a comma inside its quotes that
    // must not split the name, and C3 has four values for three columns.
    write(QStringLiteral("CUST.txt"), QStringLiteral("'CustNo','CustName','Tel1'\r\n"
                                                     "'C1','改名','02'\r\n"
                                                     "'C2','陳, 小姐','03'\r\n"
                                                     "'C3','too','many','values'\r\n"));
    long read = 0, added = 0, failed = 0;
    ASSERT_TRUE(fdQM3::LoadCustUpdate(path(QStringLiteral("CUST.txt")), read, added, failed));
    // The three lines read are one added, one failed and one known customer, who is in neither of
    // the other counts. One bad line does not stop the load.
    EXPECT_EQ(read, 3);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CustName FROM CUST WHERE CustNo = 'C1'")), QStringLiteral("老客人"));
    EXPECT_EQ(value(QStringLiteral("SELECT CustName FROM CUST WHERE CustNo = 'C2'")), QStringLiteral("陳, 小姐"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("無法新增客戶: 'C3'")));
}

TEST_P(StoreFileLoadersTest, TablesAreAddedToOrLoadedWhole)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (1, '麵類')"));
    // The first section has no header and no rows, and the next one must still be loaded. Type 2
    // joins the type 1 already in the table, which makes 2 rows.
    write(QStringLiteral("CSV.txt"), QStringLiteral("TABLECSV:MENUNOTE\r\nTABLECSV:MENUTYPE\r\nTypeNo,TypeName\r\n2,'飯類'\r\n"));
    ASSERT_TRUE(fdQM3::LoadCSVtables(path(QStringLiteral("CSV.txt")), basADODB::gCnn));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM MENUTYPE")), QStringLiteral("2"));

    write(QStringLiteral("STORE.txt"), QStringLiteral("FILEDATE_2024/01/03 00:00:00\r\nTABLECSV_MENUITEM\r\n"
                                                      "TypeNo,ItemNo,ItemName\r\n1,1,'牛肉麵'\r\n1,2,'湯麵'\r\n"));
    ASSERT_TRUE(fdQM3::LoadStoreMenu(path(QStringLiteral("STORE.txt"))));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM MENUITEM")), QStringLiteral("2"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("轉入MenuItem筆數:2")));

    // A file that fails on its last line leaves the emptied table as it was.
    write(QStringLiteral("STORE.txt"), QStringLiteral("TABLECSV_MENUITEM\r\nTypeNo,ItemNo,ItemName\r\n3,1,'燙青菜'\r\n3,2\r\n"));
    // The last line has two values for three columns. By then item 3,1 was already accepted, so
    // the two old items come back only if the emptying and the inserts are undone together.
    EXPECT_FALSE(fdQM3::LoadStoreMenu(path(QStringLiteral("STORE.txt"))));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM MENUITEM")), QStringLiteral("2"));
    // The number counts the lines of the file, including the table line and the header: the short
    // row is the fourth line.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("LoadStoreMenu:資料行數:4")));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreFileLoadersTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
