// A bill's card transaction and its remark figures, members looked up or
// added, the e-invoice's POS check and used invoice numbers, on both engines.
#include <Databases.h>
#include <FormActions.h>

#include <fdQM3_money.h>

#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace testsupport {
namespace {

// Sets the business date, store, POS and user that the lookups read from globals; the tests add
// their own rows.
class CardLogLookupsTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gStoreID = QStringLiteral("S01");
        fdQM3::gPOSID = QStringLiteral("POS01");
        basBase::gUserID = QStringLiteral("U9");
    }
    // Adds one transaction of card C1 on bill B1. The values bind by position, so their list
    // follows the column order of the INSERT and not the order of this function's parameters. The
    // business day and the time of filing are passed separately so that a test can set them
    // against each other.
    void card(const char* type, double amount, double points, const char* remark, const QDate& day,
              const QString& fileDate)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO VCardLog (CardNo, RefCheckNo, TxnDate, TxnType, TxnAmt, "
                                              "TxnPoint, Remark, FileDate) VALUES ('C1', 'B1', ?, ?, ?, ?, ?, ?)"),
                               {day, QString::fromUtf8(type), amount, points, QString::fromUtf8(remark),
                                QDateTime::fromString(fileDate, Qt::ISODate)});
    }
};

TEST_P(CardLogLookupsTest, LatestTransactionAndItsFigures)
{
    struct Case {
        const char* type;
        double amount, points;
        const char* remark;
        double value, difference;
        const char* tail;
    };
    // The value is the figure after the colon in the remark, and the difference is that figure
    // less the transaction: 1000 - 200 = 800 by amount for '抵扣', 120 - 30 = 90 by points for '加點'.
    // With no remark the value counts as 0, so adding 500 gives -500. '禮物卡抵扣' yields 0 for both
    // although its remark names 300, yet the tail after the comma is still returned.
    const Case cases[] = {
        {"抵扣", 200, 0, "餘額前:1000,卡別A", 1000, 800, "卡別A"},
        {"加點", 0, 30, "點數前:120", 120, 90, ""},
        {"加值", 500, 0, "", 0, -500, ""},
        {"禮物卡抵扣", 100, 0, "餘額前:300,x", 0, 0, "x"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty log; otherwise the previous case's row, filed at the same
        // 11:00, would compete with the new one.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM VCardLog"));
        // An older row of the bill and one of another day: the latest of the
        // business date decides.
        card("抵扣", 1, 0, "餘額前:5", QDate(2024, 3, 5), QStringLiteral("2024-03-05T10:00:00"));
        // Filed last, at 12:00, but for the day before: a lookup that went by filing time alone
        // would pick this row and report 9.
        card("抵扣", 1, 0, "餘額前:9", QDate(2024, 3, 4), QStringLiteral("2024-03-05T12:00:00"));
        card(c.type, c.amount, c.points, c.remark, QDate(2024, 3, 5), QStringLiteral("2024-03-05T11:00:00"));
        // Declared inside the loop so that no result of the previous case can pass for this one's.
        QVariant type, difference, value, remark, tail;
        ASSERT_TRUE(fdQM3::GetTxnLog_VCard(QStringLiteral("C1"), QStringLiteral("B1"), type, difference, value, remark,
                                           tail))
            << c.type;
        EXPECT_EQ(type.toString(), QString::fromUtf8(c.type));
        EXPECT_EQ(vb::Val(value), c.value) << c.type;
        EXPECT_EQ(vb::Val(difference), c.difference) << c.type;
        EXPECT_EQ(remark.toString(), QString::fromUtf8(c.remark));
        EXPECT_EQ(tail.toString(), QString::fromUtf8(c.tail)) << c.type;
    }
    QVariant type, difference, value, remark, tail;
    // The last case's rows are still there, dated the 4th and 5th, so moving the business date to
    // the 6th is enough to find none.
    fdQM3::gOPDATE = QStringLiteral("2024/03/06");
    EXPECT_FALSE(fdQM3::GetTxnLog_VCard(QStringLiteral("C1"), QStringLiteral("B1"), type, difference, value, remark,
                                        tail));
}

TEST_P(CardLogLookupsTest, MembersInvoicesAndThePOS)
{
    windowActions.push_back(answerConfirmBox(shownMessages));
    ASSERT_TRUE(fdQM3::CheckAddCust(QStringLiteral("0912345678"), QStringLiteral("王小明")));
    // The number given is stored both as the member's key and as the mobile number, and the
    // current store is recorded as where the member came from.
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM CUST WHERE CustNO = '0912345678' "
                                                             "AND Mobile = '0912345678' AND FmComID = 'S01'"))
                           .value(0)),
              QStringLiteral("1"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("新增會員資料:0912345678")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("新增會員資料:0912345678")));
    // Found the second time, silently: no window, no new row.
    ASSERT_TRUE(fdQM3::CheckAddCust(QStringLiteral("0912345678"), QStringLiteral("別名"), true));
    // Counts the whole table, so a second row under any number, or one with the other name, would
    // show.
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM CUST")).value(0)), QStringLiteral("1"));
    EXPECT_EQ(shownMessages.size(), 1);

    EXPECT_TRUE(fdQM3::InvE_CheckPOSID(QStringLiteral("POS01")));
    windowActions.push_back(answerConfirmBox(shownMessages));
    // The comparison with gPOSID is case-sensitive: "pos01" counts as another machine.
    EXPECT_FALSE(fdQM3::InvE_CheckPOSID(QStringLiteral("pos01")));
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("電子發票必需在同一台POS機上作異動處理")));

    basADODB::gCnn.execute(QStringLiteral("INSERT INTO INVOICE (InvNo, InvDate) VALUES ('AB12345678', ?)"),
                           {QDate(2024, 3, 5)});
    // A marker value: when the number is unused, the lookup must leave the caller's variable as it
    // was, and an overwritten one would show.
    QVariant date = QStringLiteral("kept");
    EXPECT_FALSE(fdQM3::CheckNextNoDup(QStringLiteral("AB00000000"), date));
    EXPECT_EQ(date.toString(), QStringLiteral("kept"));
    EXPECT_TRUE(fdQM3::CheckNextNoDup(QStringLiteral("AB12345678"), date));
    // A number already in use returns its invoice date as text with slashes, the same form on both
    // engines.
    EXPECT_EQ(date.toString(), QStringLiteral("2024/03/05"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CardLogLookupsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
