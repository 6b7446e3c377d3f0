// The slip of a VESNO store's VESNO station, operation by operation, for
// every kind of row of the order: the hyphenated title, the red rule for
// returns and the red mark undone before a dish to cook, the modifier
// forms, the portion slip that lists nothing, and the closing table.
#include "PerDishFixture.h"

#include <PrintFaces.h>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Both tests run on order rows that all carry the VESNO station type, which SetUp writes over
// whatever type the rows had. The cases then differ only in settings, row, slip number and
// portion.
class VesnoSlipTest : public PerDishFixture {
protected:
    void SetUp() override
    {
        // C++ does not chain overrides, so the base SetUp has to be called by hand, and before the
        // update below, which needs its database.
        PerDishFixture::SetUp();
        // A fatal assertion or a skip in the base SetUp only returns from that function. Without
        // this check the update would still run on a database that may not be ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        // There is no WHERE clause, so every row present now gets the type. Rows inserted after
        // this point would keep their own.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET RefKPType = 'VESNO'"));
    }
};

TEST_P(VesnoSlipTest, EachKindOfRow)
{
    // The expected operations name Arial, and their heights depend on where the text wraps.
    // Another face could break lines elsewhere, so the test stops here instead of reporting
    // misleading differences.
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    // Settings the slip does not know leave it unchanged: the menu remark,
    // quantity first, the table footer and the 58 mm flag of every call.
    runCases({
        {"set", "VESNO", {"KPPrintMenuRemark", "KPAlertQty", "KPAddTblName", "user:chkPrintKPremark"}, 1, "0007", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0007  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,677.7 w11906) \"Arial\" 10 c0 a6 end \"   [趕時間]\"",
          "p1 row (0,980.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"牛排套餐-大 <少辣.2>\", \"2\"]",
          "p1 row (0,1891.5 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋*2/起司*3-半熟/醬\"]",
          "p1 text (0,2802.3 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,2802.3 w9871.78125) \"Arial\" 16 c0 a6 end \"\"",
          "p1 row (0,3537.1 h404.8) \"Arial\" 16 c0 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         4, {2, 3, 4}, {1, 5}},
        {"return", "VESNO", {"KPPriceCapTail"}, 6, "0008", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0008  A-2\"",
          "p1 text (0,420 w11906) \"8 cpi (RED)\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h910.8) \"8 cpi (RED)\" 18 bold c255 border 3 \"<2750|^900;\" [\"[退]牛肉麵  <不要蔥> -1\", \"[退]\"]",
          "p1 row (0,1578.5 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"150|3500;\" [\"\", \"/加麵\"]",
          "p1 text (0,2033.9 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,2033.9 w9871.78125) \"Arial\" 16 c255 a6 end \"\"",
          "p1 row (0,2768.7 h404.8) \"Arial\" 16 c255 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         7, {7}, {6}},
        {"red mark, caption in the quantity, one modifier a line", "VESNO", {"user:chkPrintKPItemRED", "KPPriceCapTail", "KPSlipA1Line"}, 1, "0009", 0,
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 16 c255 a0 \"熱炒-0009  A-1\"",
          "p1 text (0,627.1 w11906) \"Arial\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,854.8 w11906) \"8 cpi\" 8 c0 a6 end \" \"",
          "p1 row (0,877.2 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐 <少辣.2>\", \"2大\"]",
          "p1 row (0,1788 h1366.2) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"-加蛋*2 \\r\\n-起司*3 -半熟\\r\\n-醬 \"]",
          "p1 text (0,3154.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,3154.2 w9871.78125) \"Arial\" 16 c0 a6 end \"\"",
          "p1 row (0,3889 h404.8) \"Arial\" 16 c0 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         4, {2, 3, 4}, {}},
        {"rush under the red mark", "VESNO", {"user:chkPrintKPItemRED"}, 8, "0010", 0,
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 16 c255 a0 \"熱炒-0010  A-3\"",
          "p1 text (0,627.1 w11906) \"Arial\" 9 c255 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,874.8 h455.4) \"Arial\" 18 bold c255 border 3 \"<2800|^850;\" [\"[快]炒飯\", \"快上\"]",
          "p1 text (0,1330.2 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,1330.2 w9871.78125) \"Arial\" 16 c255 a6 end \"\"",
          "p1 row (0,2065 h404.8) \"Arial\" 16 c255 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         8, {}, {9}},
        {"portion", "VESNO", {"KPSlipMinLen=4000"}, 1, "0011", 2,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0011-2  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"牛排套餐-大 <少辣.2>\", \"1\"]",
          "p1 text (0,4000 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,4000 w9871.78125) \"Arial\" 16 c0 a6 end \"\"",
          "p1 row (0,4734.8 h404.8) \"Arial\" 16 c0 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         1, {}, {2, 3, 4}},
        {"reprint of the last item", "VESNO", {"user:chkNoSeqNo"}, 10, "補0012", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-補0012  外帶9\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"水餃\", \"1\"]",
          "p1 row (0,1123.1 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/辣油\"]",
          "p1 text (0,1578.5 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,1578.5 w9871.78125) \"Arial\" 16 c0 a6 end \"\"",
          "p1 row (0,2313.3 h404.8) \"Arial\" 16 c0 border 7 \"^1900|^1900;\" [\"取餐聯\", \"取餐聯\"]"},
         11, {}, {11}},
    }, QStringLiteral("取餐聯"));
}

// runCases gets no second argument here, whereas the test above passes the text that fills both
// cells of the closing table. Both cells are now empty, yet the row is still expected, with its
// font down from 16 to 10 points.
TEST_P(VesnoSlipTest, AnEmptyStoreTextStillClosesTheSlip)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    // KPItemFontSize=12 changes the dish and modifier rows only: 12 * 25.3 = 303.6 each, so 667.7
    // becomes 971.3 and then 1274.9. The closing row at 10 points is 253 high. It starts 583 below
    // the date line instead of 734.8, because the empty text beside the date shrinks to 10 points
    // as well.
    runCases({{"no store text", "VESNO", {"KPItemFontSize=12"}, 10, "0013", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0013  T-9\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h303.6) \"Arial\" 12 bold c0 border 3 \"<2800|^850;\" [\"水餃\", \"1\"]",
          "p1 row (0,971.3 h303.6) \"Arial\" 12 bold c0 border 3 \"150|3500;\" [\"\", \"/辣油\"]",
          "p1 text (0,1274.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2034.21875,1274.9 w9871.78125) \"Arial\" 10 c0 a6 end \"\"",
          "p1 row (0,1857.9 h253) \"Arial\" 10 c0 border 7 \"^1900|^1900;\" [\"\", \"\"]"},
         11, {11}, {}}});
}

// Each test runs once per engine against the same expected operations, so the slip must not depend
// on the database. Without this line the TEST_P bodies would not run at all.
INSTANTIATE_TEST_SUITE_P(Engines, VesnoSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
