// The head office's menu files on both engines: the store keeps its item
// numbers and pictures, sets lose their old parts, categories are replaced
// whole, prices change by name (or by code), and a file that fails changes
// nothing.
#include <Databases.h>

#include <fdMENUITEM.h>
#include <fdQM3.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

// Writes small import files in code page 950, runs the three load routines of fdMENUITEM on them
// and compares the menu tables before and after. Rows go in through item(), files through file(),
// and results come back as strings from items() and appLog(), so that a whole table is compared in
// one step. The tests share the connection basADODB::gCnn and the edition name fdQM3::gCustApp,
// which SetUp resets. Besides the rows, the tests check how a load reports: its return value, the
// message it fills, the application log, ZAN.LOG, ZAN.ERR and the boxes in shownMessages.
class MenuFilesTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the insert below already goes through
        // basADODB::gCnn.
        StoreDatabaseTest::SetUp();
        // PriceChangeFile sets this global to TULO, which makes ProcPCfile match by item code.
        // Without the reset that edition would leak into the next test run in the same process.
        fdQM3::gCustApp.clear();
        // Only categories 5 and 6 exist at the start. The price file relies on 7 being unknown,
        // and the category file on ending with one row once 6 is deleted.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (5, '麵'), (6, '飯')"));
    }
    // Each line ends with CR LF, the last one too, and the text is encoded in code page 950 rather
    // than UTF-8. The full path comes back, ready to pass to a load routine.
    QString file(const QString& name, const QStringList& lines)
    {
        writeBytes(name, platform::Cp950::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return path(name);
    }
    // Price1 is fixed at 1, so a row that a load left alone shows up as "/1/" in items(). For a
    // part in category 10001 the remark holds the name of the set it belongs to, which is how a
    // load finds the old parts of a set.
    void item(int typeNo, int itemNo, const QString& name, const QString& remark = QString(), const QString& img = QString())
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Remark, ImgFile, Price1) "
                                              "VALUES (?, ?, ?, ?, ?, 1)"),
                               {typeNo, itemNo, name, remark, img});
    }
    // "typeNo/itemNo/name/price1/imgfile" of every item, in order.
    QStringList items()
    {
        QStringList result;
        // The fixed order lets the lists be compared whole. Numbers go through Val before CStr so
        // that one expected text, such as 5/3/牛肉麵/120/store.jpg, serves both engines.
        for (platform::AdoRecordset rs = basADODB::gCnn.execute(
                 QStringLiteral("SELECT TypeNo, ItemNo, ItemName, Price1, ImgFile FROM MENUITEM ORDER BY TypeNo, ItemNo"));
             !rs.eof(); rs.moveNext())
            result.append(QStringList{vb::CStr(vb::Val(rs.value(0))), vb::CStr(vb::Val(rs.value(1))), vb::CStr(rs.value(2)),
                                      vb::CStr(vb::Val(rs.value(3))), vb::CStr(rs.value(4))}
                              .join(u'/'));
        return result;
    }
    // Ordered by row number, so first() is the oldest entry, which the category test relies on.
    QStringList appLog()
    {
        QStringList result;
        for (platform::AdoRecordset rs = basADODB::gCnn.execute(QStringLiteral("SELECT LogMsg FROM xxAPLOG ORDER BY RNo"));
             !rs.eof(); rs.moveNext())
            result.append(vb::CStr(rs.value(0)));
        return result;
    }
    long count(const QString& table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement. Pass
        // only names written in the tests.
        return long(vb::Val(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM ") + table).value(0)));
    }
};

// Fourteen columns, so a data line under this header needs fourteen values. The order differs from
// kPriceHeader, which has no ImgFile.
const QString kItemColumns = QStringLiteral(
    "TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,Remark,AvailTime,CtrlFlag");

TEST_P(MenuFilesTest, StoreFileKeepsTheStoresNumbersAndPictures)
{
    // Same name as a line of the file but another number and picture: the row has to keep 3 and
    // store.jpg and take only the price 120.
    item(5, 3, QStringLiteral("牛肉麵"), QString(), QStringLiteral("store.jpg"));
    // Not named in the file, so it stays with its price 1, and it occupies number 1, which the
    // file wants for the soup noodles.
    item(5, 1, QStringLiteral("陽春麵"));
    // A part of 套餐A. The file brings that set anew with item type S1, and the load removes this
    // part.
    item(10001, 1, QStringLiteral("舊配菜"), QStringLiteral("套餐A"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO SHIFT (ShiftID, ShiftName) VALUES ('9', 'old')"));
    // The shift name has a comma inside its quotes and Joe''s a doubled quote, so splitting at
    // each comma or keeping both quotes would show. The short item line is the ninth of the file,
    // counting section names and headers, which is the number expected in ZAN.LOG.
    const QString menu = file(QStringLiteral("store.txt"), {
        QStringLiteral("TABLECSV_SHIFT"), QStringLiteral("ShiftID,ShiftName,TimeB"),
        QStringLiteral("'1','早班, 上午','0600'"),
        QStringLiteral("TABLECSV_MENUITEM"), kItemColumns,
        QStringLiteral("5,901,'牛肉麵','B01','',120,0,0,'K1','','hq.jpg','','',''"),
        QStringLiteral("5,1,'Joe''s 湯麵','B02','',90,0,0,'K1','','hq2.jpg','','',''"),
        QStringLiteral("6,2,'套餐A','S','S1',200,0,0,'','','','','',''"),
        QStringLiteral("5,2,'too short'"),
        QStringLiteral("FILEDATE,2024/03/01"),
    });
    ASSERT_TRUE(fdMENUITEM::LoadStoreMenu_KeepItemNo(menu));
    EXPECT_EQ(items(), (QStringList{
                           QStringLiteral("5/1/陽春麵/1/"),
                           QStringLiteral("5/3/牛肉麵/120/store.jpg"),   // the store's number and picture
                           QStringLiteral("5/4/Joe's 湯麵/90/hq2.jpg"),  // 1 was taken: the highest + 1
                           QStringLiteral("6/2/套餐A/200/"),             // its old parts are gone
                       }));
    platform::AdoRecordset shift = basADODB::gCnn.execute(QStringLiteral("SELECT ShiftID, ShiftName FROM SHIFT"));
    EXPECT_EQ(vb::CStr(shift.value(1)), QStringLiteral("早班, 上午"));
    // The old shift 9 is gone: SHIFT is replaced by the file's rows, while MENUITEM is merged by
    // name.
    EXPECT_EQ(count(QStringLiteral("SHIFT")), 1);
    // A short line in the MENUITEM section is logged and skipped, and the load still succeeds. In
    // the SHIFT section a line of the wrong width fails the whole file, as the next test shows.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("格式錯誤, 行:9/5,2,'too short'")));
    EXPECT_TRUE(appLog().contains(QStringLiteral("載入分店共用資料檔OK(KeepItemNo)")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(MenuFilesTest, StoreFileThatFailsChangesNothing)
{
    item(5, 1, QStringLiteral("陽春麵"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO SHIFT (ShiftID, ShiftName) VALUES ('9', 'old')"));
    const QStringList before = items();
    struct Case {
        const char* name;
        QStringList lines;
    };
    // Each case breaks the first section in its own way. In the last one a good row comes before
    // the row with three values for two columns.
    const Case cases[] = {
        {"unknown column", {QStringLiteral("TABLECSV_SHIFT"), QStringLiteral("ShiftID,Nonsense"), QStringLiteral("'1','x'")}},
        {"unknown table", {QStringLiteral("TABLECSV_NOTATABLE"), QStringLiteral("A"), QStringLiteral("1")}},
        {"a name that is SQL", {QStringLiteral("TABLECSV_SHIFT; DROP TABLE MENUITEM"), QStringLiteral("ShiftID"), QStringLiteral("'1'")}},
        {"a line of the wrong width", {QStringLiteral("TABLECSV_SHIFT"), QStringLiteral("ShiftID,ShiftName"),
                                       QStringLiteral("'1','a'"), QStringLiteral("'2','b','c'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the check for exactly one box counts this load alone.
        shownMessages.clear();
        QStringList lines = c.lines;
        // A valid menu section follows the broken one. Had the load gone on after the error, item
        // 5/7 would appear in items().
        lines << QStringLiteral("TABLECSV_MENUITEM") << kItemColumns
              << QStringLiteral("5,7,'新麵','','',50,0,0,'','','','','',''");
        EXPECT_FALSE(fdMENUITEM::LoadStoreMenu_KeepItemNo(file(QStringLiteral("bad.txt"), lines)));
        EXPECT_EQ(shownMessages.size(), 1);
        EXPECT_EQ(items(), before);
        EXPECT_EQ(count(QStringLiteral("SHIFT")), 1);
    }
    EXPECT_FALSE(fdMENUITEM::LoadStoreMenu_KeepItemNo(path(QStringLiteral("missing.txt"))));
}

TEST_P(MenuFilesTest, CategoryFileReplacesWholeCategories)
{
    item(5, 1, QStringLiteral("陽春麵"));
    item(6, 1, QStringLiteral("滷肉飯"));
    // A part of 套餐B, which the category file brings in again under category 5. It has to go
    // although category 10001 is not named in the file.
    item(10001, 1, QStringLiteral("舊配菜"), QStringLiteral("套餐B"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUNOTE (TypeNo, ListNo, ItemNote) VALUES (6, 1, '少飯')"));
    // Category 5 is replaced with its items, while the name *delete* removes category 6 together
    // with its items and notes. Two commas with nothing between them give an empty field, and a
    // value between # signs is a date.
    const QString categories = file(QStringLiteral("tc.txt"), {
        QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeNo,TypeName,Price1Cap,CtrlFlag"),
        QStringLiteral("5,'新麵類','大','X'"),
        QStringLiteral("6,'*delete*','',''"),
        QStringLiteral("TABLECSV_MENUITEM"), QStringLiteral("TypeNo,ItemNo,ItemName,ItemType,Price1,Remark,UpdDate"),
        QStringLiteral("5,1,'乾麵','',60,,#2024/03/01#"),
        QStringLiteral("5,2,'套餐B','S1',150,,"),
    });
    QString message;
    ASSERT_TRUE(fdMENUITEM::fdMENUITEM_ProcTCfile(categories, &message));
    // The deleted category counts too: one replaced and one deleted make 2.
    EXPECT_EQ(message, QStringLiteral("異動類別數: 2"));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("5/1/乾麵/60/"), QStringLiteral("5/2/套餐B/150/")}));
    EXPECT_EQ(count(QStringLiteral("MENUTYPE")), 1);
    EXPECT_EQ(count(QStringLiteral("MENUNOTE")), 0);
    // The item number alone is enough here, because 5/1 is the only item left with number 1.
    platform::AdoRecordset rs = basADODB::gCnn.execute(QStringLiteral("SELECT Remark, UpdDate FROM MENUITEM WHERE ItemNo = 1"));
    EXPECT_TRUE(vb::IsNull(rs.value(0)) || vb::IsEmpty(rs.value(0)));  // an empty field is NULL
    EXPECT_EQ(rs.value(1).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(appLog().first(), QStringLiteral("處理類別更新檔:") + categories);

    // Without a TypeNo column, or with a line the database refuses: nothing changes.
    const QStringList before = items();
    EXPECT_FALSE(fdMENUITEM::fdMENUITEM_ProcTCfile(file(QStringLiteral("tc2.txt"), {
        QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeName"), QStringLiteral("'x'")})));
    EXPECT_TRUE(appLog().contains(QStringLiteral("類別更新檔欄位名稱錯誤")));
    // The line without a number comes last, after lines for 5 and 6. That the items and the single
    // category are unchanged shows that the work of the earlier lines is undone as well.
    EXPECT_FALSE(fdMENUITEM::fdMENUITEM_ProcTCfile(file(QStringLiteral("tc3.txt"), {
        QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeNo,TypeName"), QStringLiteral("5,'*DELETE*'"),
        QStringLiteral("6,'fine'"), QStringLiteral(",'no number'")})));
    EXPECT_EQ(items(), before);
    EXPECT_EQ(count(QStringLiteral("MENUTYPE")), 1);
    EXPECT_TRUE(shownMessages.isEmpty());  // the category file reports silently
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdMENUITEM_ProcTCfile")));
}

// Thirteen columns and no ImgFile, which is why a changed item ends up without its picture.
// ProcPCfile insists on the first three names in this order.
const QString kPriceHeader = QStringLiteral(
    "TypeNo,ItemNo,ItemName,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ItemCode,Remark,CtrlFlag,AvailTime");

TEST_P(MenuFilesTest, PriceChangeFile)
{
    item(5, 3, QStringLiteral("牛肉麵"), QString(), QStringLiteral("store.jpg"));
    item(5, 4, QStringLiteral("陽春麵"));
    // Category 10001 has no row in MENUTYPE, yet its items may be changed. Category 7 has none
    // either and is refused.
    item(10001, 1, QStringLiteral("刪我"), QStringLiteral("刪我"));
    const QString prices = file(QStringLiteral("pc.txt"), {
        kPriceHeader,
        QStringLiteral("5,2,'牛肉麵','',130,0,0,'','','B01','','',''"),     // store number stays, picture cleared
        QStringLiteral("5,4,'新品','',70,0,0,'','','','','',''"),           // 4 is taken
        QStringLiteral("5,0,'陽春麵','',0,0,0,'','','','','',''"),          // deleted, not counted
        QStringLiteral("10001,0,'刪我','',5,0,0,'','','','刪我','',''"),     // an item of a set category
        QStringLiteral("7,1,'沒類別','',1,0,0,'','','','','',''"),
        QStringLiteral("5,1,'少欄位'"),
    });
    QString message;
    ASSERT_TRUE(fdMENUITEM::ProcPCfile(prices, &message));
    // Counted are the two changed items and the new one. The deletion and the two skipped lines
    // are not.
    EXPECT_EQ(message, QStringLiteral("異動品項數: 3"));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("5/3/牛肉麵/130/"), QStringLiteral("5/5/新品/70/"),
                                    QStringLiteral("10001/1/刪我/5/")}));
    const QStringList log = appLog();
    EXPECT_TRUE(log.contains(QStringLiteral("刪除項目:陽春麵, 類別代號:5")));
    EXPECT_TRUE(log.contains(QStringLiteral("變價項目:新品, 類別代號:5")));
    EXPECT_TRUE(log.contains(QStringLiteral("變價檔項目類別無法對應, Line:6")));
    EXPECT_TRUE(log.contains(QStringLiteral("變價檔資料格式錯誤, Line:7")));

    // By item code in the TULO edition: every item with the code changes in place.
    fdQM3::gCustApp = QStringLiteral("TULO");
    ASSERT_TRUE(fdMENUITEM::ProcPCfile(file(QStringLiteral("pc2.txt"), {
        kPriceHeader, QStringLiteral("6,9,'牛肉麵(大)','',150,0,0,'','','B01','','',''")}), &message));
    // The row keeps its place 5/3 although the line says 6/9; only name and price follow the file.
    // The log entry below names category 6, the one from the line.
    EXPECT_EQ(items().first(), QStringLiteral("5/3/牛肉麵(大)/150/"));
    EXPECT_TRUE(appLog().contains(QStringLiteral("變價項目:B01, 品名:牛肉麵(大), 類別代號:6")));

    // A header that does not begin TypeNo,ItemNo,ItemName is refused whole.
    const QStringList before = items();
    // The three names are right but two are swapped, so it is the order that gets the file
    // refused.
    EXPECT_FALSE(fdMENUITEM::ProcPCfile(file(QStringLiteral("pc3.txt"), {
        QStringLiteral("TypeNo,ItemName,ItemNo"), QStringLiteral("5,'x',1")})));
    EXPECT_TRUE(appLog().contains(QStringLiteral("變價檔第一行欄位名稱錯誤")));
    EXPECT_EQ(items(), before);
    EXPECT_TRUE(shownMessages.isEmpty());
}

// Runs each test above once per engine, with engineName supplying the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, MenuFilesTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
