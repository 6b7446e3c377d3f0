// The day files on both engines: a realistic day written by the day backups
// and loaded back into an emptied store gives the same rows; the master
// tables likewise; the files' bytes for one section of each kind; a loader
// given a broken file leaves the store as it was; a backup that fails
// leaves no file under its name.
#include <Databases.h>

#include <fdQM3.h>
#include <fdQM3_DayFiles.h>
#include <fdVT_OShift.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

using Row = QList<QPair<QString, QVariant>>;

// The column list serves twice, as what a snapshot selects and as its sort order; a column that is
// not in it is not compared.
struct TableRows {
    const char* table;
    const char* columns;  // compared after a round trip
    QList<Row> rows;
};

// Has seconds other than zero, so a time cut to the minute on its way through the file would show.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(21, 30, 5));
const QDate kDay(2024, 3, 5);
const QDate kOtherDay(2024, 3, 6);

// A day of a store: texts with apostrophes and commas, amounts, dates and
// NULLs in every main table, and one row of the next day that stays.
QList<TableRows> aDay()
{
    // An invalid QVariant, bound as NULL.
    const QVariant none;
    // The order matters: tests pick ORDERH as aDay()[2] and ORDERI as aDay()[3]. A column that a
    // row does not name keeps its default. OCHECK also has B0001 of the next day, which does not
    // belong in this day's file.
    return {
        {"M_CHECK", "StoreID,OPDate,UserID,CustTotal,CheckAmt,Remark,FileDate,UpdDate",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"UserID", "U1"}, {"CustTotal", 3}, {"CheckAmt", 1200.5},
           {"Remark", "it's, 早班"}, {"FileDate", kStamp}, {"UpdDate", none}}}},
        {"OCHECK", "StoreID,OPDate,CheckNo,CheckAmt,PayType,DelMark,Remark,BillTime,FileDate",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"CheckNo", "A0001"}, {"CheckAmt", 350}, {"PayType", "1"},
           {"DelMark", ""}, {"Remark", "窗邊, \"VIP\""}, {"BillTime", "12:01"}, {"FileDate", kStamp}},
          {{"StoreID", "S01"}, {"OPDate", kDay}, {"CheckNo", "A0002"}, {"CheckAmt", 0}, {"DelMark", "X"},
           {"Remark", "作廢:1|80|"}, {"FileDate", kStamp}},
          {{"StoreID", "S01"}, {"OPDate", kOtherDay}, {"CheckNo", "B0001"}, {"CheckAmt", 99}}}},
        {"ORDERH", "StoreID,OPDate,OrderPID,TblName,OrderAmt,CheckNo,Remark",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"OrderPID", "T1-1"}, {"TblName", "A1"}, {"OrderAmt", 350},
           {"CheckNo", "A0001"}, {"Remark", "O'Neil"}}}},
        {"ORDERI", "StoreID,OPDate,OrderPID,ItemName,TypeNo,Price,Qty,Amt,RefCheckNo,Remark",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"OrderPID", "T1-1"}, {"ItemName", "牛肉麵"}, {"TypeNo", 1},
           {"Price", 180}, {"Qty", 1}, {"Amt", 180}, {"RefCheckNo", "A0001"}, {"Remark", "少辣, 不要蔥"}},
          {{"StoreID", "S01"}, {"OPDate", kDay}, {"OrderPID", "T1-1"}, {"ItemName", "塑膠袋"}, {"TypeNo", 999},
           {"Price", 2}, {"Qty", 1}, {"Amt", 2}, {"RefCheckNo", "A0001"}}}},
        {"INVOICE", "StoreID,OPDate,CheckNo,InvNo,InvAmt,InvDate",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"CheckNo", "A0001"}, {"InvNo", "AB12345678"}, {"InvAmt", 350},
           {"InvDate", kStamp}}}},
        {"MATRPT", "StoreID,SCDate,MatName,BBQty,SaleQty",
         {{{"StoreID", "S01"}, {"SCDate", kDay}, {"MatName", "麵"}, {"BBQty", 10}, {"SaleQty", 4.5}}}},
        {"MATORDER", "StoreID,OrderDate,OrderNo,MatName,Qty",
         {{{"StoreID", "S01"}, {"OrderDate", kDay}, {"OrderNo", "M1"}, {"MatName", "蔥"}, {"Qty", 2}}}},
        {"M_SLIP", "StoreID,SlipDate,SlipType,SlipNo,Amt,Remark",
         {{{"StoreID", "S01"}, {"SlipDate", kDay}, {"SlipType", "OUT"}, {"SlipNo", "1"}, {"Amt", 500}, {"Remark", "零用金"}}}},
        {"PRODRPT", "StoreID,ProdDate,ItemName,Qty",
         {{{"StoreID", "S01"}, {"ProdDate", kDay}, {"ItemName", "滷蛋"}, {"Qty", 30}}}},
        {"MATIO", "StoreID,OPDate,MatIONo,MatName,InQty",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"MatIONo", "IO1"}, {"MatName", "蛋"}, {"InQty", 60}}}},
        {"PRODH", "StoreID,OPDate,ProdID,ProdTime",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"ProdID", "P1"}, {"ProdTime", "10:00"}}}},
        {"PRODI", "StoreID,OPDate,ProdID,ItemName,Qty",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"ProdID", "P1"}, {"ItemName", "滷蛋"}, {"Qty", 30}}}},
        {"VCardLog", "TxnDate,CardNo,TxnAmt,RefCheckNo",
         {{{"TxnDate", kDay}, {"CardNo", "C1"}, {"TxnAmt", 100}, {"RefCheckNo", "A0001"}}}},
        {"VESNO_H", "CSNO,TKBatch,StoreID,TKDateS,TKAmt",
         {{{"CSNO", "CS1"}, {"TKBatch", "B1"}, {"StoreID", "S01"}, {"TKDateS", kDay}, {"TKAmt", 1000}}}},
        {"VESNO_I", "TKNo,CSNO,StoreID,TKDateS,TKPrice",
         {{{"TKNo", "T1"}, {"CSNO", "CS1"}, {"StoreID", "S01"}, {"TKDateS", kDay}, {"TKPrice", 100}}}},
        {"UCardLog", "StoreID,OPDate,CardID,TxnAmt,TxnDateTime",
         {{{"StoreID", "S01"}, {"OPDate", kDay}, {"CardID", "E1"}, {"TxnAmt", 50}, {"TxnDateTime", kStamp}}}},
        {"VIPPointI", "vipno,transdate,point",
         {{{"vipno", "V1"}, {"transdate", kDay}, {"point", 12}}}},
        {"InvE", "OPDate,InvNo,ListNo,LineText,StoreID",
         {{{"OPDate", "2024/03/05"}, {"InvNo", "AB12345678"}, {"ListNo", 0}, {"LineText", "總計, 350"}, {"StoreID", "S01"}}}},
    };
}

class DayFilesTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // These globals outlive a test. The JX test leaves gCustApp set, and the VT test counts on
        // a point rate of 0 for a file without a VIPPointI section, so they are put back before
        // each test.
        fdQM3::gStoreID = QStringLiteral("S01");
        fdQM3::gCustApp.clear();
        fdQM3::gVIPPointRate = 0;
    }

    // Names go into the statement as text, values are bound: a row of AreaNo and AreaName gives
    // "(AreaNo,AreaName) VALUES (?,?)". Texts with apostrophes need no quoting that way, so the
    // quoting under test is that of the file code alone.
    void insert(const char* table, const Row& row)
    {
        QStringList columns, marks;
        QVariantList values;
        for (const auto& [column, value] : row) {
            columns.append(column);
            marks.append(QStringLiteral("?"));
            values.append(value);
        }
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QString::fromLatin1(table), columns.join(u','), marks.join(u',')),
                               values);
    }
    void insertAll(const QList<TableRows>& tables)
    {
        for (const TableRows& t : tables)
            for (const Row& row : t.rows)
                insert(t.table, row);
    }
    // The rows of each table, as texts, in a fixed order. The table export
    // writes a NULL text as '', so NULL and "" read alike here.
    std::string snapshot(const QList<TableRows>& tables)
    {
        QStringList lines;
        for (const TableRows& t : tables) {
            const QString columns = QString::fromLatin1(t.columns);
            // Sorting by all the compared columns makes the result independent of the order of
            // insertion, which may change when a file is loaded; rows that tie have the same
            // values anyway.
            platform::AdoRecordset rows = basADODB::gCnn.execute(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(columns, QString::fromLatin1(t.table)));
            for (; !rows.eof(); rows.moveNext()) {
                QStringList values;
                for (int i = 0; i < rows.fieldCount(); ++i) {
                    const QVariant v = rows.field(i).value;
                    // Numbers pass through Val and CStr so that 350 and 350.00 read the same
                    // before and after.
                    values.append(vb::IsNull(v) ? QString()
                                  : vb::IsNumeric(v) ? vb::CStr(vb::Val(v))
                                                     : vb::CStr(v));
                }
                // One line a row with its table in front, as in KPORT:K1|熱炒, so that a failed
                // comparison shows where it differs.
                lines.append(QString::fromLatin1(t.table) + u':' + values.join(u'|'));
            }
        }
        return lines.join(u'\n').toStdString();
    }
    // Deletes whole tables, not the day alone; rows of another day that a test expects afterwards
    // have to be inserted again.
    void emptyTables(const QList<TableRows>& tables)
    {
        for (const TableRows& t : tables)
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t.table));
    }
    void setParam(const QString& id, const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
    }
    QByteArray cp950(const QString& text) { return platform::Cp950::encode(text); }
    long count(const QString& table)
    {
        return long(vb::Val(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM ") + table).value(0)));
    }
    // The shift totals' table of the VT edition, as far as the tests fill it.
    void createShiftTable()
    {
        const QString columns = QStringLiteral(
            "StoreID,OPDate,ShiftID,ShiftName,UserID,TimeB,TimeE,InvNoB,InvNoE,U_CashAmt,U_CardAmt,U_CardTxnCount,U_T100,"
            "U_T200,U_T210,U_S01,U_S02,U_S03,U_F100,U_F50,U_AddCashAmt,U_AddCardAmt,U_AddCount,U_TxnAmt,U_TxnCount,"
            "InvAmt,InvCount,InvDelCount,UCardAmt,CheckAmt,CashAmt,PayAmt1,PayAmt2,PayAmt3,PayAmt4,T100,T200,T210,S01,"
            "S02,S03,F100,F50,ShiftCash,ExpCash,SendCash,Reward,InvItemQty,InvDelItemQty,CustTotal,CustPrice,"
            "PayType2Count,ServiceCount,ServiceAmt,Discount,DiscountAmt,SaveAnt,PayType1Count,TAX,InvDelAmt,POSID,"
            "Remark,FileDate,UpdDate");
        QStringList defs;
        // Names ending in Date (OPDate, FileDate, UpdDate) become timestamps, the others text,
        // amounts included. The tests put no row in this table, so the types of the amounts do not
        // come into play.
        for (const QString& c : columns.split(u','))
            defs.append(c + (c == u"OPDate" || c.endsWith(QStringLiteral("Date")) ? QStringLiteral(" timestamp")
                                                                                   : QStringLiteral(" varchar(40)")));
        basADODB::gCnn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS OSHIFT (RNo integer, %1)").arg(defs.join(u',')));
    }
};

TEST_P(DayFilesTest, TheDayBackupLoadsBackIntoAnEmptiedStore)
{
    // Set before the backup, for the e-invoice section that the row count after the load expects
    // in the file.
    setParam(QStringLiteral("InvE2DD"), QStringLiteral("Y"));
    const QList<TableRows> day = aDay();
    insertAll(day);
    const std::string before = snapshot(day);
    const QString file = path(QStringLiteral("DD20240305_S01.txt"));
    ASSERT_TRUE(fdQM3::DailTXNbackup(QStringLiteral("2024/03/05"), file));
    // Neither the group nor others may read the file; the mask leaves just these two bits, so the
    // owner's rights are not compared.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // The other day stays; the day comes back from the file alone.
    emptyTables(day);
    // emptyTables() took this row too and the file holds just the day, so it is put back by hand;
    // the load must then leave it alone for the snapshots to agree.
    insert("OCHECK", {{"StoreID", "S01"}, {"OPDate", kOtherDay}, {"CheckNo", "B0001"}, {"CheckAmt", 99}});
    // No valid count, so a value that the load did not write would show.
    long rows = -1;
    ASSERT_TRUE(fdQM3::LoadDDfile(file, rows)) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(snapshot(day), before);
    EXPECT_EQ(rows, 1);  // the e-invoice section's one line
    // The voided ticket batches have no table of their own: passed over.
    EXPECT_TRUE(shownMessages.isEmpty());

    // Loading the same day again replaces it: no row twice.
    ASSERT_TRUE(fdQM3::LoadDDfile(file, rows));
    // Nothing was emptied before this second load: it had to clear the day itself before
    // inserting.
    EXPECT_EQ(snapshot(day), before);
}

TEST_P(DayFilesTest, TheJXEditionWritesPlasticBagsFirstAndLeavesCategory999Out)
{
    fdQM3::gCustApp = QStringLiteral("JX");
    // Puts in 牛肉麵 first and 塑膠袋 second; the file must have them the other way round.
    insertAll({aDay()[3]});
    // Has TypeNo 999 just like 塑膠袋, yet must be left out while that one stays, so the type alone
    // cannot decide.
    insert("ORDERI", {{"StoreID", "S01"}, {"OPDate", kDay}, {"ItemName", "贈品"}, {"TypeNo", 999}});
    const QString file = path(QStringLiteral("DD20240305.txt"));
    ASSERT_TRUE(fdQM3::DailTXNbackup(kDay, file));
    const QStringList lines = readText(QStringLiteral("DD20240305.txt")).split(QStringLiteral("\r\n"));
    // Title, column line and two rows are the four lines read by index below; the line end after
    // the last row adds an empty fifth.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("TABLECSV_ORDERI"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("'塑膠袋'")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("'牛肉麵'")));
    EXPECT_FALSE(readText(QStringLiteral("DD20240305.txt")).contains(QStringLiteral("贈品")));
}

// One section of each kind of file, byte for byte: the title, the column
// line, texts quoted with apostrophes doubled and commas kept, dates, NULLs.
TEST_P(DayFilesTest, EachKindOfFileHasItsExactBytes)
{
    // The remark ends in a blank that the expected bytes do not have, and its apostrophe comes out
    // doubled. Number columns not set here appear as 0, the unset UpdDate as NULL without quotes.
    insert("M_CHECK", {{"StoreID", "S01"}, {"OPDate", kDay}, {"UserID", "U1"}, {"CustTotal", 3}, {"CheckAmt", 1200.5},
                       {"POSID", "P1"}, {"Remark", "it's, 早班 "}, {"FileDate", kStamp}});
    const QByteArray checks = cp950(QStringLiteral(
        "TABLECSV_M_CHECK\r\n"
        "StoreID,OPDate,UserID,CustTotal,OrderAmt,Service,Tax,Discount,CheckAmt,CashAmt,CardAmt,SignAmt,PPayAmt,"
        "OtherAmt,POSID,Remark,FileDate,UpdDate\r\n"
        "'S01','2024/03/05','U1',3,0,0,0,0,1200.5,0,0,0,0,0,'P1','it''s, 早班','2024/03/05 21:30:05',NULL\r\n"));
    // The test has put rows in M_CHECK alone, and the file holds nothing else: a table without
    // rows gets no section, not even a title.
    ASSERT_TRUE(fdQM3::DailTXNbackup(QStringLiteral("2024/03/05"), path(QStringLiteral("DD.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("DD.txt")), checks);
    // The VT backup runs with OSHIFT present but empty, so the same bytes are expected as from the
    // other backup.
    createShiftTable();
    ASSERT_TRUE(fdVT_OShift::QMVT_DailyVTbackup(QStringLiteral("2024/03/05"), path(QStringLiteral("VT.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("VT.txt")), checks);

    // The file of the master tables writes this NULL text as '', unlike the NULL date above.
    insert("TBLAREA", {{"AreaNo", "A"}, {"AreaName", "一樓, 'A'區"}, {"Remark", QVariant()}});
    // This parameter must not turn up in the file: the expected xxPARAM section has StoreName as
    // its single row.
    setParam(QStringLiteral("HiB2BPwd"), QStringLiteral("60487192"));
    setParam(QStringLiteral("StoreName"), QStringLiteral("本店"));
    ASSERT_TRUE(fdQM3::DailyMenuBackup(path(QStringLiteral("MENU.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("MENU.txt")),
              cp950(QStringLiteral("TABLECSV_TBLAREA\r\nAreaNo,AreaName,Remark\r\n'A','一樓, ''A''區',''\r\n"
                                   "TABLECSV_xxPARAM\r\nParamID,ParamName,ParamValue,Remark\r\n'StoreName','','本店',''\r\n")));

    insert("InvE", {{"OPDate", "2024/03/05"}, {"InvNo", "AB1"}, {"ListNo", 1}, {"LineText", "小計, 'x'"}, {"StoreID", "S01"}});
    // Takes a folder, not a file, and makes the name itself from the day and the store:
    // InvD20240305_S01.txt.
    fdQM3::DailyInvEBakup(kDay, path(QString()));
    // No TABLECSV title here; the file starts with its column line.
    EXPECT_EQ(readBytes(QStringLiteral("InvD20240305_S01.txt")),
              cp950(QStringLiteral("OPDate,InvNo,ListNo,LineType,LineText,Remark,POSID,StoreID,FileDate\r\n"
                                   "'2024/03/05','AB1',1,'','小計, ''x''','','','S01',NULL\r\n")));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_P(DayFilesTest, TheVTBackupsLoadBackAndRefuseADayWithoutCashCount)
{
    createShiftTable();
    const QList<TableRows> day = aDay();
    insertAll(day);
    // Only the tables the VT day file carries.
    QList<TableRows> carried;
    // The five tables named here are neither emptied nor compared, since the load could not bring
    // their rows back.
    for (const TableRows& t : day)
        if (!QStringList{"PRODH", "VESNO_H", "VESNO_I", "VIPPointI", "InvE"}.contains(QString::fromLatin1(t.table)))
            carried.append(t);
    const std::string before = snapshot(carried);
    const QString file = path(QStringLiteral("VT20240305.txt"));
    ASSERT_TRUE(fdVT_OShift::QMVT_DailyDDbackup(kDay, file));
    const QString text = readText(QStringLiteral("VT20240305.txt"));
    EXPECT_FALSE(text.contains(QStringLiteral("MiscAmt")));
    EXPECT_FALSE(text.contains(QStringLiteral("TABLECSV_PRODH")));
    EXPECT_FALSE(text.contains(QStringLiteral("TABLECSV_VIPPointI")));  // no point rate
    emptyTables(carried);
    insert("OCHECK", {{"StoreID", "S01"}, {"OPDate", kOtherDay}, {"CheckNo", "B0001"}, {"CheckAmt", 99}});
    long rows = 0;
    // The VT day file goes through the same loader as the other day file.
    ASSERT_TRUE(fdQM3::LoadDDfile(file, rows)) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(snapshot(carried), before);

    // Without a row in M_CHECK the backup below has to return false, and it does so without a box.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM M_CHECK"));
    EXPECT_FALSE(fdVT_OShift::QMVT_DailyVTbackup(kDay, file));
    // The file was full from the backup above, and that content must be gone. size() gives 0 for
    // an empty file and for one that does not exist, so the check accepts either.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(DayFilesTest, TheMasterTablesLoadBack)
{
    const QList<TableRows> master{
        {"TBLAREA", "AreaNo,AreaName", {{{"AreaNo", "A"}, {"AreaName", "一樓, 大廳"}}, {{"AreaNo", "B"}, {"AreaName", "二樓"}}}},
        {"TBLINFO", "AreaNo,TblNo,TblName,TblSeat", {{{"AreaNo", "A"}, {"TblNo", "01"}, {"TblName", "A1"}, {"TblSeat", 4}}}},
        {"MENUTYPE", "TypeNo,TypeName", {{{"TypeNo", 1}, {"TypeName", "麵類"}}}},
        {"MENUITEM", "TypeNo,ItemNo,ItemName,Price1,Remark",
         {{{"TypeNo", 1}, {"ItemNo", 1}, {"ItemName", "牛肉麵"}, {"Price1", 180}, {"Remark", "Joe's, 招牌"}}}},
        {"KPORT", "KPort,KPortName", {{{"KPort", "K1"}, {"KPortName", "熱炒"}}}},
        {"xxCODE", "CodeType,Code,Dscp", {{{"CodeType", "PayType"}, {"Code", "1"}, {"Dscp", "現金"}}}},
        {"xxPARAM", "ParamID,ParamValue", {{{"ParamID", "StoreName"}, {"ParamValue", "本店"}}}},
    };
    insertAll(master);
    const std::string before = snapshot(master);
    const QString file = path(QStringLiteral("MENU.txt"));
    ASSERT_TRUE(fdQM3::DailyMenuBackup(file));
    // One changed value and one extra row: the load has to replace the tables, not add to them.
    // Price1 goes back from 1 to 180, and K9 disappears.
    basADODB::gCnn.execute(QStringLiteral("UPDATE MENUITEM SET Price1 = 1"));
    insert("KPORT", {{"KPort", "K9"}});
    ASSERT_TRUE(fdQM3::LoadMenu(file, basADODB::gCnn)) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(snapshot(master), before);

    // A second backup to the same file appends; no dining room, no file change.
    ASSERT_TRUE(fdQM3::DailyMenuBackup(file));
    EXPECT_EQ(readText(QStringLiteral("MENU.txt")).count(QStringLiteral("TABLECSV_TBLAREA")), 2);
    const QByteArray twice = readBytes(QStringLiteral("MENU.txt"));
    // An empty TBLAREA makes the backup return false, and the two copies already in the file must
    // survive that byte for byte.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM TBLAREA"));
    EXPECT_FALSE(fdQM3::DailyMenuBackup(file));
    EXPECT_EQ(readBytes(QStringLiteral("MENU.txt")), twice);
}

// A broken day file changes nothing, not even the clearing of its day, and
// the error names the line.
TEST_P(DayFilesTest, ABrokenDayFileLeavesTheStoreAsItWas)
{
    const QString header = QStringLiteral(
        "TABLECSV_ORDERH\r\nStoreID,OPDate,OrderPID,TblName,OrderAmt\r\n'S01','2024/03/05','T9-1','B2',10\r\n");
    struct Case {
        const char* name;
        QString tail;
        QString line;  // the line the error names
    };
    const Case cases[] = {
        {"a line with too many values", QStringLiteral("'S01','2024/03/05','T9-2','B2',10,11\r\n"), QStringLiteral("Line: 4")},
        {"an unknown column", QStringLiteral("TABLECSV_OCHECK\r\nStoreID,Nonsense\r\n'S01',1\r\n"), QStringLiteral("Line: 5")},
        {"a title that is no table name", QStringLiteral("TABLECSV_OCHECK;DROP\r\nStoreID\r\n'S01'\r\n"), QStringLiteral("Line: 4")},
        {"a cut-off file", QStringLiteral("'S01','2024/03/05','T9-2','B"), QStringLiteral("Line: 4")},
        {"a value the database refuses", QStringLiteral("'S01','2024/03/05','T9-2','B2','many'\r\n"), QStringLiteral("Line: 4")},
    };
    // T1-1 belongs to the very day the broken files are for, so a load that cleared the day and
    // then failed would lose it unless the clearing is undone.
    insertAll({aDay()[2]});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(QStringLiteral("DD20240305.txt"), cp950(header + c.tail));
        // Messages pile up over the cases; they are cleared so that the one expected below is this
        // case's own.
        shownMessages.clear();
        long rows = 0;
        // Making one side a std::string compares the characters; two char pointers would compare
        // addresses.
        if (c.name == std::string("a value the database refuses") && !isPostgreSQL())
            continue;  // SQLite keeps any text in a number column
        EXPECT_FALSE(fdQM3::LoadDDfile(path(QStringLiteral("DD20240305.txt")), rows));
        // One row, and it is T1-1: neither the clearing of the day nor the good row T9-1 ahead of
        // the broken line may last.
        EXPECT_EQ(count(QStringLiteral("ORDERH")), 1);
        EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT OrderPID FROM ORDERH")).value(0)),
                  QStringLiteral("T1-1"));
        ASSERT_EQ(shownMessages.size(), 1);
        EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("LoadDDfile_DD20240305.txt_ERR> ") + c.line))
            << readText(QStringLiteral("ZAN.ERR")).right(300).toStdString();
    }

    // A table the store does not have is passed over with a log line naming
    // its line; the rest loads.
    writeBytes(QStringLiteral("DD20240305.txt"), cp950(QStringLiteral("TABLECSV_NOSUCH\r\nA,B\r\n1,2\r\n") + header));
    long rows = 0;
    EXPECT_TRUE(fdQM3::LoadDDfile(path(QStringLiteral("DD20240305.txt")), rows));
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT OrderPID FROM ORDERH")).value(0)), QStringLiteral("T9-1"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("LoadDDfile 略過第1行的區段, 無此資料表: NOSUCH")));
}

TEST_P(DayFilesTest, AFailedBackupLeavesNoFileUnderItsName)
{
    insertAll(aDay());
    const QString file = path(QStringLiteral("DD20240305.txt"));
    // Stands for a file of an earlier run under the same name: the failed backup must leave it
    // untouched, not merely leave none of its own.
    writeBytes(QStringLiteral("DD20240305.txt"), QByteArrayLiteral("yesterday's\r\n"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE MATRPT"));
    EXPECT_FALSE(fdQM3::DailTXNbackup(kDay, file));
    EXPECT_EQ(readBytes(QStringLiteral("DD20240305.txt")), QByteArrayLiteral("yesterday's\r\n"));
    // Nothing named after the file with a further extension may be left behind, such as a
    // half-written copy.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList({QStringLiteral("DD20240305.txt.*")}, QDir::Files), QStringList());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_DailTXNbackup")));
    // The log names the group of three tables that failed, not MATRPT alone.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("MATRPT,MATORDER,M_SLIP")));

    // A folder that is not there: no file, False.
    EXPECT_FALSE(fdVT_OShift::QMVT_DailyVTbackup(kDay, path(QStringLiteral("nofolder/VT.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nofolder/VT.txt"))));
}

TEST_P(DayFilesTest, EInvoiceCopiesHaveNamesOfTheirOwnAndOldOnesArePruned)
{
    insert("InvE", {{"OPDate", "2024/01/05"}, {"InvNo", "AB1"}, {"ListNo", 1}, {"StoreID", "S01"}});
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO InvELog (LogDate, CheckNo, InvNo) VALUES ('2024/01/05', 'A1', 'AB1')"));
    // Ages count from 2024/01/05: InvD20230619 is exactly 200 days old, InvD20230618 is 201 and
    // InvL20231205 is 31. The one of 201 days stays while the other two go, so the pruning does
    // not simply take everything older than a limit.
    for (const char* old : {"InvD20230619_S01.txt", "InvL20231205_S01.txt", "InvD20230618_S01.txt"})
        writeBytes(QString::fromLatin1(old), "old\r\n");
    const QString folder = path(QString());
    // The day is given as text here and as a QDate in the next call; both forms are taken.
    fdQM3::DailyInvEBakup(QStringLiteral("2024/01/05"), folder);
    fdQM3::GenInvElogBakup(QDate(2024, 1, 5), folder);
    // The prefixes InvD and InvL keep the two copies of one day and store apart.
    EXPECT_TRUE(readText(QStringLiteral("InvD20240105_S01.txt")).contains(QStringLiteral("'AB1'")));
    EXPECT_TRUE(readText(QStringLiteral("InvL20240105_S01.txt")).contains(QStringLiteral("'A1'")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("InvD20230619_S01.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("InvL20231205_S01.txt"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("InvD20230618_S01.txt"))));
    EXPECT_TRUE(shownMessages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, DayFilesTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
