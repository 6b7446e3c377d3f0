// The store layouts of the per-dish slip (V1IZ, DRALT, JX) against one
// order, operation by operation, through the layout choice as the kitchen
// screen and the ticket drivers reach them; the choice itself; stamps on
// both engines, none after a refused print; every layout as PDF and as
// ESC/POS bytes.
#include "PerDishFixture.h"

#include <PerDishLayout.h>
#include <PrintFaces.h>
#include <TMSlipSettings.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Adds nothing to the fixture; it gives the TEST_P cases a suite name that the instantiation at
// the end binds to the engines. The fixture's SetUp inserts the eleven order rows for every test,
// so the row numbers used below (1 the set, 6 the return, 8 the rush request, 10 the take-away)
// hold in each of them.
class PerDishLayoutsTest : public PerDishFixture {};

// Covers what this layout does with the shared order: the cursor comes back on the dish row itself
// (1, 6, 8, 10) even when modifiers were printed, and only the modifier rows are stamped, not the
// dish (1) or the set part (5). A rush request has quantity 0, prints 快上 in the quantity column,
// and leaves its modifier row 9 both unprinted and unstamped.
TEST_P(PerDishLayoutsTest, TheV1IZLayout)
{
    // The positions and line breaks expected below depend on the metrics of Arial. The assertion
    // ends the test at once when the face is absent, instead of reporting every coordinate as a
    // difference.
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    // Each y follows from the heights above it, so one changed height moves all later lines. In
    // the first case the item row starts at 980.7 and wraps to two lines of 455.4, hence 910.8;
    // the modifier row starts at 1891.5 and the date line at 2346.9. A modifier's count is left
    // out when it equals the dish's: 加蛋 has 2 like the set and shows none, 起司 has 3 and shows *3,
    // 醬 has 1 and shows none.
    runCases({
        {"V1IZ set", "", {"KP_V1IZ", "KPPrintMenuRemark", "user:chkPrintKPremark"}, 1, "0007", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0007  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,677.7 w11906) \"Arial\" 10 c0 a6 end \"   [趕時間]\"",
          "p1 row (0,980.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大888 <少辣.2>\", \"2\"]",
          "p1 row (0,1891.5 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋 /起司*3-半熟/醬\"]",
          "p1 text (0,2346.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         1, {2, 3, 4}, {1, 5}},
        {"V1IZ return", "", {"KP_V1IZ"}, 6, "0008", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0008  A-2\"",
          "p1 text (0,420 w11906) \"8 cpi (RED)\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h910.8) \"8 cpi (RED)\" 18 bold c255 border 3 \"<2750|^900;\" [\"[退]牛肉麵  <不要蔥> -1\", \"[退]\"]",
          "p1 row (0,1578.5 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"150|3500;\" [\"\", \"/加麵\"]",
          "p1 text (0,2033.9 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\""},
         6, {7}, {6}},
        {"V1IZ rush, red mark", "", {"KP_V1IZ", "user:chkPrintKPItemRED"}, 8, "0009", 0,
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 16 c255 a0 \"熱炒-0009  A-3\"",
          "p1 text (0,627.1 w11906) \"Arial\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,874.8 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]",
          "p1 text (0,1330.2 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\""},
         8, {}, {9}},
        {"V1IZ take-away, red mark", "", {"KP_V1IZ", "KPItemNoSeqIN", "user:chkPrintKPItemRED"}, 10, "0010", 0,
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 16 c255 a0 \"熱炒-0010  T-9\"",
          "p1 text (0,627.1 w11906) \"Arial\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,854.8 w11906) \"8 cpi\" 8 c0 a6 end \" \"",
          "p1 row (0,877.2 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"水餃\", \"1\"]",
          "p1 row (0,1332.6 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/辣油\"]",
          "p1 text (0,1788 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         10, {11}, {}},
        {"V1IZ reprint portion", "", {"KP_V1IZ"}, 1, "補0011", 2,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-補0011-2  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大 <少辣.2>\", \"1\"]",
          "p1 row (0,1578.5 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋 /起司*3-半熟/醬\"]",
          "p1 text (0,2033.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         1, {}, {2, 3, 4}},
    });
}

// Differs from the V1IZ layout in that the title starts at 600, the table has a line of its own,
// and the dish remark leaves the item row for large type at the foot. The cursor ends on the last
// modifier printed (4, 7, 11), or stays on the dish row when none was printed (8, 1). A caller
// that walks the recordset therefore gets a different position from each layout.
TEST_P(PerDishLayoutsTest, TheDRALTLayout)
{
    // The remark is cut at its dot: 少辣.2 prints as 少辣 in 48 point and 2 in 64 point, while 不要蔥 has
    // no dot and gives one line. Modifier counts above 1 always show here, so 加蛋 reads *2 although
    // the set's quantity is also 2. Portion 2 prints quantity 1 and no modifiers, so nothing is
    // stamped. The last case expects the plain take-away slip, ending at 2406.2 with no filler
    // despite KPSlipMinLen=5000.
    runCases({
        {"DRALT set", "", {"KPCustStyle=DRALT", "KPPrintMenuRemark"}, 1, "0007", 0,
         {"p1 text (0,600 w11906) \"Arial\" 16 c0 a0 \"熱炒-0007  A-1\"",
          "p1 text (0,1020 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,1247.7 w11906) \"Arial\" 9 c0 a6 end \"   桌: 5    客數: 3\"",
          "p1 row (0,1495.4 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大888\", \"2\"]",
          "p1 row (0,1950.8 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋*2/起司*3-半熟/醬\"]",
          "p1 text (0,2861.6 w11906) \"Arial\" 48 c0 a6 end \"少辣\"",
          "p1 text (0,4376 w11906) \"Arial\" 64 c0 a6 end \"2\""},
         4, {2, 3, 4}, {1, 5}},
        {"DRALT return", "", {"KPCustStyle=DRALT"}, 6, "0008", 0,
         {"p1 text (0,600 w11906) \"Arial\" 16 c0 a0 \"熱炒-0008  A-2\"",
          "p1 text (0,1020 w11906) \"8 cpi (RED)\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,1247.7 w11906) \"8 cpi (RED)\" 9 c255 a6 end \"   桌: 6    客數: 3\"",
          "p1 row (0,1495.4 h910.8) \"8 cpi (RED)\" 18 bold c255 border 3 \"<2750|^900;\" [\"[退]牛肉麵 不要蔥 -1\", \"[退]\"]",
          "p1 row (0,2406.2 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"150|3500;\" [\"\", \"/加麵\"]",
          "p1 text (0,2861.6 w11906) \"Arial\" 48 c255 a6 end \"不要蔥\""},
         7, {7}, {6}},
        {"DRALT rush", "", {"KPCustStyle=DRALT"}, 8, "0009", 0,
         {"p1 text (0,600 w11906) \"Arial\" 16 c0 a0 \"熱炒-0009  A-3\"",
          "p1 text (0,1020 w11906) \"8 cpi (RED)\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,1247.7 w11906) \"8 cpi (RED)\" 9 c255 a6 end \"   桌: 7    客數: 3\"",
          "p1 row (0,1495.4 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]"},
         8, {}, {9}},
        {"DRALT portion, red mark", "", {"KPCustStyle=DRALT", "user:chkPrintKPItemRED"}, 1, "0010", 2,
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,807.1 w11906) \"Arial\" 16 c255 a0 \"熱炒-0010-2  A-1\"",
          "p1 text (0,1227.1 w11906) \"Arial\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,1454.8 w11906) \"Arial\" 9 c255 a6 end \"   桌: 5    客數: 3\"",
          "p1 text (0,1682.5 w11906) \"8 cpi\" 8 c0 a6 end \" \"",
          "p1 row (0,1704.9 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大\", \"1\"]",
          "p1 text (0,2160.3 w11906) \"Arial\" 48 c0 a6 end \"少辣\"",
          "p1 text (0,3674.7 w11906) \"Arial\" 64 c0 a6 end \"2\""},
         1, {}, {2, 3, 4}},
        {"DRALT take-away, settings it ignores", "", {"KPCustStyle=DRALT", "KPAlertQty", "KPSlipMinLen=5000", "KPAddTblName", "user:chkKPortItemTime"}, 10, "0011", 0,
         {"p1 text (0,600 w11906) \"Arial\" 16 c0 a0 \"熱炒-0011  T-9\"",
          "p1 text (0,1020 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,1247.7 w11906) \"Arial\" 9 c0 a6 end \"   桌: 外帶9    客數: 3\"",
          "p1 row (0,1495.4 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"水餃\", \"1\"]",
          "p1 row (0,1950.8 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/辣油\"]"},
         11, {11}, {}},
    });
}

// This layout is reached by the customer code that runCases hands to resetStore, not by a
// parameter, so every case carries JX in its second field. The table number opens the slip as its
// own large red line, ahead of the station and slip number.
TEST_P(PerDishLayoutsTest, TheJXLayout)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    // The item columns 2750 and 900 add up to the 3650 of the remark and modifier rows, so all
    // rows are equally wide; KPAlertQty swaps the two columns. A return keeps its remark inside
    // the item text and its modifiers black. Portion 1 adds no suffix to the slip number and omits
    // the modifiers. The reprint prints them, three lines of 455.4 making 1366.2, but stamps none:
    // a slip number starting with 補 leaves KSMark alone.
    runCases({
        {"JX set", "JX", {"KPPrintMenuRemark"}, 1, "0007", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0007\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大888\", \"2\"]",
          "p1 row (0,1547.4 h455.4) \"Arial\" 18 bold c255 border 3 \"3650;\" [\" <少辣.2>\"]",
          "p1 row (0,2002.8 h910.8) \"Arial\" 18 bold c255 border 3 \"3650;\" [\"/加蛋*2/起司*3-半熟/醬\"]",
          "p1 text (0,2913.6 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,2913.6 w9871.78125) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,3196.6 w11906) \"Arial\" 10 c0 a6 end \"\""},
         4, {2, 3, 4}, {1, 5}},
        {"JX return", "JX", QStringList(), 6, "0008", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"6\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0008\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"[退]牛肉麵  <不要蔥> -1\", \"[退]\"]",
          "p1 row (0,2002.8 h455.4) \"Arial\" 18 bold c0 border 3 \"3650;\" [\"/加麵\"]",
          "p1 text (0,2458.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,2458.2 w9871.78125) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,2741.2 w11906) \"Arial\" 10 c0 a6 end \"\""},
         7, {7}, {6}},
        {"JX rush", "JX", QStringList(), 8, "0009", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"7\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0009\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]",
          "p1 text (0,1547.4 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,1547.4 w9871.78125) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,1830.4 w11906) \"Arial\" 10 c0 a6 end \"\""},
         8, {}, {9}},
        {"JX portion, quantity first", "JX", {"KPAlertQty", "KPAddTblName"}, 1, "0010", 1,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0010\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"^900|<2750;\" [\"1\", \"牛排套餐-大\"]",
          "p1 row (0,1547.4 h455.4) \"Arial\" 18 bold c255 border 3 \"3650;\" [\" <少辣.2>\"]",
          "p1 text (0,2002.8 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,2002.8 w9871.78125) \"Arial\" 20 bold c255 a6 end \"\"",
          "p1 text (0,2838.8 w11906) \"Arial\" 20 bold c255 a6 end \"   桌: 5\""},
         1, {}, {2, 3, 4}},
        {"JX reprint, one modifier a line", "JX", {"KPSlipA1Line"}, 1, "補0011", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-補0011\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大\", \"2\"]",
          "p1 row (0,1547.4 h455.4) \"Arial\" 18 bold c255 border 3 \"3650;\" [\" <少辣.2>\"]",
          "p1 row (0,2002.8 h1366.2) \"Arial\" 18 bold c255 border 3 \"3650;\" [\"加蛋*2 \\r\\n起司*3 -半熟\\r\\n醬 \"]",
          "p1 text (0,3369 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,3369 w9871.78125) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,3652 w11906) \"Arial\" 10 c0 a6 end \"\""},
         4, {}, {2, 3, 4}},
    });
}

// The first rule that holds wins: the customer codes KORVA and JX, then the
// style DRALT, then KP_V1IZ; every text is compared exactly.
TEST(PerDishLayoutChoice, TheFirstRuleThatHoldsWins)
{
    // The first three rows leave every later rule true as well, so they prove the precedence and
    // not just the match. VESNO is no rule of its own here: with KP_V1IZ at Y it gets V1IZ, with N
    // the standard layout. The row in lower case misses all three comparisons at once and falls
    // through to the standard.
    const struct {
        QString custApp, style, v1iz;
        const PerDishLayout* expected;
    } cases[] = {
        {"KORVA", "DRALT", "Y", &perDishLayout2018()},
        {"JX", "DRALT", "Y", &perDishLayoutJX()},
        {"", "DRALT", "Y", &perDishLayoutDRALT()},
        {"VESNO", "", "Y", &perDishLayoutV1IZ()},
        {"", "", "Y", &perDishLayoutV1IZ()},
        {"jx", "dralt", "y", &standardPerDishLayout()},
        {"VESNO", "", "N", &standardPerDishLayout()},
    };
    for (const auto& c : cases) {
        // The settings are filled by hand and new for each case, so this test needs no database
        // and no engine parameter, and a style set by one row cannot carry over to the next.
        TMSlipSettings settings;
        settings.KPCustStyle = c.style;
        settings.KP_V1IZ = c.v1iz;
        // Compares addresses, not contents. This works only as long as each layout function
        // returns a reference to the same object on every call; one that built a new layout per
        // call would fail here even with equal values.
        EXPECT_EQ(&choosePerDishLayout(c.custApp, settings), c.expected)
            << c.custApp.toStdString() << "/" << c.style.toStdString() << "/" << c.v1iz.toStdString();
    }
}

// A VESNO store's rows of the VESNO station go to the VESNO slip from the
// standard and the V1IZ layout; the DRALT and JX layouts keep them.
TEST_P(PerDishLayoutsTest, TheVesnoStationsRowsGoToTheirOwnSlip)
{
    // The title tells the standard layout apart, since it puts a space after the station (熱炒 0007)
    // where the VESNO slip puts a hyphen. V1IZ uses the hyphen too, so there only the closing
    // table shows which slip was printed. Row 10 belongs to the VESNO station and row 1 to station
    // K, which stays with the chosen layout. The code in lower case sends nothing to the VESNO
    // slip.
    const struct {
        QString custApp;
        QStringList settings;
        int row;
        QString firstLine;  // the title the slip opens with
        // True when the slip ends with the two-column table that repeats the store's slip remark
        // in both cells.
        bool closingTable;
    } cases[] = {
        {"VESNO", {}, 10, "\"熱炒-0007  T-9\"", true},
        {"VESNO", {}, 1, "\"熱炒 0007  A-1\"", false},
        {"VESNO", {"KP_V1IZ"}, 10, "\"熱炒-0007  T-9\"", true},
        {"VESNO", {"KP_V1IZ"}, 1, "\"熱炒-0007  A-1\"", false},
        {"VESNO", {"KPCustStyle=DRALT"}, 10, "\"熱炒-0007  T-9\"", false},
        {"JX", {}, 10, "\"外帶9\"", false},
        {"vesno", {}, 10, "\"熱炒 0007  T-9\"", false},
    };
    for (const auto& c : cases) {
        resetStore(c.custApp);
        applySettings(c.settings);
        // Has to follow resetStore, which empties xxPARAM, and precede loadedForm, which reads the
        // parameters into the form. It is set in every case, so a missing table means that another
        // layout printed the slip, not that the remark was absent.
        param(QStringLiteral("VESNOSlipRemark"), QStringLiteral("聯"));
        frmTMSlip& form = loadedForm();
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
        const QStringList lines = printedLines();
        const std::string label = (c.custApp + u' ' + c.settings.join(u',') + u' ' + QString::number(c.row)).toStdString();
        // Must stop the test here, because first() on an empty list is undefined.
        ASSERT_FALSE(lines.isEmpty()) << label;
        // Only the end of the line is compared: the quoted text comes last, so position, font and
        // colour may differ between the layouts without affecting this check.
        EXPECT_TRUE(lines.first().endsWith(c.firstLine)) << label << "\n" << lines.join(u'\n').toStdString();
        EXPECT_EQ(!lines.filter(QStringLiteral("\"^1900|^1900;\" [\"聯\", \"聯\"]")).isEmpty(), c.closingTable) << label;
    }
}

// Whatever the layout, a slip the printer refused answers false, stamps no
// modifier row and logs under the layout's own name.
TEST_P(PerDishLayoutsTest, ARefusedSlipStampsNothingInAnyLayout)
{
    // The VESNO slip is reached from row 10, whose only modifier is row 11; the other three print
    // row 1 with modifiers 2 to 4.
    const struct {
        QString custApp;
        QStringList settings;
        int row;
        QString procName;
    } cases[] = {
        {"", {"KP_V1IZ"}, 1, "PrintKPortItem_V1IZ"},
        {"", {"KPCustStyle=DRALT"}, 1, "PrintKPortItem_DRALT"},
        {"JX", {}, 1, "PrintKPortItem_JX"},
        {"VESNO", {}, 10, "frmTMSlip_PrintKPortVESNOSlip"},
    };
    for (const auto& c : cases) {
        resetStore(c.custApp);
        applySettings(c.settings);
        frmTMSlip& form = loadedForm();
        platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_FALSE(form.PrintKPortShortSize(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")))
            << c.procName.toStdString();
        // All four modifier rows are checked in every case, whichever order was printed.
        // resetStore has just set KSMark to NULL throughout, so a stamp found here can only come
        // from the refused print.
        for (int row : {2, 3, 4, 11})
            EXPECT_EQ(ksMark(row), u"<null>") << c.procName.toStdString() << " row " << row;
        // The log is searched as a whole and may still hold the entries of earlier cases. That
        // does no harm while the four names are distinct and none is contained in another.
        EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(c.procName)) << c.procName.toStdString();
        // A refused slip must not leave its print job open, or the next print would start inside
        // it.
        EXPECT_FALSE(form.jobRunning());
    }
}

// Each layout once as a PDF (in SCREENSHOT_DIR when set, to look at as a
// cook would) and once as ESC/POS bytes on a file-mapped receipt printer.
TEST_P(PerDishLayoutsTest, EachLayoutPrintsAsPdfAndAsEscPos)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    // The fixture's folder is used only when the variable is not set at all; mkpath also creates
    // missing parent folders and accepts one that already exists.
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString escPos = QStringLiteral("ESC1");
    const struct {
        QString name, custApp;
        QStringList settings;
        int row;
        // The jx row expects false although much of its text is red, because that layout prints in
        // Arial throughout. The vesno row is an ordinary order of quantity 1, so its red comes
        // from the chkPrintKPItemRED switch and not from a return.
        bool secondInk;  // the receipt printer's red comes with the device font "8 cpi (RED)" only
    } slips[] = {
        {"v1iz", "", {"KP_V1IZ", "KPPrintMenuRemark"}, 1, false},
        {"v1iz_return", "", {"KP_V1IZ"}, 6, true},
        {"dralt", "", {"KPCustStyle=DRALT", "KPPrintMenuRemark"}, 1, false},
        {"dralt_return", "", {"KPCustStyle=DRALT"}, 6, true},
        {"jx", "JX", {"KPPrintMenuRemark", "KPAddTblName"}, 1, false},
        {"vesno", "VESNO", {"VESNOSlipRemark=取餐聯", "user:chkPrintKPItemRED"}, 10, true},
    };
    // Collects every printer name before the loop, one PDF printer per slip, so that each pass can
    // register the complete list.
    QStringList printers{kPrinter, escPos};
    for (const auto& slip : slips)
        printers << QStringLiteral("PDF_") + slip.name;
    for (const auto& slip : slips) {
        resetStore(slip.custApp);
        applySettings(slip.settings);
        platform::Printers::setTestPrinters(printers);
        // Every slip gets its own byte file; the bell count and the search for the second ink
        // below therefore see one slip each.
        platform::Printers::configure(escPos, path(slip.name + QStringLiteral(".bin")), QStringLiteral("escpos"));
        const QString pdfPrinter = QStringLiteral("PDF_") + slip.name;
        const QString pdf = pdfFolder + QStringLiteral("/kitchen_slip_layout_") + slip.name + QStringLiteral(".pdf");
        platform::Printers::configure(pdfPrinter, pdf, QStringLiteral("pdf"));
        frmTMSlip& form = loadedForm();
        for (const QString& printer : {pdfPrinter, escPos}) {
            // loadedForm silences the bell for the recorded layouts; it is switched on again here
            // because the byte check expects it to ring.
            form.NoBell = false;
            form.vsp->setDevice(printer);
            // Opened anew for each printer, because printing may move the cursor: the DRALT layout
            // leaves it on row 4 after the set, and a second print from there would start at the
            // modifier 醬.
            platform::AdoRecordset rows = rowsFrom(slip.row);
            EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("0001"), 0, 3, QStringLiteral("熱炒")))
                << slip.name.toStdString();
        }
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
        const QByteArray bytes = readBytes(slip.name + QStringLiteral(".bin"));
        // 0x42 is written as an escape because the letter B is itself a hex digit and would be
        // read as part of \x1b. In the next check the r is no hex digit and ends the escape by
        // itself.
        EXPECT_EQ(bytes.count(QByteArray("\x1b\x42\x03\x02", 4)), 1) << slip.name.toStdString();  // it rang once
        EXPECT_EQ(bytes.contains(QByteArray("\x1br\x01", 3)), slip.secondInk) << slip.name.toStdString();
    }
    // The large remark and the closing table reach the printer as text.
    EXPECT_TRUE(readBytes(QStringLiteral("dralt.bin")).contains(QByteArray("\xa4\xd6\xbb\xb6", 4)));    // 少辣
    // Both texts are searched for as Big5, two bytes a character. The second byte of 餐 is 0x5c,
    // the ASCII backslash, so this also shows that the byte reaches the printer unchanged.
    EXPECT_TRUE(readBytes(QStringLiteral("vesno.bin")).contains(QByteArray("\xa8\xfa\xc0\x5c\xc1\x70", 6)));  // 取餐聯
}

// Runs each TEST_P above once per engine, with engineName supplying the suffix of the test name.
// The layout choice is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, PerDishLayoutsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
