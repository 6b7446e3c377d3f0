// Pre-order files and the deposit take-back of a voided bill, on both
// engines: the file's exact bytes, a gone order, the day's hand-over copies,
// and a take-back that runs once, for a voided bill only, all or nothing.
#include <Databases.h>

#include <fdQM3.h>
#include <fdQM3_DayFiles.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <Paths.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>

namespace testsupport {
namespace {

// Checks the text files made from pre-orders and the return of deposits when a bill is voided. The
// helpers insert orders, bills and bill lines; GenPOFile writes one order's file, genUpdPOFiles
// hands over copies for a day, and UpdatePO_RQT changes the orders named in a voided bill's lines
// and writes their files again. Files go to the DAT folder beside the program folder unless a
// folder is passed in, so SetUp has to create both before a routine runs. Results are read back as
// short strings through order() and logRows().
class PreOrderFilesTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // The store number is part of each file name: order P001 in store S01 gives
        // POP001_S01.txt.
        fdQM3::gStoreID = QStringLiteral("S01");
        fdQM3::gCustApp.clear();
        // The data folder beside the program folder, inside the test's folder.
        QDir().mkpath(path(QStringLiteral("prog")));
        QDir().mkpath(path(QStringLiteral("DAT")));
        // Moves the program folder into the test's own folder. The DAT folder is found from it,
        // which is why DAT is created at the same level as prog.
        platform::Paths::setProgramFolder(path(QStringLiteral("prog")));
    }
    // The order total is fixed at 1000, so the paid amount and the total stand side by side in a
    // file as "800,1000". The customer's name holds a comma and quotes to try the quoting. Without
    // the last argument UpdDate stays NULL, meaning never updated.
    void addOrder(const QString& orderNo, double paid, const QString& status, const QString& clearMark,
                  const QVariant& updated = QVariant())
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO PO_H (OrderNo, CustName, PayedAmt, Amt, Status, ClearMark, "
                                              "OrderDate, UpdDate) VALUES (?, ?, ?, 1000, ?, ?, ?, ?)"),
                               {orderNo, QStringLiteral("王, 'A'"), paid, status, clearMark,
                                QDateTime(QDate(2024, 3, 5), QTime(9, 0)), updated});
    }
    // DelMark X marks a voided bill. An empty one leaves the bill valid, and UpdatePO_RQT then
    // changes no order.
    void addBill(const QString& checkNo, const QString& delMark)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO OCHECK (CheckNo, DelMark) VALUES (?, ?)"), {checkNo, delMark});
    }
    // On a voided line the amount is 0 and the remark keeps the old values: 作廢:1|500|PO:P001 holds
    // the amount 500 in its second part and the old remark, with the order number, in its third.
    void addLine(const QString& checkNo, const QString& item, double amount, const QString& remark)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, ItemName, Amt, Remark) VALUES (?, ?, ?, ?)"),
                               {checkNo, item, amount, remark});
    }
    // Joins paid amount, status, clear mark and pay type, so "300|1||A005" means 300 paid, status
    // 1, no clear mark and pay type A005.
    QString order(const QString& orderNo)
    {
        platform::AdoRecordset row = basADODB::gCnn.execute(
            QStringLiteral("SELECT PayedAmt, Status, ClearMark, PayType FROM PO_H WHERE OrderNo = ?"), {orderNo});
        return vb::CStr(vb::Val(row.value(0))) + u'|' + vb::CStr(row.value(1)) + u'|' + vb::CStr(row.value(2)) + u'|' +
               vb::CStr(row.value(3));
    }
    // Matches the whole message, not a part of it, so a repeated take-back would show as a count
    // of 2.
    long logRows(const QString& text)
    {
        return long(vb::Val(basADODB::gCnn
                                .execute(QStringLiteral("SELECT count(*) FROM xxAPLOG WHERE LogMsg = ?"), {text})
                                .value(0)));
    }
};

TEST_P(PreOrderFilesTest, TheFileOfAnOrderAndOfAGoneOne)
{
    addOrder(QStringLiteral("P001"), 800, QStringLiteral("1"), QStringLiteral("Y"));
    ASSERT_TRUE(fdQM3::GenPOFile(path(QString()), QStringLiteral("P001")));
    // With no rows in PO_I the file has the PO_H section alone. Empty texts are written as '',
    // missing dates as NULL, and the quotes in the name are doubled.
    EXPECT_EQ(readText(QStringLiteral("POP001_S01.txt")).toStdString(),
              (QStringLiteral(
                  "TABLECSV_PO_H\r\n"
                  "SourceID,OrderType,OrderNo,OrderDate,AreaCode,CustName,VIPNo,Addr,TEL1,TEL2,UBNo,INVCustName,INVType,"
                  "PayType,ShipDate,ShipTime,ShipCustName,ShipAddr,ShipTerm,ShipTEL1,ShipTEL2,Discount,MiscAmt,PayedAmt,"
                  "Amt,INVMark,ClearMark,Status,Remark,POSID,UserID,UpdUserID,StoreID,FileDate,UpdDate\r\n"
                  "'','','P001','2024/03/05 09:00:00','','王, ''A''','','','','','','','','',NULL,'','','','','','',0,0,"
                  "800,1000,'','Y','1','','','','','',NULL,NULL\r\n")).toStdString());

    basADODB::gCnn.execute(QStringLiteral("INSERT INTO PO_I (OrderNo, ListNo, ItemName, Qty, Amt) VALUES ('P001', 1, '蛋糕', 1, 800)"));
    ASSERT_TRUE(fdQM3::GenPOFile(path(QString()), QStringLiteral("P001")));
    const QStringList lines = readText(QStringLiteral("POP001_S01.txt")).split(QStringLiteral("\r\n"));
    // Each section has a name, a header and one row, which makes six lines. The split after the
    // last CR LF adds an empty seventh, and the item row is at index 5.
    ASSERT_EQ(lines.size(), 7);  // two sections and the last line end
    EXPECT_EQ(lines[3], QStringLiteral("TABLECSV_PO_I"));
    EXPECT_TRUE(lines[5].contains(QStringLiteral("'蛋糕'")));

    // The return value is false for an order that is gone, yet a file is written: its single line
    // tells the reader to delete the order. A caller must not take false to mean that there is no
    // file.
    EXPECT_FALSE(fdQM3::GenPOFile(path(QString()), QStringLiteral("P404")));
    EXPECT_EQ(readBytes(QStringLiteral("POP404_S01.txt")), QByteArrayLiteral("TABLECSV_DELETE\r\n"));
    EXPECT_FALSE(fdQM3::GenPOFile(path(QStringLiteral("nofolder")), QStringLiteral("P001")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nofolder/POP001_S01.txt"))));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(PreOrderFilesTest, TheDaysChangedOrdersAreHandedOver)
{
    // The three dates mark the edges of the day: 23:59 still belongs to it, midnight belongs to
    // the next, and an order without an update date is left out.
    addOrder(QStringLiteral("P001"), 800, QStringLiteral("1"), QString(), QDateTime(QDate(2024, 3, 5), QTime(23, 59)));
    addOrder(QStringLiteral("P002"), 100, QStringLiteral("1"), QString(), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    addOrder(QStringLiteral("P003"), 100, QStringLiteral("1"), QString());
    // The second pass finds the folder and the copy already there and has to end with the same
    // result.
    for (int run = 0; run < 2; ++run)
        fdQM3::genUpdPOFiles(QStringLiteral("2024/03/05"), path(QStringLiteral("out")));
    EXPECT_EQ(QDir(path(QStringLiteral("out/PO"))).entryList(QDir::Files), QStringList{QStringLiteral("POP001_S01.txt")});
    EXPECT_EQ(readBytes(QStringLiteral("out/PO/POP001_S01.txt")), readBytes(QStringLiteral("DAT/POP001_S01.txt")));
}

TEST_P(PreOrderFilesTest, AVoidedBillsDepositsAreTakenBackOnce)
{
    addOrder(QStringLiteral("P001"), 800, QStringLiteral("1"), QStringLiteral("Y"));
    // Less is paid here than the voided line gives back, so 300 less 500 has to stop at 0.
    addOrder(QStringLiteral("P002"), 300, QStringLiteral("1"), QString());
    addBill(QStringLiteral("A1"), QStringLiteral("X"));
    addLine(QStringLiteral("A1"), QStringLiteral("訂單訂金"), 0, QStringLiteral("作廢:1|500|PO:P001"));
    addLine(QStringLiteral("A1"), QStringLiteral("訂單訂金"), 0, QStringLiteral("作廢:1|500|PO:P002"));
    // An ordinary dish on the same bill. Its saved remark names no order, so it is passed over
    // without an error.
    addLine(QStringLiteral("A1"), QStringLiteral("牛肉麵"), 0, QStringLiteral("作廢:1|180|"));
    fdQM3::gCustApp = QStringLiteral("RQT");
    fdQM3::UpdatePO_RQT(QStringLiteral("A1"));
    // 800 less 500 leaves 300. The status stays because money is still paid, but the clear mark is
    // removed.
    EXPECT_EQ(order(QStringLiteral("P001")), QStringLiteral("300|1||A005"));
    // With nothing left paid, the status is emptied as well.
    EXPECT_EQ(order(QStringLiteral("P002")), QStringLiteral("0|||A005"));
    EXPECT_EQ(logRows(QStringLiteral("訂單訂金取消:P001 金額:500")), 1);
    EXPECT_EQ(logRows(QStringLiteral("訂單訂金取消:POP002_S01.txt")), 1);
    // The order's file is written again after the change, so it already carries the new paid
    // amount.
    EXPECT_TRUE(readText(QStringLiteral("DAT/POP001_S01.txt")).contains(QStringLiteral(",300,1000,")));

    // Once per bill.
    fdQM3::UpdatePO_RQT(QStringLiteral("A1"));
    EXPECT_EQ(order(QStringLiteral("P001")), QStringLiteral("300|1||A005"));
    EXPECT_EQ(logRows(QStringLiteral("訂單訂金取消:P001 金額:500")), 1);
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(PreOrderFilesTest, ABillThatIsNotVoidOrCannotBeReadChangesNoOrder)
{
    addOrder(QStringLiteral("P001"), 800, QStringLiteral("1"), QStringLiteral("Y"));
    addBill(QStringLiteral("A1"), QString());
    // A valid bill keeps its amount in the line and the plain order number in the remark. The
    // bill's mark decides, so the line is not acted on.
    addLine(QStringLiteral("A1"), QStringLiteral("訂單訂金"), 500, QStringLiteral("PO:P001"));
    fdQM3::UpdatePO_RQT(QStringLiteral("A1"));
    EXPECT_EQ(order(QStringLiteral("P001")), QStringLiteral("800|1|Y|"));

    // A voided bill with a line that lost its void backup: nothing changes,
    // not even the deposit line read before it.
    addBill(QStringLiteral("A2"), QStringLiteral("X"));
    addLine(QStringLiteral("A2"), QStringLiteral("訂單訂金"), 0, QStringLiteral("作廢:1|500|PO:P001"));
    // The line before it is good and would have taken 500 from P001. This one cannot be read, so
    // the order has to stay at 800.
    addLine(QStringLiteral("A2"), QStringLiteral("牛肉麵"), 0, QStringLiteral("no backup"));
    fdQM3::UpdatePO_RQT(QStringLiteral("A2"));
    EXPECT_EQ(order(QStringLiteral("P001")), QStringLiteral("800|1|Y|"));
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_UpdatePO_RQT")));
    // No file may remain either, since it would hand over a change that was not kept.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("DAT/POP001_S01.txt"))));
}

INSTANTIATE_TEST_SUITE_P(Engines, PreOrderFilesTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
