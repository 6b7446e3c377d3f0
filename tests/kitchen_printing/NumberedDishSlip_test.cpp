// The numbered dish slip and its sorted variant through the recording back
// end: one whole slip compared operation by operation, then the lines that
// each kind of row and each setting change, the cursor it leaves, and the
// slip once as PDF.
#include "DishSlipFixture.h"

#include <PrintFaces.h>

namespace testsupport {
namespace {

// Prints single dishes from an order batch with `PrintKPortItem` and its sorted variant
// `PrintSortItem`, and compares the operations the recording printer wrote. `rowsFrom` supplies a
// recordset standing on the chosen row, and the print methods read the dish from that position.
// Where they leave the cursor is part of the contract: the plain slip consumes the parts behind a
// set head, the sorted one does not. Row 1 is a set head, row 2 its part and row 3 a plain tea.
class NumberedDishSlipTest : public DishSlipTest {};

// The positions build on each other. An 18 point line is 455.4 high, and the dish with its remark
// wraps to two, hence 910.8; 1365 + 910.8 = 2275.8 is where the part begins. The buzzer character
// shares the footer's height and starts where the footer text ends, so its x depends on the width
// of that text.
const QString kSetMealSlip = QStringLiteral(
    "doc \".出菜條號: 0007\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"0007  桌號: A-1\"\n"
    "p1 text (0,404.8 w11906) \"Arial\" 10 c0 a6 end \" 點單時間:12:30    印單時間:14:05:09\"\n"
    "p1 text (0,707.8 w11906) \"Arial\" 10 c0 a6 end \" 服務員: S9\"\n"
    "p1 text (0,1010.8 w11906) \"Arial\" 14 bold c0 a6 end \"  第1項\"\n"
    "p1 row (0,1365 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"雞排飯-大 <加辣>\", \"2\"]\n"
    "p1 text (0,2275.8 w11906) \"Arial\" 18 bold c0 a6 end \"    -(加蛋)\"\n"
    "p1 text (0,2781.2 w11906) \"Arial\" 12 bold c0 a6 \"  <2024/03/05> 共8項\"\n"
    "p1 text (2294.890625,2781.2 w9611.109375) \"control\" 12 bold c0 a6 \"C\"");

TEST_P(NumberedDishSlipTest, ASetHeadPrintsWithItsPartsAndTheCursorOnTheLastPart)
{
    // Wrapping and the buzzer's x come from measured glyphs, so with a substitute font the
    // comparison would fail for reasons unrelated to the slip.
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    frmTMSlip& form = loadedForm();
    // With the bell allowed, the slip ends with the "control" line that the expected text
    // includes.
    form.NoBell = false;
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintKPortItem(rows, QStringLiteral("0007"), 1, 8, QStringLiteral("S9")));
    EXPECT_EQ(lines().join(u'\n').toStdString(), kSetMealSlip.toStdString());
    // The cursor rests on the last printed part, not behind it, so a caller's usual step forward
    // reaches the next dish without skipping one.
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 2);
    EXPECT_EQ(ksMark(1), u"");  // the slip stamps nothing
    EXPECT_EQ(ksMark(2), u"");
    // The slip's own title applies to the printed document alone; afterwards the name is back to
    // ZAN.
    EXPECT_EQ(form.vsp->DocName(), u"ZAN");
}

// The tea row (RNo 3) changed one way per case: the lines that show it.
TEST_P(NumberedDishSlipTest, EachKindOfRowAndSettingShowsOnTheSlip)
{
    struct Case {
        QString label;
        QString update;  // SET clause for row 3
        QList<QPair<QString, QString>> params;
        // True prints through `PrintSortItem`, false through `PrintKPortItem`.
        bool sorted;
        // Only these lines must occur on the slip; the rest of it is not compared.
        QStringList expected;
    };
    // Some cases come in pairs that mark a boundary. The alert mark (*) appears for 3 and also for
    // 1.5, so the limit is more than one. The size 小 is left out when the name contains it, while
    // 大 is added. The two slips swap the table name 5 and the order key A-1 between title and
    // foot. A one-line dish ends at 1365 + 455.4 = 1820.4, so a minimum length of 5000 moves the
    // footer down to 5000.
    const QList<Case> cases = {
        {"a return, red from the waiter line", "Qty = -2, Amt = -60", {}, false,
         {"p1 text (0,707.8 w11906) \"8 cpi (RED)\" 10 c255 a6 end \" 服務員: S9\"",
          "p1 row (0,1365 h455.4) \"Arial\" 18 bold c255 border 3 \"<2800|^850;\" [\"[退]紅茶 2份\", \"[退]\"]"}},
        {"a rush request", "Qty = 0, Amt = 0, Remark = '快'", {}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c255 border 3 \"<2800|^850;\" [\"[快]紅茶 <快>\", \"快上\"]"}},
        {"nothing to cook but an amount", "Qty = 0, Amt = 10", {}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c255 border 3 \"<2800|^850;\" [\"紅茶\", \"0\"]"}},
        {"more than one, alerted", "Qty = 3", {{"KPAlertQty", "Y"}}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶(*)\", \"3\"]"}},
        {"a fraction", "Qty = 1.5", {{"KPAlertQty", "Y"}}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶(*)\", \"1.5\"]"}},
        {"a size the name already says", "ItemName = '紅茶(小)', PriceCap = '小'", {}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶(小)\", \"1\"]"}},
        {"another size", "ItemName = '紅茶(小)', PriceCap = '大'", {}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶(小)-大\", \"1\"]"}},
        {"a market price", "PriceCap = '時價', Price = 350", {}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶-時價(350)\", \"1\"]"}},
        {"every price", "Price = 0", {{"KPPrintPrice", "Y"}}, false,
         {"p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶(0)\", \"1\"]"}},
        {"the table name in the title", "", {{"HideTimeMark", "P"}}, false,
         {"p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"0007  桌號: 5\""}},
        {"the store's dish size", "", {{"KPItemFontSize", "12"}}, false,
         {"p1 row (0,1365 h303.6) \"Arial\" 12 bold c0 border 3 \"<2800|^850;\" [\"紅茶\", \"1\"]"}},
        {"the sorted slip: table name, fixed size", "", {{"KPItemFontSize", "12"}}, true,
         {"p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"0007  桌號: 5\"",
          "p1 row (0,1365 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"紅茶\", \"1\"]"}},
        {"the footer no higher than the shortest slip", "", {{"KPSlipMinLen", "5000"}}, false,
         {"p1 text (0,5000 w11906) \"Arial\" 12 bold c0 a6 \"  <2024/03/05> 共8項\""}},
        {"the table name at the foot", "", {{"KPAddTblName", "Y"}}, false,
         {"p1 text (0,2274.6 w11906) \"Arial\" 14 bold c0 a6 end \"5\""}},
        {"the order key at the foot of the sorted slip", "", {{"KPAddTblName", "Y"}}, true,
         {"p1 text (0,2274.6 w11906) \"Arial\" 14 bold c0 a6 end \"A-1\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // The tea row is rebuilt for each case, so that one case's update does not carry over into
        // the next.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI WHERE RNo = 3"));
        insertBatchRow(3);
        if (!c.update.isEmpty())
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET ") + c.update + QStringLiteral(" WHERE RNo = 3"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        // These two settings live in globals, which emptying the parameter table does not reset.
        fdQM3::gHideTimeMark.clear();
        fdQM3::gKPPrintPrice.clear();
        for (const auto& [id, value] : c.params) {
            // For the same reason they are assigned directly, while the other settings go in as
            // parameter rows.
            if (id == u"HideTimeMark")
                fdQM3::gHideTimeMark = value;
            else if (id == u"KPPrintPrice")
                fdQM3::gKPPrintPrice = value;
            else
                param(id, value);
        }
        frmTMSlip& form = loadedForm();
        form.NoBell = true;
        platform::AdoRecordset rows = rowsFrom(3);
        if (c.sorted)
            EXPECT_TRUE(form.PrintSortItem(rows, QStringLiteral("0007"), 2, 8, QStringLiteral("S9")));
        else
            EXPECT_TRUE(form.PrintKPortItem(rows, QStringLiteral("0007"), 2, 8, QStringLiteral("S9")));
        // The qualified name is needed because the new variable already hides the inherited method
        // inside its own initializer.
        const QStringList lines = ReceiptFormTest::lines();
        for (const QString& line : c.expected)
            EXPECT_TRUE(lines.contains(line)) << "lacks " << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
        // The tea has no parts, so both print methods must leave the cursor where it was.
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 3);
    }
}

// A set head that is the last row prints no parts and leaves the cursor past
// the end; the sorted slip never moves it.
TEST_P(NumberedDishSlipTest, TheCursorAfterASetHead)
{
    frmTMSlip& form = loadedForm();
    form.NoBell = true;
    // The query returns the set head alone, so the search for parts runs off the end of the
    // recordset.
    platform::AdoRecordset last = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo = 1"));
    EXPECT_TRUE(form.PrintKPortItem(last, QStringLiteral("0001"), 1, 1, QString()));
    // A caller has to test for the end before reading the row again, unlike after a head whose
    // parts were printed.
    EXPECT_TRUE(last.eof());
    // Part lines contain "-(", whereas the head's own size suffix is a dash without a bracket and
    // does not match.
    EXPECT_TRUE(lines().filter(QStringLiteral("-(")).isEmpty());
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintSortItem(rows, QStringLiteral("0001"), 1, 1, QString()));
    // The part in row 2 does follow here, and the sorted slip still stays on the head.
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 1);
}

TEST_P(NumberedDishSlipTest, PrintsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    expectPdf(QStringLiteral("numbered_dish_slip.pdf"), [](frmTMSlip& form, platform::AdoRecordset& rows) {
        return form.PrintKPortItem(rows, QStringLiteral("0007"), 1, 8, QStringLiteral("S9"));
    });
}

// Runs the tests above once per engine; the PDF test skips itself on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, NumberedDishSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
