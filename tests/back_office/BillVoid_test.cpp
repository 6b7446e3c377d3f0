// Voiding a closed bill and restoring it, on both engines: every row of the
// bill (its OCHECK row, order heads, order lines, card rows) comes back as
// it was; a void that fails part-way changes nothing.
#include <Databases.h>
#include <FormActions.h>

#include <fdQM3_money.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace testsupport {
namespace {

// Seeds one closed bill, B1, across the four tables that a void touches, and offers a text
// snapshot of them, so that a test can tell "unchanged" or "fully restored" by comparing two
// strings.
class BillVoidTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        fdQM3::gStoreID = QStringLiteral("S01");
        // The customer code changes what a void does to the card log, so each test starts without
        // one; the test that needs a code sets it afterwards.
        fdQM3::gCustApp.clear();
        basBase::gUserID = QStringLiteral("U9");
        // The figures agree with each other: 1000 in cash and 200 prepaid make the 1200 of the
        // bill. StoreID and Remark hold different texts because the void moves one into the
        // other's column.
        basADODB::gCnn.execute(QStringLiteral(
            "INSERT INTO OCHECK (CheckNo, OrderAmt, Service, Discount, Tax, CheckAmt, CustTotal, CashAmt, PayAmt1, "
            "PayAmt2, PayAmt3, PayAmt4, DeductAmt, MiscAmt, PrePayAmt, DelMark, StoreID, Remark) "
            "VALUES ('B1', 1200, 0, 0, 0, 1200, 2, 1000, 0, 0, 0, 0, 0, 0, 200, '', 'S01', '靠窗')"));
        // The "|" in this remark is deliberate: the backup text uses the same character between
        // its fields, so a restore that split at each one would lose "蛋糕".
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (CheckNo, OrderPID, OrderAmt, CustTotal, CustCount01, "
                                              "Remark) VALUES ('B1', 'P1', 1200, 2, 0, '生日|蛋糕')"));
        // The fractions (1000.5 + 199.5 = 1200) check that amounts survive being written as text
        // and read back. '牛排' goes in first, and the queries ordered by RNo rely on that.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, ItemName, Qty, Amt, Remark) VALUES "
                                              "('B1', '牛排', 2, 1000.5, '七分熟'), ('B1', '湯', 1, 199.5, '')"));
        // Two card rows of different types: the void is expected to back up and clear the '抵扣' row
        // and to leave the '禮物卡抵扣' row alone.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO VCardLog (RefCheckNo, CardNo, TxnType, TxnAmt, TxnPoint, Remark) "
                                              "VALUES ('B1', 'C1', '抵扣', 200, 0, '餘額:800'), "
                                              "('B1', 'G1', '禮物卡抵扣', 100, 0, '禮券')"));
    }
    // Every row of the bill as text, to compare before and after.
    QString snapshot()
    {
        QString all;
        const char* queries[] = {
            "SELECT OrderAmt, Service, Discount, Tax, CheckAmt, CustTotal, CashAmt, PayAmt1, PayAmt2, PayAmt3, "
            "PayAmt4, DeductAmt, MiscAmt, PrePayAmt, DelMark, Remark FROM OCHECK",
            "SELECT OrderAmt, CustTotal, Remark FROM ORDERH ORDER BY RNo",
            "SELECT Qty, Amt, Remark FROM ORDERI ORDER BY RNo",
            "SELECT TxnAmt, TxnPoint, Remark FROM VCardLog ORDER BY RNo"};
        for (const char* sql : queries)
            for (platform::AdoRecordset rows = basADODB::gCnn.execute(QString::fromLatin1(sql)); !rows.eof();
                 rows.moveNext()) {
                for (int i = 0; i < rows.fieldCount(); ++i) {
                    const QVariant v = rows.value(i);
                    // Numbers go through Val first, so the same amount gives the same text
                    // whatever type or number of decimals the engine returns; other values are
                    // compared as they are.
                    all += (vb::IsNumeric(v) ? vb::CStr(vb::Val(v)) : vb::CStr(v)) + u'|';
                }
                all += u'\n';
            }
        return all;
    }
    // Reads the first column of the first row only, so a query over several rows needs an ORDER BY
    // or a WHERE to settle which one is meant.
    QString field(const QString& sql) { return vb::CStr(basADODB::gCnn.execute(sql).value(0)); }
};

TEST_P(BillVoidTest, VoidThenRestoreGivesEveryRowBack)
{
    const QString before = snapshot();
    ASSERT_TRUE(fdQM3::CheckVoid(QStringLiteral("B1")));
    // The backup lists the amounts in column order, from OrderAmt to PrePayAmt, with a zero
    // written as nothing: 1200, three empty (Service, Discount, Tax), 1200, 2 guests, 1000 cash,
    // six empty, then 200 prepaid.
    EXPECT_EQ(field(QStringLiteral("SELECT Remark FROM OCHECK")), QStringLiteral("作廢1200||||1200|2|1000|||||||200"));
    // Remark now holds the backup, so the bill's own remark is kept in StoreID until the restore.
    EXPECT_EQ(field(QStringLiteral("SELECT StoreID FROM OCHECK")), QStringLiteral("靠窗"));
    EXPECT_EQ(field(QStringLiteral("SELECT DelMark FROM OCHECK")), QStringLiteral("X"));
    EXPECT_EQ(vb::Val(field(QStringLiteral("SELECT CheckAmt FROM OCHECK"))), 0);
    // A line's backup is quantity, amount and old remark. Here the prefix has a colon, unlike the
    // one in the bill's row.
    EXPECT_EQ(field(QStringLiteral("SELECT Remark FROM ORDERI ORDER BY RNo")), QStringLiteral("作廢:2|1000.5|七分熟"));
    EXPECT_EQ(field(QStringLiteral("SELECT Remark FROM VCardLog WHERE CardNo = 'C1'")), QStringLiteral("作廢:200|0|餘額:800"));
    EXPECT_EQ(field(QStringLiteral("SELECT Remark FROM VCardLog WHERE CardNo = 'G1'")), QStringLiteral("禮券"));
    EXPECT_EQ(vb::Val(field(QStringLiteral("SELECT sum(Amt) FROM ORDERI"))), 0);

    // A second void is refused and changes nothing.
    const QString voided = snapshot();
    // The amounts are already zero, so a second backup would replace the real figures with zeros
    // and leave nothing to restore from.
    EXPECT_FALSE(fdQM3::CheckVoid(QStringLiteral("B1")));
    EXPECT_EQ(snapshot(), voided);
    // The refusal is recorded in the log table and not shown in a window, which the empty
    // shownMessages at the end confirms.
    EXPECT_EQ(field(QStringLiteral("SELECT count(*) FROM xxAPLOG WHERE LogMsg = 'B1本筆帳單已作廢, 不需重覆備份'")),
              QStringLiteral("1"));

    ASSERT_TRUE(fdQM3::CheckUnVoid(QStringLiteral("B1")));
    EXPECT_EQ(snapshot(), before);  // a remark holding "|" too
    EXPECT_EQ(field(QStringLiteral("SELECT StoreID FROM OCHECK")), QStringLiteral("S01"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(BillVoidTest, FailuresChangeNothing)
{
    const QString before = snapshot();
    // An unknown bill: the message, False, nothing voided.
    windowActions.push_back(answerConfirmBox(shownMessages));
    // The answer to the message box is queued before the call, because the box opens while the
    // call is still running.
    EXPECT_FALSE(fdQM3::CheckVoid(QStringLiteral("B9")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("奇怪?找不到這張帳單?B9")));

    // A card table that cannot be written: the void stops at its last step
    // and the bill, heads and lines are as they were.
    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE VCardLog RENAME TO VCardLogAway"));
    EXPECT_FALSE(fdQM3::CheckVoid(QStringLiteral("B1")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_CheckVoid")));
    // The table gets its name back before the comparison, since the snapshot reads VCardLog too.
    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE VCardLogAway RENAME TO VCardLog"));
    EXPECT_EQ(snapshot(), before);

    // A restore of a bill that is not void: the message, nothing changed.
    windowActions.push_back(answerConfirmBox(shownMessages));
    // B1's remark is '靠窗' at this point, so its first two characters are not the '作廢' that a
    // backup starts with.
    EXPECT_FALSE(fdQM3::CheckUnVoid(QStringLiteral("B1")));
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("備份欄位前兩碼不是作廢, 格式錯誤")));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(BillVoidTest, MbolaLeavesTheCardLogAlone)
{
    // Set here and not earlier, because SetUp clears the code.
    fdQM3::gCustApp = QStringLiteral("MBOLA");
    ASSERT_TRUE(fdQM3::CheckVoid(QStringLiteral("B1")));
    EXPECT_EQ(field(QStringLiteral("SELECT Remark FROM VCardLog WHERE CardNo = 'C1'")), QStringLiteral("餘額:800"));
    ASSERT_TRUE(fdQM3::CheckUnVoid(QStringLiteral("B1")));
    // The restore has to pass over the card rows as well: this one carries no backup to read, and
    // its amount must still be the seeded 200.
    EXPECT_EQ(vb::Val(field(QStringLiteral("SELECT TxnAmt FROM VCardLog WHERE CardNo = 'C1'"))), 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, BillVoidTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
