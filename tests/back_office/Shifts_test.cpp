// Shifts on both engines: opening and closing a day's shifts, the tenth
// shift, two stations opening the same shift, and the totals of a shift on
// a day with voids, vouchers, a card bill and bills not yet given a date.
#include <Databases.h>

#include <fdQM3.h>
#include <fdVT_OShift.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

using fdVT_OShift::OShiftRec;

// Fixture for the shift tests. The helpers go through the calls under test: openShift asks
// CheckNewShift for a number and hands it to ADD_OSHIFT, and closeShift reads the row and writes
// it back with UPD_OSHIFT. A fault in one of these calls therefore shows up in tests that only use
// the helpers, too.
class ShiftsTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // These are globals of the process, so they are set again before each test; a test that
        // moves the business date would otherwise pass its date on to the next one.
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gStoreID = QStringLiteral("0102");
    }
    // Opens the day's next shift as a station does; its id.
    QString openShift(const QString& user)
    {
        QString id, name;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a refusal the helper goes on with whatever id and name hold.
        EXPECT_TRUE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/05"), id, name));
        OShiftRec shift;
        shift.OPDate = QStringLiteral("2024/03/05");
        shift.ShiftID = id;
        shift.ShiftName = name;
        shift.UserID = user;
        shift.TimeB = QStringLiteral("08:00:00");
        EXPECT_TRUE(fdVT_OShift::ADD_OSHIFT(shift, basADODB::gCnn));
        return id;
    }
    // Reads the stored row first and changes just TimeE, so the update is handed the shift's other
    // values as they stand in the table. The shift must exist; a failed ASSERT leaves this helper
    // but not the test that called it.
    void closeShift(const QString& id)
    {
        OShiftRec shift;
        ASSERT_TRUE(fdVT_OShift::fdOSHIFT_Get_OShift(QStringLiteral("2024/03/05"), id, shift));
        // The end time is the one field that changes here, and after it CheckNewShift gives out
        // the next number instead of naming this shift.
        shift.TimeE = QStringLiteral("16:00:00");
        ASSERT_TRUE(fdVT_OShift::UPD_OSHIFT(shift, basADODB::gCnn));
    }
    // First column of the query's first row, for queries that yield one value. It binds no values,
    // so the SQL passed in has to be complete.
    QVariant cell(const QString& sql) { return basADODB::gCnn.execute(sql).value(0); }
};

TEST_P(ShiftsTest, ShiftsOfADayAreNumberedAndOnlyOneIsOpen)
{
    QString id, name;
    // Asking reserves nothing: the same question is put again inside openShift below and still
    // gets 1, because no row was written in between.
    ASSERT_TRUE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/05"), id, name));
    EXPECT_EQ(id, QStringLiteral("1"));
    EXPECT_EQ(name, QStringLiteral("第1班"));

    EXPECT_EQ(openShift(QStringLiteral("amy")), QStringLiteral("1"));
    // Shift 1 is open: no new shift, the open one is named.
    EXPECT_FALSE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/05"), id, name));
    EXPECT_EQ(id, QStringLiteral("1"));
    EXPECT_EQ(name, QStringLiteral("第1班"));

    // Up to the eleventh shift: "10" sorts before "2" as a text, not as a number.
    for (int n = 1; n <= 10; ++n) {
        // Close before open, as an open shift blocks the next one. The last pass is the telling
        // one: with 1 to 10 stored, the largest id as a text is "9", which would give 10 a second
        // time, while the largest number gives 11.
        closeShift(QString::number(n));
        EXPECT_EQ(openShift(QStringLiteral("amy")), QString::number(n + 1));
    }
    // id and name still hold shift 1 from the refused call above, so finding 11 in them shows that
    // a refusal fills them as well.
    EXPECT_FALSE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/05"), id, name));
    EXPECT_EQ(id, QStringLiteral("11"));
    EXPECT_EQ(name, QStringLiteral("第11班"));
    // Another day starts again at 1.
    ASSERT_TRUE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/06"), id, name));
    EXPECT_EQ(id, QStringLiteral("1"));
    // A refused new shift is an ordinary answer through the return value and brings up no message
    // box.
    EXPECT_TRUE(shownMessages.isEmpty());
}

// CheckNewShift alone cannot keep two stations apart, since another row may be written between the
// question and the insert. The insert itself has to refuse the second row with the same day and
// shift id.
TEST_P(ShiftsTest, TwoStationsCannotOpenTheSameShift)
{
    // Both stations asked before either wrote its row.
    OShiftRec first, second;
    for (OShiftRec* shift : {&first, &second}) {
        shift->OPDate = QStringLiteral("2024/03/05");
        shift->ShiftID = QStringLiteral("1");
        shift->ShiftName = QStringLiteral("第1班");
    }
    ASSERT_TRUE(fdVT_OShift::ADD_OSHIFT(first, basADODB::gCnn));
    // The second insert goes over a connection of its own, so the refusal has to come from the
    // database and not from anything kept with gCnn.
    platform::AdoConnection otherStation = openAnother();
    // The failure comes back as false and not as an exception. It also leaves one message box and
    // an entry in ZAN.ERR that names the function.
    EXPECT_FALSE(fdVT_OShift::ADD_OSHIFT(second, otherStation));
    EXPECT_EQ(vb::Val(cell(QStringLiteral("SELECT count(*) FROM OSHIFT"))), 1);
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(ADD_OSHIFT)")));
}

// Follows one row through insert, read, update and read. The input is deliberately untidy, to pin
// down what happens to outer spaces, a quote, numbers given as text and fields left empty.
TEST_P(ShiftsTest, RecordRoundTripAndStamps)
{
    OShiftRec shift;
    shift.OPDate = QStringLiteral("2024/03/05");
    shift.ShiftID = QStringLiteral("1");
    shift.ShiftName = QStringLiteral(" 早班 ");
    // The quote in the name would end a text literal early if the value were pasted into the SQL
    // unescaped.
    shift.UserID = QStringLiteral("O'Neil");
    shift.TimeB = QStringLiteral("08:00:00");
    shift.U_CashAmt = QStringLiteral("1234.5");
    // Only the leading digits count as the number, so 12 is read back below.
    shift.ExpCash = QStringLiteral("12abc");
    ASSERT_TRUE(fdVT_OShift::ADD_OSHIFT(shift, basADODB::gCnn));
    // ADD_OSHIFT writes the new row's number back into the caller's record, which is why it takes
    // a record that can be changed.
    EXPECT_GT(vb::Val(shift.RNo), 0);
    // The server's now, fixed here so the start time can be told from it.
    basADODB::gCnn.execute(QStringLiteral("UPDATE OSHIFT SET FileDate = ?"), {QStringLiteral("2024-03-05 08:03:12")});

    OShiftRec read;
    ASSERT_TRUE(fdVT_OShift::fdOSHIFT_Get_OShift(QStringLiteral("2024/03/05"), QStringLiteral("1"), read));
    EXPECT_EQ(read.RNo.toDouble(), vb::Val(shift.RNo));
    EXPECT_EQ(read.ShiftName.toString(), QStringLiteral("早班"));
    EXPECT_EQ(read.UserID.toString(), QStringLiteral("O'Neil"));
    // The start time is read from FileDate and not from the TimeB given above: 08:00:00 went in,
    // but the stamp 2024-03-05 08:03:12 gives 08:03:12.
    EXPECT_EQ(read.TimeB.toString(), QStringLiteral("08:03:12"));
    EXPECT_EQ(read.TimeE.toString(), QString());
    EXPECT_EQ(read.U_CashAmt.toDouble(), 1234.5);
    EXPECT_EQ(read.ExpCash.toDouble(), 12);
    EXPECT_EQ(read.InvAmt.toDouble(), 0);  // empty numbers are stored as 0
    // UpdDate stays null until the first update, so a row that was never changed can be told from
    // one that was.
    EXPECT_TRUE(vb::IsNull(cell(QStringLiteral("SELECT UpdDate FROM OSHIFT"))));

    read.TimeE = QStringLiteral("16:00:00");
    ASSERT_TRUE(fdVT_OShift::UPD_OSHIFT(read, basADODB::gCnn));
    EXPECT_EQ(vb::CStr(cell(QStringLiteral("SELECT TimeE FROM OSHIFT"))), QStringLiteral("16:00:00"));
    // The update must leave FileDate alone, because the shift's start time is taken from it.
    EXPECT_EQ(vb::CDate(cell(QStringLiteral("SELECT FileDate FROM OSHIFT"))),
              QDateTime(QDate(2024, 3, 5), QTime(8, 3, 12)));
    EXPECT_FALSE(vb::IsNull(cell(QStringLiteral("SELECT UpdDate FROM OSHIFT"))));

    EXPECT_FALSE(fdVT_OShift::fdOSHIFT_Get_OShift(QStringLiteral("2024/03/05"), QStringLiteral("2"), read));
}

TEST_P(ShiftsTest, TheTableIsMadeWhereAStoreLacksIt)
{
    // With the table already there the call has nothing to make and still reports success, so it
    // can be called without looking first.
    EXPECT_TRUE(fdVT_OShift::fdOSHIFT_CreateOShift());
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE OSHIFT"));
    ASSERT_TRUE(fdVT_OShift::fdOSHIFT_CreateOShift());
    EXPECT_EQ(openShift(QStringLiteral("amy")), QStringLiteral("1"));
    // The unique index came with it.
    OShiftRec again;
    again.OPDate = QStringLiteral("2024/03/05");
    again.ShiftID = QStringLiteral("1");
    // Same day and id as the shift just opened. Without the index the rebuilt table would take
    // this second row.
    EXPECT_FALSE(fdVT_OShift::ADD_OSHIFT(again, basADODB::gCnn));
}

// A day of shift 1 (figures worked out beside each bill):
//   B001 500 cash, 2 guests, no business date yet (the bill is still open
//        at the POS): 牛肉麵 x2, 滷味 x1.
//   B002 860 by card (pay type 2): 套餐 x4 = 800, service 80, discount 20,
//        3 guests.
//   B003 voided: amounts zeroed, its two lines keep 2 and 1.00 in their
//        remarks; its invoice is voided.
//   B004 170 cash, 2 guests: 炒飯 x2 = 320, a 禮券100 sold (+100), two
//        禮券100 taken (-200) and one 餐券50 taken (-50).
//   B005 in shift 2 and B006 of the day before do not count; an invoice
//   without a bill does not either.
class ShiftTotalsTest : public ShiftsTest {
protected:
    // Bills, lines and invoices go in by plain SQL, so the expected totals do not rest on the code
    // they check; only the shift's own row is made through openShift. The base set-up has to come
    // first, as the inserts need the open database.
    void SetUp() override
    {
        ShiftsTest::SetUp();
        // The invalid QVariant becomes a null OPDate. Such a bill belongs to the current business
        // date, gOPDATE, which the base set-up put at 2024/03/05.
        bill("B001", QVariant(), "1", 500, 500, 500, 0, 0, 0, 24, 2);
        bill("B002", "2024/03/05", "1", 860, 0, 0, 860, 80, 20, 41, 3);
        bill("B003", "2024/03/05", "1", 0, 0, 0, 0, 0, 0, 0, 0, "X");
        bill("B004", "2024/03/05", "1", 170, 170, 170, 0, 0, 0, 8, 2);
        // 999 and 777 are part of no expected total, so a bill of the wrong shift or day that
        // slipped in would change the sums.
        bill("B005", "2024/03/05", "2", 999, 999, 999, 0, 0, 0, 48, 1);
        bill("B006", "2024/03/04", "1", 777, 777, 777, 0, 0, 0, 37, 1);
        line("B001", "牛肉麵", 160, 2);
        line("B001", "滷味", 180, 1);
        line("B002", "套餐", 200, 4);
        // A voided line has quantity 0, and its former quantity stands in the remark between the
        // colon and the first bar. The two lines write it as "2" and "1.00", so both forms have to
        // be read as numbers.
        line("B003", "牛肉麵", 160, 0, "作廢:2|320|少辣");
        line("B003", "紅茶", 40, 0, "作廢:1.00|40.00|");
        // The four lines of B004 add up to its CheckAmt: 320 + 100 - 200 - 50 = 170.
        line("B004", "炒飯", 160, 2);
        // The sign of the price tells a voucher sold from one taken: this line counts as an item,
        // the next one under T100.
        line("B004", "禮券100", 100, 1);
        line("B004", "禮券100", -100, 2);
        line("B004", "餐券50", -50, 1);
        line("B005", "禮券200", -200, 1);
        line("B006", "炒飯", 160, 5);
        invoice("B001", "AB00000001", 500);
        invoice("B002", "AB00000002", 860);
        // The voided invoice keeps its full amount, 2 x 160 + 40 = 360, although the amounts of
        // its bill are zero.
        invoice("B003", "AB00000003", 360, "X");
        invoice("B004", "AB00000004", 170);
        invoice("B005", "AB00000005", 999);
        // Were this invoice counted, InvCount would be 5, InvAmt 1940 and the last number
        // AB00000009.
        invoice("B999", "AB00000009", 50);
        openShift(QStringLiteral("amy"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE OSHIFT SET FileDate = ?"), {QStringLiteral("2024-03-05 08:00:05")});
    }
    // Inserts one bill. Pay types 3 and 4 are fixed at 0 in the SQL, so a test that needs them has
    // to widen this helper. A missing day is bound as a null of date type, not as an untyped one.
    void bill(const char* no, const QVariant& day, const char* shift, double check, double cash, double pay1,
              double pay2, double service, double discount, double tax, int guests, const char* del = "")
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO OCHECK (CheckNo, OPDate, ShiftID, CheckAmt, CashAmt, PayAmt1, PayAmt2, PayAmt3,"
                           " PayAmt4, Service, Discount, Tax, CustTotal, DelMark) VALUES (?,?,?,?,?,?,?,0,0,?,?,?,?,?)"),
            {QString::fromLatin1(no), day.isValid() ? QVariant(vb::CDate(day).date()) : QVariant(QMetaType::fromType<QDate>()),
             QString::fromLatin1(shift), check, cash, pay1, pay2, service, discount, tax, guests,
             QString::fromLatin1(del)});
    }
    // Amt is worked out from price and quantity, so a voided line with quantity 0 also gets amount
    // 0.
    void line(const char* billNo, const char* item, double price, double qty, const char* remark = "")
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERI (RefCheckNo, ItemName, Price, Qty, Amt, Remark) VALUES (?,?,?,?,?,?)"),
            {QString::fromLatin1(billNo), QString::fromUtf8(item), price, qty, price * qty, QString::fromUtf8(remark)});
    }
    // The row is given no day and no shift, only the bill number; an invoice finds its way into a
    // shift's totals through its bill.
    void invoice(const char* billNo, const char* number, double amount, const char* del = "")
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO INVOICE (CheckNo, InvNo, InvAmt, DelMark) VALUES (?,?,?,?)"),
                               {QString::fromLatin1(billNo), QString::fromLatin1(number), amount,
                                QString::fromLatin1(del)});
    }
};

TEST_P(ShiftTotalsTest, ADayWithVoidsAndVouchers)
{
    basADODB::SetParamValue(QStringLiteral("VT_ShiftCash"), QStringLiteral("3000"));
    OShiftRec shift;
    // The totals are worked out on a record read from the table, so it can be given to UPD_OSHIFT
    // afterwards.
    ASSERT_TRUE(fdVT_OShift::fdOSHIFT_Get_OShift(QStringLiteral("2024/03/05"), QStringLiteral("1"), shift));
    shift.U_CashAmt = 670;  // the cashier's count stays
    // A stale value that has to give way to the computed 218.57, as this shift has guests.
    shift.CustPrice = 99;
    fdVT_OShift::fdOSHIFT_CalcShiftData(QStringLiteral("2024/03/05"), QStringLiteral("1"), shift);
    // The calculation is called without a result to test, so a failure is noticed by its message
    // box; the texts are printed to show the cause.
    ASSERT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // Pairs each field's name, used in the failure output, with a member pointer and the expected
    // number, so one loop can check the whole record.
    const struct {
        const char* field;
        QVariant OShiftRec::*member;
        double expected;
    } totals[] = {
        {"InvCount", &OShiftRec::InvCount, 4},  // B001..B004
        {"InvAmt", &OShiftRec::InvAmt, 1890},   // 500 + 860 + 360 + 170
        {"InvDelCount", &OShiftRec::InvDelCount, 1},
        {"InvDelAmt", &OShiftRec::InvDelAmt, 360},
        {"CheckAmt", &OShiftRec::CheckAmt, 1530},  // 500 + 860 + 0 + 170
        {"CashAmt", &OShiftRec::CashAmt, 670},
        {"PayAmt1", &OShiftRec::PayAmt1, 670},
        {"PayAmt2", &OShiftRec::PayAmt2, 860},
        {"PayAmt3", &OShiftRec::PayAmt3, 0},
        {"PayAmt4", &OShiftRec::PayAmt4, 0},
        {"ServiceAmt", &OShiftRec::ServiceAmt, 80},
        {"DiscountAmt", &OShiftRec::DiscountAmt, 20},
        {"TAX", &OShiftRec::TAX, 73},
        {"CustTotal", &OShiftRec::CustTotal, 7},
        {"CustPrice", &OShiftRec::CustPrice, 218.57},  // 1530 / 7 = 218.571...
        {"PayType1Count", &OShiftRec::PayType1Count, 2},
        {"PayType2Count", &OShiftRec::PayType2Count, 1},
        {"ServiceCount", &OShiftRec::ServiceCount, 1},
        {"Discount", &OShiftRec::Discount, 1},
        {"T100", &OShiftRec::T100, 2},  // the sold one is an item
        {"T200", &OShiftRec::T200, 0},
        {"T210", &OShiftRec::T210, 0},
        {"S01", &OShiftRec::S01, 0},
        {"F100", &OShiftRec::F100, 0},
        {"F50", &OShiftRec::F50, 1},
        {"InvItemQty", &OShiftRec::InvItemQty, 10},    // 2 + 1 + 4 + 2 + 1
        {"InvDelItemQty", &OShiftRec::InvDelItemQty, 3},  // what B003 had: 2 + 1
        {"ShiftCash", &OShiftRec::ShiftCash, 3000},
        {"SendCash", &OShiftRec::SendCash, 670},
        {"U_CashAmt", &OShiftRec::U_CashAmt, 670},
    };
    // EXPECT_DOUBLE_EQ allows only a few rounding steps of a double, so 218.571 would fail: the
    // amount per guest must really be rounded to two places.
    for (const auto& total : totals)
        EXPECT_DOUBLE_EQ(vb::Val(shift.*total.member), total.expected) << total.field;
    EXPECT_EQ(shift.InvNoB.toString(), QStringLiteral("AB00000001"));
    EXPECT_EQ(shift.InvNoE.toString(), QStringLiteral("AB00000004"));
    EXPECT_EQ(vb::CDate(shift.FileDate), QDateTime(QDate(2024, 3, 5), QTime(8, 0, 5)));

    // The shift closes with its totals.
    shift.TimeE = QStringLiteral("16:00:00");
    ASSERT_TRUE(fdVT_OShift::UPD_OSHIFT(shift, basADODB::gCnn));
    OShiftRec stored;
    ASSERT_TRUE(fdVT_OShift::fdOSHIFT_Get_OShift(QStringLiteral("2024/03/05"), QStringLiteral("1"), stored));
    EXPECT_DOUBLE_EQ(vb::Val(stored.CustPrice), 218.57);
    EXPECT_DOUBLE_EQ(vb::Val(stored.InvDelItemQty), 3);
    EXPECT_EQ(stored.InvNoE.toString(), QStringLiteral("AB00000004"));
    QString id, name;
    // The next number follows from the shifts stored, not from the bills: B005 already carries
    // shift 2, yet 2 is still free to open.
    EXPECT_TRUE(fdVT_OShift::CheckNewShift(QStringLiteral("2024/03/05"), id, name));
    EXPECT_EQ(id, QStringLiteral("2"));
}

TEST_P(ShiftTotalsTest, AnotherDayCountsOnlyItsDatedBills)
{
    // Once the business day moved on, B001 (no date) is no bill of the 5th.
    fdQM3::gOPDATE = QStringLiteral("2024/03/06");
    OShiftRec shift;
    // The record is a fresh one that was never read from the table; the day and shift id passed in
    // are enough to find the bills.
    fdVT_OShift::fdOSHIFT_CalcShiftData(QStringLiteral("2024/03/05"), QStringLiteral("1"), shift);
    // 860 + 0 + 170 = 1030, the day's total without the 500 of B001.
    EXPECT_DOUBLE_EQ(vb::Val(shift.CheckAmt), 1030);
    EXPECT_DOUBLE_EQ(vb::Val(shift.InvCount), 3);
    EXPECT_EQ(shift.InvNoB.toString(), QStringLiteral("AB00000002"));
    EXPECT_DOUBLE_EQ(vb::Val(shift.CustPrice), 206);  // 1030 / 5
    // B002 has 4, and B004 has 2 plus the one voucher sold; the 3 items of B001 are gone with
    // their bill.
    EXPECT_DOUBLE_EQ(vb::Val(shift.InvItemQty), 7);
    EXPECT_DOUBLE_EQ(vb::Val(shift.ShiftCash), 0);  // no setting

    // A shift without bills keeps the caller's amount per guest.
    OShiftRec empty;
    // With no guests there is nothing to divide by, so this field is left as it came in while the
    // counts become 0. Having no bills is not treated as an error.
    empty.CustPrice = 5;
    fdVT_OShift::fdOSHIFT_CalcShiftData(QStringLiteral("2024/03/05"), QStringLiteral("7"), empty);
    EXPECT_DOUBLE_EQ(vb::Val(empty.InvCount), 0);
    EXPECT_EQ(empty.InvNoB.toString(), QString());
    EXPECT_DOUBLE_EQ(vb::Val(empty.CustPrice), 5);
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(ShiftTotalsTest, ABusinessDateThatIsNoDateSetsNothing)
{
    fdQM3::gOPDATE = QStringLiteral("garbled");
    OShiftRec shift;
    // A marker value: it survives only if the calculation gives up before it writes this total.
    shift.CheckAmt = 42;
    fdVT_OShift::fdOSHIFT_CalcShiftData(QStringLiteral("2024/03/05"), QStringLiteral("1"), shift);
    EXPECT_DOUBLE_EQ(vb::Val(shift.CheckAmt), 42);
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(fdOSHIFT_CalcShiftData)")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ShiftsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
// Parameterised tests belong to the suite they are written for and are not inherited, so the
// derived fixture needs its own line to run on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, ShiftTotalsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

TEST(InvoiceNumberCheck, BothFormsAndWhatIsWrong)
{
    // The length is judged first and must be 8 or 10. With 10 characters the first two must be
    // letters, which "1234567890" fails, and the other eight digits, which "ABCD123456" fails.
    // With 8 characters all must be digits.
    const struct {
        const char* number;
        bool good;
        const char* message;  // "" : left as it was
    } cases[] = {
        {"AB12345678", true, ""},
        {"12345678", true, ""},
        {"1234567", false, "發票號碼長度錯誤"},
        {"AB1234567", false, "發票號碼長度錯誤"},
        {"1234567890", false, "發票字軌錯誤"},
        {"AB1234567C", false, "發票號碼錯誤"},
        {"ABCD123456", false, "發票號碼錯誤"},
        {"1234567A", false, "發票號碼錯誤"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so the test can see that a good number leaves the caller's message
        // untouched.
        QString message = QStringLiteral("before");
        EXPECT_EQ(fdVT_OShift::fdVT_CheckInvNo(QString::fromLatin1(c.number), message), c.good) << c.number;
        EXPECT_EQ(message, *c.message ? QString::fromUtf8(c.message) : QStringLiteral("before")) << c.number;
    }
}

}  // namespace
}  // namespace testsupport
