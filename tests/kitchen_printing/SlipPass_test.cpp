// The per-dish slip pass over a real order batch on both engines: which rows
// get a slip and through which layout for each setting, the numbers drawn
// and stamped, reprints, the counters' keys, and the faults that must leave
// a row new (a slip the printer refused, a number that could not be drawn).
#include "DishSlipFixture.h"

#include <QFile>

namespace testsupport {
namespace {

class SlipPassTest : public DishSlipTest {
protected:
    // The batch as the driver hands it over, with the ticket not printed.
    KPortTicketBatch batch(platform::AdoRecordset& items) const
    {
        KPortTicketBatch b;
        b.orderPID = QStringLiteral("A-1");
        b.orderTime = QStringLiteral("12:30:45");
        b.kPort = QStringLiteral("K01");
        b.printer = kPrinter;
        b.printList = QStringLiteral("N");
        b.printItem = QStringLiteral("Y");
        b.items = &items;
        b.itemCount = items.recordCount();
        b.deptName = QStringLiteral("熱炒");
        b.custTotal = 3;
        b.servID = QStringLiteral("S9");
        return b;
    }
    QString apLog() const
    {
        QStringList rows;
        platform::AdoRecordset log = basADODB::gCnn.execute(
            QStringLiteral("SELECT ProgID, ActionID, LogMsg FROM xxAPLOG ORDER BY RNo"));
        for (; !log.eof(); log.moveNext())
            rows << log.value(0).toString() + u' ' + log.value(1).toString() + u' ' + log.value(2).toString();
        return rows.join(u'\n');
    }
};

// Each setting against the fixture batch: the slips in order, the marks the
// rows carry afterwards (rows 1, 2, 3, 5, 6, 7, 9) and the port's counter.
TEST_P(SlipPassTest, EachSettingChoosesTheSlipsOfTheBatch)
{
    struct Case {
        QString label;
        QList<QPair<QString, QString>> params;
        std::function<void(KPortTicketBatch&)> adjust;
        QStringList slips;
        QString marks;
    };
    const auto none = [](KPortTicketBatch&) {};
    const QString meal = QStringLiteral(" 雞排飯-大 <加辣>|2");
    const QString mealPortion = QStringLiteral(" 雞排飯-大 <加辣>|1");
    const QString tea = QStringLiteral(" 紅茶|1");
    const QString returned = QStringLiteral(" [退]牛肉麵  -1|[退]");
    const QString redDish = QStringLiteral(" 炒飯!R|1");
    const QString soup = QStringLiteral(" 湯 <餐後上>|1");
    const QString wine = QStringLiteral(" 酒 <^3>|1");
    const QStringList plainSlips = {"S 0001" + meal, "S 0002" + tea, "S 0003" + returned, "R 0004" + redDish,
                                    "S 0005" + soup, "S 0006" + wine};
    const QString plainMarks = QStringLiteral("0001 0001 0002 0003 0004 0005 0006");
    const QStringList allRed = {"R 0001" + meal, "R 0002" + tea, "R 0003" + returned, "R 0004" + redDish,
                                "R 0005" + soup, "R 0006" + wine};
    const QStringList splitSlips = {"S 0001" + mealPortion, "S 0001" + mealPortion, "S 0002" + tea,
                                    "S 0003" + returned, "R 0004" + redDish, "S 0005" + soup, "S 0006" + wine};
    const QList<Case> cases = {
        // The separator and the row ending in "^" never print; the set meal
        // takes its modifier along, which the layout stamps.
        {"plain", {}, none, plainSlips, plainMarks},
        {"returns, firing and served-later rows left out",
         {{"KPReturnNoSlip", "Y"}, {"KPFire", "Y"}, {"KPScanWait20m", "Y"}}, none,
         {"S 0001" + meal, "S 0002" + tea, "R 0003" + redDish}, "0001 0001 0002  0003  "},
        {"set heads split by portion", {{"KPSplitS1item", "Y"}}, none, splitSlips, plainMarks},
        {"every row split", {{"CustApp", "MBOLA"}}, none, splitSlips, plainMarks},
        {"a split take-out row stays whole", {{"KPSplitS1item", "Y"}},
         [](KPortTicketBatch& b) { b.isTakeOut = true; }, plainSlips, plainMarks},
        {"take-out rows red", {{"KPTakeOutRED", "Y"}}, [](KPortTicketBatch& b) { b.isTakeOut = true; }, allRed,
         plainMarks},
        {"no slips for take-out", {{"TakeOutNoSlip", "Y"}}, [](KPortTicketBatch& b) { b.isTakeOut = true; }, {},
         "  <null>    "},
        {"dine-in slips with TakeOutNoSlip", {{"TakeOutNoSlip", "Y"}}, none, plainSlips, plainMarks},
        {"a red area", {}, [](KPortTicketBatch& b) { b.areaRemark = QStringLiteral("RED"); }, allRed, plainMarks},
        {"58 mm has no red slip", {},
         [](KPortTicketBatch& b) {
             b.areaRemark = QStringLiteral("RED");
             b.is58mm = true;
         },
         {"S 0001" + meal, "S 0002" + tea, "S 0003" + returned, "S 0004" + redDish, "S 0005" + soup,
          "S 0006" + wine},
         plainMarks},
        // The slip hides the number; the row keeps it whole.
        {"no number printed", {{"KPNoNo", "Y"}}, none,
         {"S " + meal, "S " + tea, "S " + returned, "R " + redDish, "S " + soup, "S " + wine},
         "0001  0002 0003 0004 0005 0006"},
        {"the number's last two digits", {{"HideTimeMark", "P"}}, none,
         {"S -C01" + meal, "S -C02" + tea, "S -C03" + returned, "R -C04" + redDish, "S -C05" + soup,
          "S -C06" + wine},
         "0001 -C01 0002 0003 0004 0005 0006"},
        {"a second slip for the kitchen", {{"CustApp", "ZERAP"}}, none,
         {"S 0001" + meal, "S 0002" + tea, "S 0002" + tea, "S 0003" + returned, "R 0004" + redDish,
          "S 0005" + soup, "S 0006" + wine},
         plainMarks},
        {"modifiers passed over", {{"KP_V1IZ", "Y"}}, none, plainSlips, plainMarks},
        // Every row through the numbered slip, the separator and the row
        // ending in "^" too; the set's part goes with the set.
        {"long size", {{"KPLongSize", "Y"}}, none,
         {"N 0001" + meal, "N 0002" + tea, "N 0003 [快]------|快上", "N 0004 [退]牛肉麵 1份|[退]", "N 0005" + redDish,
          "N 0006" + soup, "N 0007 甜點^|1", "N 0008" + wine},
         "0001  0002 0004 0005 0006 0008"},
        {"long size is 80 mm only", {{"KPLongSize", "Y"}}, [](KPortTicketBatch& b) { b.is58mm = true; },
         {"S 0001" + meal, "S 0002" + tea, "S 0003" + returned, "S 0004" + redDish, "S 0005" + soup,
          "S 0006" + wine},
         plainMarks},
        // One slip per group in the group order; a return group is red.
        {"grouped by item", {{"KPFire", "Y"}},
         [](KPortTicketBatch& b) {
             b.sortMode = QStringLiteral("ITEM");
             b.printList = QStringLiteral("Y");
         },
         {"S 0001 加蛋|1", "S 0002" + meal, "S 0003" + tea, "R 0004" + returned, "R 0005" + redDish,
          "S 0006" + soup, "S 0007 甜點^|1"},
         "0002 0001 0003 0004 0005 0006 "},
        {"sorted ticket: rows back in ListNo order", {},
         [](KPortTicketBatch& b) {
             b.sortMode = QStringLiteral("TYPE");
             b.printList = QStringLiteral("Y");
         },
         plainSlips, plainMarks},
        {"no dish slips asked for", {}, [](KPortTicketBatch& b) { b.printItem = QStringLiteral("N"); }, {},
         "  <null>    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = CASE WHEN RNo = 3 THEN NULL ELSE '' END"));
        QFile::remove(path(QStringLiteral("k1.txt")));
        fdQM3::gCustApp.clear();
        fdQM3::gHideTimeMark.clear();
        fdQM3::gKPSplitS1item.clear();
        for (const auto& [id, value] : c.params) {
            if (id == u"CustApp")
                fdQM3::gCustApp = value;
            else if (id == u"HideTimeMark")
                fdQM3::gHideTimeMark = value;
            else if (id == u"KPSplitS1item")
                fdQM3::gKPSplitS1item = value;
            else
                param(id, value);
        }
        frmTMSlip& form = loadedForm();
        form.NoBell = false;
        platform::AdoRecordset items = openBatch();
        KPortTicketBatch b = batch(items);
        c.adjust(b);
        EXPECT_TRUE(form.printPerDishSlipPass(b));
        EXPECT_EQ(printedSlips().join(u'\n').toStdString(), c.slips.join(u'\n').toStdString());
        QStringList marks;
        for (int row : {1, 2, 3, 5, 6, 7, 9})
            marks << ksMark(row);
        EXPECT_EQ(marks.join(u' ').toStdString(), c.marks.toStdString());
        EXPECT_FALSE(form.jobRunning());
    }
}

// A batch printed again: every row is a reprint of its stored number, with
// one application-log row per reprinted row on the per-row path and none on
// the long-size path; no number is drawn and no mark changes.
TEST_P(SlipPassTest, APrintedBatchPrintsAgainAsReprints)
{
    for (const QString longSize : {"N", "Y"}) {
        SCOPED_TRACE(longSize.toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxAPLOG"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
        param(QStringLiteral("KPLongSize"), longSize);
        frmTMSlip& form = loadedForm();
        platform::AdoRecordset first = openBatch();
        KPortTicketBatch firstBatch = batch(first);
        EXPECT_TRUE(form.printPerDishSlipPass(firstBatch));
        const int next = nextNumber(QStringLiteral("S01"), QStringLiteral("20240305"));
        QFile::remove(path(QStringLiteral("k1.txt")));
        platform::AdoRecordset again = openBatch();
        KPortTicketBatch againBatch = batch(again);
        EXPECT_TRUE(form.printPerDishSlipPass(againBatch));
        const QStringList slips = printedSlips();
        if (longSize == u"N") {
            EXPECT_EQ(slips.first(), u"S 補0001 雞排飯-大 <加辣>|2");
            EXPECT_EQ(slips.last(), u"S 補0006 酒 <^3>|1");
            EXPECT_EQ(slips.size(), 6);
            EXPECT_EQ(apLog().toStdString(),
                      QStringLiteral("QMKPortSrv 補印菜條 A-1:雞排飯(1)\nQMKPortSrv 補印菜條 A-1:紅茶(3)\n"
                                     "QMKPortSrv 補印菜條 A-1:牛肉麵(5)\nQMKPortSrv 補印菜條 A-1:炒飯!R(6)\n"
                                     "QMKPortSrv 補印菜條 A-1:湯(7)\nQMKPortSrv 補印菜條 A-1:酒(9)")
                          .toStdString());
        } else {
            // The set's part goes with the set again; the separator was stamped too.
            EXPECT_EQ(slips.first(), u"N 補0001 雞排飯-大 <加辣>|2");
            EXPECT_EQ(slips.at(2), u"N 補0003 [快]------|快上");
            EXPECT_EQ(slips.size(), 8);
            EXPECT_TRUE(apLog().isEmpty());
        }
        EXPECT_EQ(nextNumber(QStringLiteral("S01"), QStringLiteral("20240305")), next);
        EXPECT_EQ(ksMark(1), u"0001");
        EXPECT_EQ(ksMark(3), u"0002");
        EXPECT_EQ(ksMark(9), longSize == u"Y" ? u"0008" : u"0006");
    }
}

// The slip counter of a port: short codes count under "S" and the code
// without its first character, long ones under their last four characters
// in the date's own "KS" group; each business date starts again.
TEST_P(SlipPassTest, EachPortCountsOnItsDailySlipCounter)
{
    const struct {
        QString port, date, code, group, printed;
    } cases[] = {
        {"K01", "20240305", "S01", "20240305", "0001"},
        {"B01", "20240305", "S01", "20240305", "0002"},  // one counter with K01
        {"K01", "20240306", "S01", "20240306", "0001"},  // a new business date
        {"", "20240305", "S", "20240305", "0001"},
        {"KITCH1", "20240305", "TCH1", "240305KS", "0001"},
        {"XTCH1", "20240305", "TCH1", "240305KS", "0002"},  // the same last four characters
        {"K0001", "20241210", "0001", "241210KS", "0001"},
    };
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
    int rowNumber = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.port + u' ' + c.date).toStdString());
        ++rowNumber;
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERI (RNo, ListNo, OrderPID, OrderTime, KPort, ItemName, ItemType, Qty, KSMark)"
                           " VALUES (?, 1, 'A-1', '12:30:45', ?, '紅茶', '', 1, '')"),
            {rowNumber, c.port});
        fdQM3::gOPDateKey = c.date;
        QFile::remove(path(QStringLiteral("k1.txt")));
        frmTMSlip& form = loadedForm();
        platform::AdoRecordset items = openBatch(c.port);
        KPortTicketBatch b = batch(items);
        b.kPort = c.port;
        EXPECT_TRUE(form.printPerDishSlipPass(b));
        EXPECT_EQ(printedSlips(), QStringList{"S " + c.printed + " 紅茶|1"});
        EXPECT_EQ(ksMark(rowNumber), c.printed);
        EXPECT_EQ(nextNumber(c.code, c.group), c.printed.toInt() + 1);
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET OPDate = ? WHERE RNo = ?"),
                               {QStringLiteral("2024-03-05"), rowNumber});  // closed: out of the next batch
    }
}

// A slip the printer did not take leaves its row new, and a number that
// cannot be drawn prints no slip; the ticket is never failed, and the next
// pass prints the rows with numbers.
TEST_P(SlipPassTest, ARowWhoseSlipDidNotPrintStaysNew)
{
    frmTMSlip& form = loadedForm();
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
    {
        platform::AdoRecordset items = openBatch();
        KPortTicketBatch b = batch(items);
        EXPECT_TRUE(form.printPerDishSlipPass(b));
    }
    for (int row : {1, 2, 3, 5, 6, 7, 9})
        EXPECT_TRUE(ksMark(row) == u"" || ksMark(row) == u"<null>") << row << " " << ksMark(row).toStdString();
    EXPECT_FALSE(form.jobRunning());

    platform::Printers::configure(kPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    {
        platform::AdoRecordset items = openBatch();
        KPortTicketBatch b = batch(items);
        EXPECT_TRUE(form.printPerDishSlipPass(b));
    }
    EXPECT_TRUE(printedSlips().isEmpty());
    EXPECT_EQ(ksMark(1), u"");
    // The set meal did not print, so its modifier is tried as a row of its own.
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("菜條編號失敗, 未印菜條-NoCode:S01/NoBy:20240305")), 7);
}

// The activity lines of the pass and the buzzer: once per call, on every
// slip with KPBELL_ALL, never on the cashier's printer.
TEST_P(SlipPassTest, ActivityLinesAndTheBuzzer)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "no database work beyond the other tests";
    const struct {
        QString setting, printer;
        int rings;
    } cases[] = {{"", "K1", 1}, {"KPBELL_ALL", "K1", 6}, {"", "CPrinter", 0}, {"KPBELL_ALL", "CPrinter", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.setting + u' ' + c.printer).toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
        QFile::remove(path(QStringLiteral("k1.txt")));
        if (!c.setting.isEmpty())
            param(c.setting, QStringLiteral("Y"));
        frmTMSlip& form = loadedForm();
        form.NoBell = false;
        platform::AdoRecordset items = openBatch();
        KPortTicketBatch b = batch(items);
        b.printer = c.printer;
        EXPECT_TRUE(form.printPerDishSlipPass(b));
        EXPECT_EQ(readText(QStringLiteral("k1.txt")).count(QStringLiteral("\"control\"")), c.rings);
    }
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
    param(QStringLiteral("KPScanWait20m"), QStringLiteral("Y"));
    fdQM3::gCustApp = QStringLiteral("ZERAP");
    frmTMSlip& form = loadedForm();
    platform::AdoRecordset items = openBatch();
    KPortTicketBatch b = batch(items);
    EXPECT_TRUE(form.printPerDishSlipPass(b));
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("=> SKIP(SCanWait20m): 湯\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("=> ZERAP菜條副本:紅茶\r\n"))) << log.toStdString();
    EXPECT_EQ(ksMark(7), u"");
}

INSTANTIATE_TEST_SUITE_P(Engines, SlipPassTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
