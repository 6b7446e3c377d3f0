// The guest check on both engines, block by block through the recording back
// end: header (staff, payment text, room, guests), item lines in both item
// modes (merged orders, set parts, modifiers, skipped and voided kinds,
// remarks of negative lines, complimentary items), card and remark lines,
// room time, totals, and the ways a check is refused.
#include "ReceiptFormFixture.h"

#include <QWidget>

namespace testsupport {
namespace {

// The capital C matters: the refusal test asks for "cprinter" and expects that near miss to be
// turned down.
const QString kCheckPrinter = QStringLiteral("CPrinter");

// Each test gets its own copy of check C001 and a freshly loaded form. The globals set here are
// shared by the whole process, so TearDown clears the ones that would change a later test's slips.
class GuestCheckTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        // Without a ready store the rest is skipped, since the inserts below need its tables.
        if (!storeReady())
            return;
        // Jobs sent to this printer are recorded in check.txt. The refusal and preview tests rely
        // on that file not existing until something is really sent.
        platform::Printers::configure(kCheckPrinter, path(QStringLiteral("check.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({kPrinter, kCheckPrinter});
        fdQM3::gPrintCheckSort.clear();
        fdQM3::gSlipRemark = QStringLiteral("謝謝光臨");
        basBase::gCustName = QStringLiteral("好味餐廳");
        basBase::gAmtFmt = QStringLiteral("#,##0");
        insertCheck();
        loadedForm();
    }

    // Check C001 of orders A08-1 and A09-1 with one open private-room row.
    static void insertCheck()
    {
        // Emptying all six tables makes the method repeatable. The block test calls it before
        // every case, which undoes the previous case's updates, its extra room row and its xxPARAM
        // entry. Table names cannot be bound as parameters, so they are joined into the statement.
        for (const char* table : {"xxCODE", "xxPARAM", "OCHECK", "ORDERH", "ORDERI", "ROOMTIME"})
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QString::fromUtf8(table));
        // The grouped-items case switches this global on. Clearing it here puts the next case back
        // into plain item mode.
        fdQM3::gPrintCheckSort.clear();
        execute("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', 'CR', '信用卡')");
        // The empty BillTime makes the check unpaid. CheckAmt is deliberately no sum of its
        // neighbours (1200 + 30 + 200 + 50 = 1480), so the expected 1,380元 can only come from the
        // stored column. The long staff numbers show the cut to five characters: S0012345 prints
        // as S0012.
        execute("INSERT INTO OCHECK (CheckNo, CheckAmt, CashAmt, BillTime, Service, OrderAmt, Discount, CustTotal, "
                "ServID, UserID, Remark, VIPNo, PayType, RoomAmt, RoomDiscount, RoomService, DeductAmt, MiscAmt) "
                "VALUES ('C001', 1380, 0, '', 30, 1200, 0, 4, 'S0012345', 'U0098765', '', '', '', 200, 0, 0, 0, 50)");
        // Two orders share the check, which brings out the .併單桌:A09-1. line. The guest number
        // printed is the one in OCHECK: setting that to 0 empties it although this order still
        // says 4.
        execute("INSERT INTO ORDERH (OrderPID, OrderDate, CheckNo, CustTotal) VALUES ('A08-1', '2024-03-05', 'C001', 4)");
        execute("INSERT INTO ORDERH (OrderPID, OrderDate, CheckNo, CustTotal) VALUES ('A09-1', '2024-03-05', 'C001', 2)");
        // Eleven placeholders, filled in the order OrderPID, OrderTime, ListNo, ItemName,
        // ItemType, PriceCap, Price, Qty, Amt, DelMark, Remark. A row in the list below must keep
        // that order and length.
        const QString item = QStringLiteral(
            "INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, ListNo, TypeNo, ItemName, ItemType, PriceType, "
            "PriceCap, Price, Qty, Amt, DelMark, Remark, RefCheckNo) "
            "VALUES (?, '2024-03-05', ?, ?, 10, ?, ?, '', ?, ?, ?, ?, ?, ?, 'C001')");
        // Each row stands for one rule of the item block. The DC discount prints no line, the DO
        // row prints without its amount of 60, and the S2 part gets a leading dash. The two 退菜
        // rows come out as one line: the second has quantity 0, so only its remark is added,
        // giving 退菜[太鹹重做] with 1 and -80.
        const QList<QVariantList> items = {
            {"A08-1", "12:00:01", 1, "雞排飯", "S1", "大", 120, 2, 240, "", ""},
            {"A08-1", "12:00:01", 2, "加蛋", "A1", "", 10, 1, 10, "", ""},
            {"A08-1", "12:00:01", 3, "例湯", "S2", "", 0, 1, 0, "", ""},
            {"A08-1", "12:00:01", 4, "白飯", "S1", "", 0, 1, 0, "", ""},
            {"A08-1", "12:00:01", 5, "可樂", "S1", "", 30, 0, 0, "", ""},
            {"A08-1", "12:00:01", 6, "折扣", "DC", "", -50, 1, -50, "", ""},
            {"A08-1", "12:00:01", 7, "外送", "DO", "", 0, 1, 60, "", ""},
            {"A08-1", "12:00:02", 8, "招待茶", "S1", "", 30, 1, 30, "f", ""},
            {"A08-1", "12:00:03", 9, "退菜", "S1", "", -80, 1, -80, "", "太鹹"},
            {"A08-1", "12:00:04", 10, "退菜", "S1", "", -80, 0, 0, "", "重做"},
            {"A09-1", "12:10:00", 1, "紅茶", "S1", "", 40, 1, 40, "", ""},
        };
        for (const QVariantList& row : items)
            basADODB::gCnn.execute(item, row);
        // OPDate is left out, which keeps the room row open. It prints 200 less the discount of 20
        // as 180, with the full 200 in brackets.
        execute("INSERT INTO ROOMTIME (CheckNo, OrderPID, TblName, TimeB, TimeE, RoomAmt, RoomDiscount) "
                "VALUES ('C001', 'A08-1', 'VIP1', '18:00', '20:00', 200, 20)");
    }
    void TearDown() override
    {
        basBase::gCustName.clear();
        fdQM3::gPrintCheckSort.clear();
        fdQM3::gSlipRemark.clear();
        ReceiptFormTest::TearDown();
    }

    static void execute(const char* sql) { basADODB::gCnn.execute(QString::fromUtf8(sql)); }

    // What the check printed: the cells of each table row and each text, in order.
    static QStringList printed()
    {
        QStringList found;
        for (const QString& line : lines()) {
            // A row is cut from its first bracket, which drops page, position and format and
            // leaves the cells alone, such as ["紅茶", "1", "40"].
            if (line.contains(QStringLiteral(" row ")))
                found << line.mid(line.indexOf(u'['));
            else if (line.contains(QStringLiteral(" text ")))
                found << line.mid(line.lastIndexOf(QStringLiteral(" \"")) + 1);
        }
        return found;
    }
};

// Each case changes the fixture check and names what must and must not print.
TEST_P(GuestCheckTest, EachBlockPrintsAsTheBillSays)
{
    const struct {
        QString label;
        std::function<void()> change;
        // The two lists are matched differently: a present piece must equal a whole printed piece,
        // while an absent one must not occur even inside one. That is why absent pieces can be
        // fragments such as 收款: or ["折扣".
        QStringList present, absent;
    } cases[] = {
        {"unpaid: the server and no payment text; plain item mode", [] {},
         {"\"人員:S0012\"", "\"帳單號:C001\"", "\"包廂:A08 客數:4\"", "\"頁次:1\"", "[\"雞排飯-大\", \"2\", \"240\"]",
          "[\" (加蛋) \", \"1\", \"10\"]", "[\" -例湯\", \"1\", \"0\"]", "[\"可樂\", \"0\", \"0\"]",
          "[\"外送\", \"1\", \"\"]", "[\"招待茶\", \"1\", \"30\"]", "[\"退菜[太鹹重做]\", \"1\", \"-80\"]",
          "[\" .併單桌:A09-1.\", \"\", \"\"]", "[\"紅茶\", \"1\", \"40\"]", "\"謝謝光臨\""},
         {"[\"折扣\"", "收款:"}},
        {"paid in cash", [] { execute("UPDATE OCHECK SET BillTime = '13:00'"); },
         {"\"收款:U0098\"", "\"帳單號:C001 (現收)\""}, {"人員:"}},
        {"paid with a code the store does not know",
         [] { execute("UPDATE OCHECK SET BillTime = '13:00', PayType = 'ZZ'"); }, {"\"帳單號:C001 (收)\""}, {}},
        {"paid by card", [] { execute("UPDATE OCHECK SET BillTime = '13:00', PayType = 'CR'"); },
         {"\"帳單號:C001 (信用卡)\""}, {}},
        {"paid by card and cash", [] { execute("UPDATE OCHECK SET BillTime = '13:00', PayType = 'CR', CashAmt = 500"); },
         {"\"帳單號:C001 (信用卡+現收500)\""}, {}},
        {"no guests counted", [] { execute("UPDATE OCHECK SET CustTotal = 0"); }, {"\"包廂:A08 客數:\""}, {}},
        {"skipping empty lines: quantity 0 and free set parts go, a free main item stays",
         [] { execute("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('PrintCheckSkip', 'Y')"); },
         {"[\"白飯\", \"1\", \"0\"]", "[\" (加蛋) \", \"1\", \"10\"]"}, {"[\"可樂\"", "[\" -例湯\""}},
        {"grouped items: complimentary ones listed after the line",
         [] { fdQM3::gPrintCheckSort = QStringLiteral("Y"); },
         {"[\"雞排飯-大\", \"2\", \"240\"]", "[\"招待茶\", \"1\", \"招待\"]", "[\" .併單桌:A09-1.\", \"\", \"\"]",
          "[\"退菜[太鹹重做]\", \"1\", \"-80\"]"},
         {"[\"招待茶\", \"1\", \"30\"]"}},
        {"member card, then a remark with a star",
         [] { execute("UPDATE OCHECK SET VIPNo = '0912', Remark = '*生日'"); },
         {"\"  會員卡:0912\"", "\"*生日\""}, {}},
        {"student card; a remark without a star is not printed",
         [] { execute("UPDATE OCHECK SET VIPNo = 'S77', Remark = '生日'"); }, {"\"  學生卡:S77\""}, {"生日"}},
        {"open room time; closed room time is left out",
         [] {
             // The filled OPDate is what closes this second room row; its name VIP2 must then not
             // appear anywhere.
             execute("INSERT INTO ROOMTIME (CheckNo, OrderPID, TblName, TimeB, TimeE, RoomAmt, RoomDiscount, OPDate) "
                     "VALUES ('C001', 'A08-1', 'VIP2', '16:00', '17:00', 100, 0, '2024-03-04')");
         },
         {"[\"VIP1\", \"->18:00-20:00=\", \"180\", \"[200]\"]"}, {"VIP2"}},
        {"totals: six rows always, deductions only above 0",
         [] { execute("UPDATE OCHECK SET RoomDiscount = 30, DeductAmt = -5, Discount = 0"); },
         {"[\"餐飲費用:\", \"1,200元\"]", "[\"服務費:\", \"30元\"]", "[\"包廂費:\", \"200元\"]", "[\"清潔費:\", \"50元\"]",
          "[\"包廂服務費:\", \"0元\"]", "[\"包廂優惠:\", \"-30元\"]", "[\"應收金額:\", \"1,380元\"]"},
         {"餐飲券扣抵", "禮券扣抵"}},
        {"a check of room time alone: the room comes from its order",
         [] { execute("DELETE FROM ORDERI"); },
         {"\"包廂:A08 客數:4\"", "[\"VIP1\", \"->18:00-20:00=\", \"180\", \"[200]\"]", "[\"應收金額:\", \"1,380元\"]"},
         {"雞排飯"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Start again from the unchanged check, or the cases would add up.
        insertCheck();
        c.change();
        frmTMSlip& form = frmTMSlip::instance();
        // Loading after change() means that a parameter row written by the case is already in the
        // store when the form reads its settings.
        form.Form_Load();
        // A device other than the check printer, so that the last expectation of the loop can tell
        // a restored device from one left on CPrinter.
        form.vsp->setDevice(QStringLiteral("K1"));
        EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C001"), false), QVariant(true));
        const QStringList lines = printed();
        for (const QString& piece : c.present)
            EXPECT_TRUE(lines.contains(piece)) << "lacks " << piece.toStdString() << "\n"
                                               << lines.join(u'\n').toStdString();
        for (const QString& piece : c.absent)
            EXPECT_TRUE(lines.filter(piece).isEmpty()) << "has " << piece.toStdString();
        EXPECT_EQ(form.vsp->Device(), u"K1");  // the device before the check is back
    }
}

// The totals sit at y 5200: on the same page after a short body, on a new
// page after a long one. The header prints once, on page 1.
TEST_P(GuestCheckTest, TheTotalsBlockStartsAt5200OnTheRightPage)
{
    frmTMSlip& form = frmTMSlip::instance();
    // Leaves three items: 雞排飯 and 加蛋 of the first order and 紅茶 of the second, short enough for the
    // totals to fit on page 1.
    execute("DELETE FROM ORDERI WHERE ListNo > 2");
    EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C001"), false), QVariant(true));
    // Twelve characters cover the page, x 0 and the first two digits of y, so the row may stand a
    // little below 5200 without failing the test.
    EXPECT_EQ(lines().filter(QStringLiteral("[\"餐飲費用:\", \"1,200元\"]")).value(0).left(12),
              QStringLiteral("p1 row (0,52"));
    // Thirty more items push the body past y 5200. The totals keep their height on the paper but
    // move to page 2.
    for (int i = 0; i < 30; ++i)
        execute("INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, ListNo, ItemName, ItemType, Price, Qty, Amt, "
                "RefCheckNo) VALUES ('A09-1', '2024-03-05', '12:20:00', 9, '小菜', 'S1', 10, 1, 10, 'C001')");
    EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C001"), false), QVariant(true));
    // The qualified name is needed: the new variable is already in scope in its own initialiser,
    // so a plain lines() would mean the variable and not compile.
    const QStringList lines = ReceiptFormTest::lines();
    EXPECT_EQ(lines.filter(QStringLiteral("[\"餐飲費用:\", \"1,200元\"]")).value(0).left(12), QStringLiteral("p2 row (0,52"));
    // One page number although two checks were printed: lines() gives the latest check alone, and
    // its second page has no header.
    EXPECT_EQ(lines.filter(QStringLiteral("頁次:")).size(), 1);
}

// A check is refused before anything prints: an uninstalled printer (its name
// compared exactly), an unknown check number, a check with neither items nor
// room time. The form's offset is the same after every check as before.
TEST_P(GuestCheckTest, RefusedChecksPrintNothingAndLeaveTheOffset)
{
    frmTMSlip& form = frmTMSlip::instance();
    // A value other than 0, so an offset that was changed or reset on one of the refused paths
    // would show at the end.
    form.settings.TMXLT = 90;
    EXPECT_EQ(form.PrintCheck(QStringLiteral("cprinter"), QStringLiteral("C001"), false), QVariant(false));
    EXPECT_EQ(shownMessages.value(0), u"沒有安裝結帳單印表機:cprinter");
    EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C404"), false), QVariant(false));
    EXPECT_EQ(shownMessages.size(), 1);  // no message for an unknown check
    // Removing the items alone is not enough, since a check with room time only still prints. Both
    // tables have to be empty for the refusal.
    execute("DELETE FROM ORDERI");
    execute("DELETE FROM ROOMTIME");
    EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C001"), false), QVariant(false));
    EXPECT_EQ(shownMessages.value(1), u"無法找到包廂計費檔");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("check.txt"))));
    EXPECT_EQ(form.settings.TMXLT, 90);
    // A job left open by a refusal would get in the way of the next check.
    EXPECT_FALSE(form.jobRunning());
}

// The preview keeps the check in the form, shown modally, and prints nothing.
TEST_P(GuestCheckTest, APreviewShowsTheCheckAndPrintsNothing)
{
    frmTMSlip& form = frmTMSlip::instance();
    // The preview is modal, so PrintCheck returns only after its window closes. The action must be
    // queued before the call.
    windowActions.push_back([](QWidget* shown) { shown->close(); });
    EXPECT_EQ(form.PrintCheck(kCheckPrinter, QStringLiteral("C001"), true), QVariant(true));
    EXPECT_EQ(shownWindows.value(0), u"frmTMSlip");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("check.txt"))));
    // The totals are found although no file was written, so the lines are read from the document
    // the form holds and not from the printer's file.
    EXPECT_TRUE(printed().contains(QStringLiteral("[\"應收金額:\", \"1,380元\"]")));
}

// Every test above runs once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, GuestCheckTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
