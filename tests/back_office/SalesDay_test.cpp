// The sales summaries over one realistic day, on both engines. The day:
//   bill  shift POS   time   state  check tax deduct guests  table
//   A001  1     POS01 12:10  paid   1000  48  0      4       T1 (two heads)
//   A002  1     POS02 13:30  paid    450   0  20     2       T2
//   A003  2     POS01 22:30  void    300   0  0      1       T1
//   A004  2     POS01 01:30  paid    200   0  0      0       T3
//   A005  2     POS01 23:00  paid, no business date yet 150  1  T3
// Lines: A001 牛肉麵 800 (station A), 支出-雜支 -200 (price -200), a
// discount -50 without station, 紅酒 100 (station NI); A002 飲料 100
// (item type NI, station B), 支出 30 (price +30); A003 100 (station NI);
// A004 200; A005 150. Tables T1, T2 are "內用", T3 "外帶".
// Service 100 on A001. Every expected figure is worked out in the comments.
#include <Databases.h>

#include <fdQM3_money.h>

#include <basADODB.h>
#include <basBase.h>

namespace testsupport {
namespace {

class SalesDayTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        const QDate day(2024, 3, 5);
        struct Bill {
            const char* no;
            const char* shift;
            const char* pos;
            const char* time;
            const char* delMark;
            double check, tax, deduct, service;
            int guests;
            bool hasDay;
        };
        const Bill bills[] = {
            {"A001", "1", "POS01", "12:10", "", 1000, 48, 0, 100, 4, true},
            {"A002", "1", "POS02", "13:30", "", 450, 0, 20, 0, 2, true},
            {"A003", "2", "POS01", "22:30", "X", 300, 0, 0, 0, 1, true},
            {"A004", "2", "POS01", "01:30", "", 200, 0, 0, 0, 0, true},
            {"A005", "2", "POS01", "23:00", "", 150, 0, 0, 0, 1, false},
        };
        for (const Bill& b : bills)
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO OCHECK (CheckNo, OPDate, CheckDate, ShiftID, POSID, BillTime, DelMark, "
                               "OrderAmt, CheckAmt, Tax, DeductAmt, Service, CustTotal) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {QString::fromLatin1(b.no), b.hasDay ? QVariant(day) : QVariant(QMetaType(QMetaType::QDate)), day,
                 QString::fromLatin1(b.shift), QString::fromLatin1(b.pos), QString::fromLatin1(b.time),
                 QString::fromLatin1(b.delMark), b.check, b.check, b.tax, b.deduct, b.service, b.guests});
        struct Line {
            const char* bill;
            const char* item;
            const char* itemType;
            double price, amt;
            QVariant station;
            const char* table;
        };
        const Line lines[] = {
            {"A001", "牛肉麵", "", 200, 800, QStringLiteral("A"), "T1"},
            {"A001", "支出-雜支", "", -200, -200, QString(), "T1"},
            {"A001", "折扣", "", -50, -50, QVariant(QMetaType(QMetaType::QString)), "T1"},
            {"A001", "紅酒", "", 100, 100, QStringLiteral("NI"), "T1"},
            {"A002", "飲料", "NI", 50, 100, QStringLiteral("B"), "T2"},
            {"A002", "支出", "", 30, 30, QStringLiteral("A"), "T2"},
            {"A003", "紅酒", "", 100, 100, QStringLiteral("NI"), "T1"},
            {"A004", "麵", "", 200, 200, QStringLiteral("A"), "T3"},
            {"A005", "湯", "", 150, 150, QStringLiteral("A"), "T3"},
        };
        for (const Line& l : lines)
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (RefCheckNo, ItemName, ItemType, Price, Amt, "
                                                  "RefKPType, TblName) VALUES (?,?,?,?,?,?,?)"),
                                   {QString::fromLatin1(l.bill), QString::fromUtf8(l.item), QString::fromLatin1(l.itemType),
                                    l.price, l.amt, l.station, QString::fromLatin1(l.table)});
        const char* heads[][3] = {{"A001", "H1", "T1"}, {"A001", "H1b", "T1"}, {"A002", "H2", "T2"},
                                  {"A003", "H3", "T1"}, {"A004", "H4", "T3"}, {"A005", "H5", "T3"}};
        for (const auto& h : heads)
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (CheckNo, OrderPID, TblName) VALUES (?,?,?)"),
                                   {QString::fromLatin1(h[0]), QString::fromLatin1(h[1]), QString::fromLatin1(h[2])});
        for (const auto& t : {std::pair{"T1", "內用"}, {"T2", "內用"}, {"T3", "外帶"}})
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO TBLINFO (TblName, TblType) VALUES (?,?)"),
                                   {QString::fromLatin1(t.first), QString::fromUtf8(t.second)});
    }
};

struct Figures {
    double check, tax, niSales, expense, otherNegative, deduct, net, guests;
};

void expectFigures(const Figures& got, const Figures& want, const char* what)
{
    EXPECT_DOUBLE_EQ(got.check, want.check) << what;
    EXPECT_DOUBLE_EQ(got.tax, want.tax) << what;
    EXPECT_DOUBLE_EQ(got.niSales, want.niSales) << what;
    EXPECT_DOUBLE_EQ(got.expense, want.expense) << what;
    EXPECT_DOUBLE_EQ(got.otherNegative, want.otherNegative) << what;
    EXPECT_DOUBLE_EQ(got.deduct, want.deduct) << what;
    EXPECT_DOUBLE_EQ(got.net, want.net) << what;
    EXPECT_DOUBLE_EQ(got.guests, want.guests) << what;
}

TEST_P(SalesDayTest, DailySales)
{
    Figures f{};
    double perGuest = -1;
    // Bills A001 A002 A004 (the void and the undated left out): check 1650,
    // tax 48, deduct 20, guests 6. Lines of A001..A004 (the void's too):
    // expense 200 (only the negative-priced 支出), other 50, NI 100+100+100.
    // Net 1650 - 300 - 48 + 200 + 50 + 20 = 1572; per guest 262.
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QString(), f.check, f.expense, f.otherNegative,
                                      f.niSales, f.deduct, f.net, f.guests, perGuest, &f.tax));
    expectFigures(f, {1650, 48, 300, 200, 50, 20, 1572, 6}, "day");
    EXPECT_DOUBLE_EQ(perGuest, 262);
    // Shift 1: A001 A002. Net 1450 - 200 - 48 + 200 + 50 + 20 = 1472;
    // 1472 / 6 = 245.33 -> 245.
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QStringLiteral("1"), f.check, f.expense,
                                      f.otherNegative, f.niSales, f.deduct, f.net, f.guests, perGuest, &f.tax));
    expectFigures(f, {1450, 48, 200, 200, 50, 20, 1472, 6}, "shift 1");
    EXPECT_DOUBLE_EQ(perGuest, 245);
    // Another day: no bill.
    basBase::gMsg.clear();
    EXPECT_FALSE(fdQM3::CalcDailySales(QStringLiteral("2024/03/06"), QString(), f.check, f.expense, f.otherNegative,
                                       f.niSales, f.deduct, f.net, f.guests, perGuest));
    EXPECT_EQ(basBase::gMsg, QStringLiteral("沒有當日交易資料"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(SalesDayTest, GuestsAndTheirRounding)
{
    // Shift 2 has A004 alone (guests 0): the bill count stands in, unless
    // ReportNoCheckCount is "y" (any case).
    Figures f{};
    double perGuest = -1;
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QStringLiteral("2"), f.check, f.expense,
                                      f.otherNegative, f.niSales, f.deduct, f.net, f.guests, perGuest));
    EXPECT_DOUBLE_EQ(f.guests, 1);
    EXPECT_DOUBLE_EQ(perGuest, 200 - 100);  // A003's NI line still counts in the lines
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('ReportNoCheckCount', 'y')"));
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QStringLiteral("2"), f.check, f.expense,
                                      f.otherNegative, f.niSales, f.deduct, f.net, f.guests, perGuest));
    EXPECT_DOUBLE_EQ(f.guests, 0);
    EXPECT_DOUBLE_EQ(perGuest, 0);

    // Halves go to the even neighbour: 5 / 2 = 2.5 -> 2, 7 / 2 = 3.5 -> 4.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
    basADODB::gCnn.execute(QStringLiteral("UPDATE OCHECK SET CheckAmt = 5, Tax = 0, DeductAmt = 0, CustTotal = 2"));
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QStringLiteral("2"), f.check, f.expense,
                                      f.otherNegative, f.niSales, f.deduct, f.net, f.guests, perGuest));
    EXPECT_DOUBLE_EQ(perGuest, 2);
    basADODB::gCnn.execute(QStringLiteral("UPDATE OCHECK SET CheckAmt = 7"));
    ASSERT_TRUE(fdQM3::CalcDailySales(QStringLiteral("2024/03/05"), QStringLiteral("2"), f.check, f.expense,
                                      f.otherNegative, f.niSales, f.deduct, f.net, f.guests, perGuest));
    EXPECT_DOUBLE_EQ(perGuest, 4);
}

TEST_P(SalesDayTest, PosTimeAndTableSales)
{
    Figures f{};
    // POS01 on the day: A001, the void A003, A004 (the void counts here).
    // Check 1500, tax 48, guests 5; expense 200, other 50, NI (station only)
    // 200. Net 1500 - 200 - 48 + 200 + 50 = 1502.
    ASSERT_TRUE(fdQM3::CalcPOSSales(QStringLiteral("2024/03/05"), QStringLiteral("POS01"), f.check, f.tax, f.niSales,
                                    f.expense, f.otherNegative, f.deduct, f.net, &f.guests));
    expectFigures(f, {1500, 48, 200, 200, 50, 0, 1502, 5}, "POS01");
    ASSERT_TRUE(fdQM3::CalcPOSSales(QStringLiteral("2024/03/05"), QStringLiteral("POS09"), f.check, f.tax, f.niSales,
                                    f.expense, f.otherNegative, f.deduct, f.net, &f.guests));
    expectFigures(f, {0, 0, 0, 0, 0, 0, 0, 0}, "no such POS");

    // 22:00 to 02:00 passes midnight: A004 (01:30) and A005 (23:00); the void
    // A003 stays out. Check 350, guests 1, two bills.
    double bills = 0;
    ASSERT_TRUE(fdQM3::CalcTimeSales(QStringLiteral("2024/03/05"), QStringLiteral("22:00"), QStringLiteral("02:00"),
                                     f.check, f.tax, f.niSales, f.expense, f.otherNegative, f.deduct, f.net, &f.guests,
                                     &bills));
    expectFigures(f, {350, 0, 0, 0, 0, 0, 350, 1}, "late");
    EXPECT_DOUBLE_EQ(bills, 2);
    // 12:00 to 14:00: A001, A002. The positive 支出 line counts as an
    // expense here: -(-200 + 30) = 170. Net 1450 - 200 - 48 + 170 + 50 + 20.
    ASSERT_TRUE(fdQM3::CalcTimeSales(QStringLiteral("2024/03/05"), QStringLiteral("12:00"), QStringLiteral("14:00"),
                                     f.check, f.tax, f.niSales, f.expense, f.otherNegative, f.deduct, f.net, &f.guests,
                                     &bills));
    expectFigures(f, {1450, 48, 200, 170, 50, 20, 1442, 6}, "lunch");

    // 內用 tables: A001 (once for its two heads), A002; the void is out.
    // Lines by their own table: expense 170, other 50, NI (station) 100.
    // Net 1450 - 100 - 48 + 170 + 50 + 20 = 1542; 3 heads; service 100.
    double heads = 0, service = 0;
    ASSERT_TRUE(fdQM3::CalcTblSales(QStringLiteral("2024/03/05"), QString(), QStringLiteral("內用"), f.check, f.tax,
                                    f.niSales, f.expense, f.otherNegative, f.deduct, f.net, &f.guests, &heads,
                                    &service));
    expectFigures(f, {1450, 48, 100, 170, 50, 20, 1542, 6}, "內用");
    EXPECT_DOUBLE_EQ(heads, 3);
    EXPECT_DOUBLE_EQ(service, 100);
    // 外帶 on the current business day takes the undated A005 too.
    ASSERT_TRUE(fdQM3::CalcTblSales(QStringLiteral("2024/03/05"), QString(), QStringLiteral("外帶"), f.check, f.tax,
                                    f.niSales, f.expense, f.otherNegative, f.deduct, f.net, &f.guests, &heads));
    expectFigures(f, {350, 0, 0, 0, 0, 0, 350, 1}, "外帶 today");
    EXPECT_DOUBLE_EQ(heads, 2);
    fdQM3::gOPDATE = QStringLiteral("2024/03/06");
    ASSERT_TRUE(fdQM3::CalcTblSales(QStringLiteral("2024/03/05"), QString(), QStringLiteral("外帶"), f.check, f.tax,
                                    f.niSales, f.expense, f.otherNegative, f.deduct, f.net, &f.guests, &heads,
                                    nullptr, QStringLiteral("POS01")));
    expectFigures(f, {200, 0, 0, 0, 0, 0, 200, 0}, "外帶 another day");
    EXPECT_DOUBLE_EQ(heads, 1);
    EXPECT_TRUE(shownMessages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesDayTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
