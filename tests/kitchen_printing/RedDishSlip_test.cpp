// The red dish slip through the recording back end on both engines: one
// whole slip compared operation by operation, then the lines each kind of
// row and setting changes, the modifier list with its stamps (none for a
// reprint, none when the printer refused the slip), and the slip as PDF.
#include "DishSlipFixture.h"

namespace testsupport {
namespace {

// Prints rows of ORDERI through PrintKPortRed and judges the slip by what the recording printer
// holds, where the record set's cursor stops and which KSMark values changed. The order in each
// test matters: rows and settings first, then loadedForm(), then the form's own fields, then the
// print. The form is one shared instance, so a test sets the fields it depends on itself. The
// class adds nothing to its base; it gives these tests a suite name of their own to run on both
// engines.
class RedDishSlipTest : public DishSlipTest {};

// Compared as one text, so a changed position, font or colour fails the test too. The vertical
// positions build on each other: the dish row at 925.4 with height 910.8 ends at 1836.2, where the
// modifier row starts; that row ends at 2291.6 and the next text follows 50 lower. Colour 255 is
// the second ink, and the last two lines are back at colour 0. The print time is part of the text,
// so the clock must be fixed.
const QString kSetMealSlip = QStringLiteral(
    "doc \"[出單機_K1][部門_熱炒][桌次_A-1] 菜條號: 0007\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (0,0 w11906) \"8 cpi (RED)\" 9 c255 a0 end \"<RED>\"\n"
    "p1 text (0,257.7 w11906) \"8 cpi (RED)\" 17 c255 a0 \"熱炒-0007  A-1\"\n"
    "p1 text (0,677.7 w11906) \"8 cpi (RED)\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"\n"
    "p1 row (0,925.4 h910.8) \"8 cpi (RED)\" 18 bold c255 border 3 \"<2800|^850;\" [\"雞排飯-大 <加辣>\", \"2\"]\n"
    "p1 row (0,1836.2 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"150|3500;\" [\"\", \"/加蛋\"]\n"
    "p1 text (0,2341.6 w11906) \"8 cpi (RED)\" 10 c255 a6 end \"  <2024/03/05>  [客數: 3]\"\n"
    "p1 text (0,2624.6 w11906) \"8 cpi\" 8 c0 a6 end \" \"\n"
    "p1 text (0,2627 w11906) \"control\" 8 c0 a6 \"C\"");

TEST_P(RedDishSlipTest, ADishPrintsInTheSecondInkWithItsModifiersListedAndStamped)
{
    frmTMSlip& form = loadedForm();
    // Set here because other tests of this suite leave the shared form with NoBell true.
    form.NoBell = false;
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintKPortRed(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    EXPECT_EQ(lines().join(u'\n').toStdString(), kSetMealSlip.toStdString());
    // The cursor rests on the last modifier listed, not on the row after it, so a caller that then
    // moves on by one row reaches the next dish.
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 2);
    EXPECT_EQ(ksMark(1), u"");  // the dish row is the caller's
    EXPECT_EQ(ksMark(2), u"0007");
    // The job ran under the long name in the first expected line; afterwards the document's name
    // is the program's again.
    EXPECT_EQ(form.vsp->DocName(), u"ZAN");
}

// Each case changes the fixture rows and settings, prints from one row and
// names the dish cells (or other lines) it must show, where the cursor ends
// and which rows carry the slip number afterwards.
TEST_P(RedDishSlipTest, EachKindOfRowAndSettingShowsOnTheSlip)
{
    struct Case {
        QString label;
        // What follows SET in an UPDATE statement, with its own WHERE; the loop picks the table
        // from how the text begins.
        QStringList updates;
        QList<QPair<QString, QString>> params;  // store parameters, globals and per-user values
        int row;
        QString slipNo;
        // 0 prints the whole dish. With 2 the title gains "-2", and the quantity cell shows 1
        // where the whole slip shows 2.
        int split;
        QStringList expected;  // parts of lines that must be printed
        int cursorAfter;
        // Joined by single blanks, with an empty mark as nothing and a missing one as <null>. Two
        // blanks and <null> therefore mean rows 1 and 2 are empty and row 3 has no mark, the
        // untouched state.
        QString marksOf123;  // KSMark of rows 1, 2, 3 afterwards
    };
    // Marks change in just one case, the two modifiers under a plain slip number: row 2 with
    // quantity 2 gives "/加蛋*2", row 3 turned into type A1 gives "/紅茶-少冰", both get 0007 and the
    // cursor ends on 3. The same rows under 補0007 print the same cell and move the cursor the same
    // way, but stay unstamped. A split portion leaves the cursor on its dish.
    const QList<Case> cases = {
        {"a split portion lists no modifiers", {}, {}, 1, "0007", 2,
         {"\"熱炒-0007-2  A-1\"", "[\"雞排飯-大 <加辣>\", \"1\"]"}, 1, "  <null>"},
        {"a return shows its signed quantity", {}, {}, 5, "0007", 0, {"[\"[退]牛肉麵  -1\", \"[退]\"]"}, 5,
         "  <null>"},
        {"a rush needs only a quantity of 0", {"Qty = 0, Amt = 10 WHERE RNo = 3"}, {}, 3, "0007", 0,
         {"[\"[快]紅茶\", \"快上\"]"}, 3, "  <null>"},
        {"a complimentary dish", {"DelMark = 'f', Amt = 0 WHERE RNo = 3"}, {}, 3, "0007", 0,
         {"[\"紅茶[招待]\", \"1\"]"}, 3, "  <null>"},
        {"a charged dish with the mark", {"DelMark = 'F', Amt = 10 WHERE RNo = 3"}, {}, 3, "0007", 0,
         {"[\"紅茶\", \"1\"]"}, 3, "  <null>"},
        {"a market price", {"PriceCap = '時價', Price = 350 WHERE RNo = 3"}, {}, 3, "0007", 0,
         {"[\"紅茶-時價(350)\", \"1\"]"}, 3, "  <null>"},
        {"no other price", {"PriceCap = '大', Price = 350 WHERE RNo = 3"}, {{"KPPrintPrice", "Y"}}, 3, "0007", 0,
         {"[\"紅茶-大\", \"1\"]"}, 3, "  <null>"},
        {"the menu's item code", {}, {{"KPPrintItemCode", "Y"}}, 3, "0007", 0, {"[\"T20\", \"1\"]"}, 3, "  <null>"},
        {"an empty code of the item's own type keeps the name",
         {"ItemCode = '' WHERE TypeNo = 20"}, {{"KPPrintItemCode", "Y"}}, 3, "0007", 0, {"[\"紅茶\", \"1\"]"}, 3,
         "  <null>"},
        {"two modifiers listed and stamped",
         {"Qty = 2 WHERE RNo = 2", "ItemType = 'A1', Remark = '少冰' WHERE RNo = 3"}, {}, 1, "0007", 0,
         {"[\"\", \"/加蛋*2/紅茶-少冰\"]"}, 3, " 0007 0007"},
        {"a reprint lists them and stamps nothing",
         {"Qty = 2 WHERE RNo = 2", "ItemType = 'A1', Remark = '少冰' WHERE RNo = 3"}, {}, 1, "補0007", 0,
         {"\"熱炒-補0007  A-1\"", "[\"\", \"/加蛋*2/紅茶-少冰\"]"}, 3, "  <null>"},
        {"a modifier on its own slip lists nothing", {}, {}, 2, "0007", 0, {"[\"加蛋\", \"1\"]"}, 2, "  <null>"},
        {"the order remark", {}, {{"chkPrintKPremark", "Y"}, {"OrderRemark", "快一點"}}, 3, "0007", 0,
         {"\"   [快一點]\""}, 3, "  <null>"},
        {"take-away tables by their order key", {"TblName = '外帶9' WHERE RNo = 3"}, {{"KPItemNoSeqIN", "Y"}}, 3,
         "0007", 0, {"\"熱炒-0007  A-1\""}, 3, "  <null>"},
        {"other tables by name", {}, {{"KPItemNoSeqIN", "Y"}}, 3, "0007", 0, {"\"熱炒-0007  5\""}, 3, "  <null>"},
        {"the title again at the foot", {}, {{"KPAddTblName", "Y"}}, 3, "0007", 0,
         {"\"8 cpi (RED)\" 16 bold c255 a6 end \"熱炒-0007  A-1\""}, 3, "  <null>"},
    };
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemName, ItemCode) VALUES (20, '紅茶', 'T20')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Rebuilding the rows also drops the stamps and updates of the case before.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        insertBatch();
        // One case empties the item code, so it is put back before each case's own updates run.
        basADODB::gCnn.execute(QStringLiteral("UPDATE MENUITEM SET ItemCode = 'T20'"));
        for (const QString& update : c.updates) {
            // An update meant for the menu must begin with ItemCode; one that begins otherwise,
            // such as "ItemType = 'A1'", goes to the order rows.
            const QString table = update.startsWith(QStringLiteral("ItemCode")) ? QStringLiteral("MENUITEM")
                                                                                 : QStringLiteral("ORDERI");
            basADODB::gCnn.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + update);
        }
        // Settings live in four places: xxPARAM, two globals, the per-user store and a field of
        // the form. The first three are emptied here, or a switch from one case would still hold
        // in the next.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        fdQM3::gKPPrintPrice.clear();
        fdQM3::gKPPrintItemCode.clear();
        platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPremark"));
        QString orderRemark;
        for (const auto& [id, value] : c.params) {
            if (id == u"KPPrintPrice")
                fdQM3::gKPPrintPrice = value;
            else if (id == u"KPPrintItemCode")
                fdQM3::gKPPrintItemCode = value;
            else if (id == u"chkPrintKPremark")
                platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), id, value);
            else if (id == u"OrderRemark")
                orderRemark = value;
            else
                param(id, value);
        }
        // Loaded after the settings are in place, since the form takes them up while loading.
        frmTMSlip& form = loadedForm();
        form.NoBell = true;
        // Assigned in each case, also when empty, so an earlier remark does not stay on the shared
        // form.
        form.OrderRemark = orderRemark;
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_TRUE(form.PrintKPortRed(rows, c.slipNo, c.split, 3, QStringLiteral("熱炒")));
        const QString printed = lines().join(u'\n');
        for (const QString& part : c.expected)
            EXPECT_TRUE(printed.contains(part)) << "lacks " << part.toStdString() << "\n" << printed.toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter);
        EXPECT_EQ((ksMark(1) + u' ' + ksMark(2) + u' ' + ksMark(3)).toStdString(), c.marksOf123.toStdString());
    }
}

// A lower-case switch prints no order remark; modifiers up to the end of the
// set are all listed and leave the cursor on the last row.
TEST_P(RedDishSlipTest, TheRemarkSwitchIsExactAndModifiersMayRunToTheEnd)
{
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPremark"),
                                  QStringLiteral("y"));
    frmTMSlip& form = loadedForm();
    form.NoBell = true;
    // With a remark present, its absence from the slip can come only from the switch.
    form.OrderRemark = QStringLiteral("快一點");
    // Limited to rows 1 and 2, so the modifier is the last row and the listing runs into the end
    // of the set.
    platform::AdoRecordset rows =
        basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo IN (1, 2) ORDER BY RNo"));
    EXPECT_TRUE(form.PrintKPortRed(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    const QString printed = lines().join(u'\n');
    EXPECT_FALSE(printed.contains(QStringLiteral("快一點")));
    EXPECT_TRUE(printed.contains(QStringLiteral("[\"\", \"/加蛋\"]")));
    // Reading past the last modifier reaches the end; the cursor has to be back on a row for the
    // caller to go on reading values.
    EXPECT_FALSE(rows.eof());
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 2);
    EXPECT_EQ(ksMark(2), u"0007");
    // The checks above do not leave the test when they fail, so the switch is removed in that case
    // too.
    platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPremark"));
}

TEST_P(RedDishSlipTest, ASlipThePrinterRefusedStampsNothing)
{
    frmTMSlip& form = loadedForm();
    // Done after loading and just before printing, so the print itself is what fails. K1 gets its
    // normal file again in the fixture's set-up.
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_FALSE(form.PrintKPortRed(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    // Row 2 would have been stamped 0007 by a successful print; the stamp has to wait for the
    // printer's result.
    EXPECT_EQ(ksMark(2), u"");
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintKPortRed")));
    // A job left open would stand in the way of the next slip on the shared form.
    EXPECT_FALSE(form.jobRunning());
}

TEST_P(RedDishSlipTest, PrintsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    // Uses a reprint number, which prints the modifier list without stamping the rows.
    expectPdf(QStringLiteral("red_dish_slip.pdf"), [](frmTMSlip& form, platform::AdoRecordset& rows) {
        return form.PrintKPortRed(rows, QStringLiteral("補0007"), 0, 3, QStringLiteral("熱炒"));
    });
}

// Runs each test above once per engine, with engineName supplying the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, RedDishSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
