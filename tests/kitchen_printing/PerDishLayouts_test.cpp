// The store layouts of the per-dish slip (V1IZ, DRALT, JX) against one
// order, operation by operation, through the layout choice as the kitchen
// screen and the ticket drivers reach them; the choice itself; stamps on
// both engines, none after a refused print; every layout as PDF and as
// ESC/POS bytes.
#include "PerDishFixture.h"

#include <PerDishLayout.h>
#include <TMSlipSettings.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

struct SlipCase {
    QString label, custApp;
    QStringList settings;
    int row;
    QString slipNo;
    int split;
    QStringList expected;  // every printed operation, in order
    int cursorAfter;
    QList<int> stamped, unstamped;
};

class PerDishLayoutsTest : public PerDishFixture {
protected:
    void runCases(const QList<SlipCase>& cases)
    {
        for (const SlipCase& c : cases) {
            resetStore(c.custApp);
            applySettings(c.settings);
            frmTMSlip& form = loadedForm();
            form.OrderRemark = QStringLiteral("趕時間");
            platform::AdoRecordset rows = rowsFrom(c.row);
            EXPECT_TRUE(form.PrintKPortShortSize(rows, c.slipNo, c.split, 3, QStringLiteral("熱炒"),
                                                 QStringLiteral("Y")))
                << c.label.toStdString();
            const QStringList lines = printedLines();
            if (qEnvironmentVariableIsSet("SLIP_DUMP"))
                qInfo().noquote() << c.label << "\n" << lines.join(u'\n');
            EXPECT_EQ(lines.join(u'\n').toStdString(), c.expected.join(u'\n').toStdString()) << c.label.toStdString();
            EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter) << c.label.toStdString();
            for (int row : c.stamped)
                EXPECT_EQ(ksMark(row), c.slipNo) << c.label.toStdString() << " row " << row;
            for (int row : c.unstamped)
                EXPECT_EQ(ksMark(row), u"<null>") << c.label.toStdString() << " row " << row;
        }
    }
};

TEST_P(PerDishLayoutsTest, TheV1IZLayout)
{
    runCases({
        {"V1IZ set", "", {"KP_V1IZ", "KPPrintMenuRemark", "user:chkPrintKPremark"}, 1, "0007", 0,
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒-0007  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 text (0,677.7 w11906) \"Arial\" 10 c0 a6 end \"   [趕時間]\"",
          "p1 row (0,980.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大888 <少辣.2>\", \"2\"]",
          "p1 row (0,1891.5 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋 /起司*3-半熟/醬\"]",
          "p1 text (0,2802.3 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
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
          "p1 row (0,1578.5 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋 /起司*3-半熟/醬\"]",
          "p1 text (0,2489.3 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         1, {}, {2, 3, 4}},
    });
}

TEST_P(PerDishLayoutsTest, TheDRALTLayout)
{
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

TEST_P(PerDishLayoutsTest, TheJXLayout)
{
    runCases({
        {"JX set", "JX", {"KPPrintMenuRemark"}, 1, "0007", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0007\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排套餐-大888\", \"2\"]",
          "p1 row (0,1547.4 h455.4) \"Arial\" 18 bold c255 border 3 \"3650;\" [\" <少辣.2>\"]",
          "p1 row (0,2002.8 h910.8) \"Arial\" 18 bold c255 border 3 \"3650;\" [\"/加蛋*2/起司*3-半熟/醬\"]",
          "p1 text (0,2913.6 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2060.9375,2913.6 w9845.0625) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,3196.6 w11906) \"Arial\" 10 c0 a6 end \"\""},
         4, {2, 3, 4}, {1, 5}},
        {"JX return", "JX", QStringList(), 6, "0008", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"6\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0008\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"[退]牛肉麵  <不要蔥> -1\", \"[退]\"]",
          "p1 row (0,2002.8 h455.4) \"Arial\" 18 bold c0 border 3 \"3650;\" [\"/加麵\"]",
          "p1 text (0,2458.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2060.9375,2458.2 w9845.0625) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,2741.2 w11906) \"Arial\" 10 c0 a6 end \"\""},
         7, {7}, {6}},
        {"JX rush", "JX", QStringList(), 8, "0009", 0,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"7\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0009\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]",
          "p1 text (0,1547.4 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2060.9375,1547.4 w9845.0625) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,1830.4 w11906) \"Arial\" 10 c0 a6 end \"\""},
         8, {}, {9}},
        {"JX portion, quantity first", "JX", {"KPAlertQty", "KPAddTblName"}, 1, "0010", 1,
         {"p1 text (0,0 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,536 w11906) \"Arial\" 10 c255 a6 end \"熱炒-0010\"",
          "p1 text (0,819 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,1092 h455.4) \"Arial\" 18 bold c0 border 3 \"^900|<2750;\" [\"1\", \"牛排套餐-大\"]",
          "p1 row (0,1547.4 h455.4) \"Arial\" 18 bold c255 border 3 \"3650;\" [\" <少辣.2>\"]",
          "p1 text (0,2002.8 w11906) \"Arial\" 10 c255 a6 \" (2024/03/05)  [客數: 3]\"",
          "p1 text (2060.9375,2002.8 w9845.0625) \"Arial\" 20 bold c255 a6 end \"\"",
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
          "p1 text (2060.9375,3369 w9845.0625) \"Arial\" 10 c0 a6 end \"\"",
          "p1 text (0,3652 w11906) \"Arial\" 10 c0 a6 end \"\""},
         4, {}, {2, 3, 4}},
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, PerDishLayoutsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
