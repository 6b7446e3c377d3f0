// The served-later dish slip on both engines: its operations through the
// recording back end for a fixture order (a dish to serve after the meal
// with two modifiers, a plain dish, a return), the variants the store's
// settings choose, the modifier stamps written only once the printer took
// the slip, the refusals, and the slip once as PDF.
#include <AdoRecordset.h>
#include <Databases.h>
#include <PrintDocument.h>
#include <PrintFaces.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <frmTMSlip.h>
#include "ReceiptFormFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Seeds the same five order rows and resets the settings that shape the slip before each test, so
// that every expected line below depends only on what the test itself changes.
class ServedLaterSlipTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        // Without a usable store there is nothing to seed, so the inserts below are not attempted.
        if (!storeReady())
            return;
        // The date is fixed because it is printed in the slip's last text line, "(2024/03/05)",
        // which the tests compare character by character.
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gKPPrintPrice.clear();
        fdQM3::gCustApp.clear();
        // User values live in the settings store and not in the order tables, so one left over
        // from another test would change the slip here.
        removeUserValues({"chkPrintKPItemRED", "chkKPortItemTime", "chkPrintKPremark", "chkNoSeqNo"});
        const QString sql = QStringLiteral(
            "INSERT INTO ORDERI (RNo, OrderPID, TblName, OrderTime, TypeNo, ItemName, ItemType, Price, Qty, Amt, "
            "PriceCap, DelMark, Remark, OrderUserID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Row order matters: the A1 rows 2 and 3 follow dish 1 and print as its modifiers, and the
        // S1 row 4 ends that run. Row 4 has DelMark "f" and amount 0 and prints as [招待]; row 5 has
        // quantity -1 and prints as a return.
        const QList<QVariantList> rows = {
            {1, "A-1", "5", "12:30:45", 10, "牛排", "S1", 350, 1, 350, "時價", "", "餐後上", "U07"},
            {2, "A-1", "5", "12:30:45", 10, "醬汁", "A1", 0, 1, 0, "", "", "", "U07"},
            {3, "A-1", "5", "12:30:45", 10, "加蛋", "A1", 10, 2, 20, "", "", "半熟", "U07"},
            {4, "A-1", "5", "12:30:45", 20, "紅茶(小)", "S1", 30, 1, 0, "小", "f", "", "U07"},
            {5, "A-1", "5", "12:30:45", 30, "甜點", "S1", 80, -1, -80, "", "", "", "U07"},
        };
        for (const QVariantList& row : rows)
            basADODB::gCnn.execute(sql, row);
    }
};

// Each vertical position is the one before plus its height: the dish row starts at 667.7 and is
// 910.8 high, two lines of 455.4, so the modifiers start at 1578.5 and the footer at 2033.9. The
// buzzer text continues on the footer's line: 2289.859375 + 9616.140625 is the full width of
// 11906.
const QString kServedLaterSlip = QStringLiteral(
    "doc \"[出單機_K1][桌次_A-1] 後上菜條 \" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒   A-1\"\n"
    "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"\n"
    "p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排-時價(350)  <請出餐>\", \"1\"]\n"
    "p1 row (0,1578.5 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/醬汁/加蛋*2-半熟\"]\n"
    "p1 text (0,2033.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [人員: U07]\"\n"
    "p1 text (2289.859375,2033.9 w9616.140625) \"control\" 10 c0 a6 \"C\"");

TEST_P(ServedLaterSlipTest, ADishToServeLaterPrintsWithItsModifiersWhichAreStamped)
{
    // Heights and wrapping come from the font's metrics, so the recorded positions hold only with
    // the real Arial.
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    frmTMSlip& form = loadedForm();
    // With NoBell false the slip ends with the "control" line. Printing sets the flag back to
    // true, as checked below, so it has to be cleared again before each slip that should ring.
    form.NoBell = false;
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintItem_Wait20m(kPrinter, rows, QStringLiteral("熱炒"), QStringLiteral("0042")));
    EXPECT_EQ(lines().join(u'\n').toStdString(), kServedLaterSlip.toStdString());
    // The cursor stops on the last modifier consumed, not on the next dish, so a caller can simply
    // move on from there.
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 3);
    EXPECT_EQ(ksMark(1), u"<null>");  // the dish row is the caller's affair
    EXPECT_EQ(ksMark(2), u"0042");
    EXPECT_EQ(ksMark(3), u"0042");
    EXPECT_EQ(ksMark(4), u"<null>");
    EXPECT_TRUE(form.NoBell);
    // The slip was opened under its own title, yet the control must end up with its usual name
    // again.
    EXPECT_EQ(form.vsp->DocName(), u"ZAN");
    EXPECT_TRUE(readText(QStringLiteral("k1.txt")).contains(QStringLiteral("後上菜條")));
}

// The store's settings and the kind of row, each against the lines it
// changes; where the cursor ends and which rows got the mark.
TEST_P(ServedLaterSlipTest, SettingsAndRowsChangeTheirPartOfTheSlip)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    // A case starts at the row with RNo "row" and lists only the lines its settings affect; other
    // lines are not compared. In "least length", for example, the dish row ends at 667.7 + 455.4 =
    // 1123.1, but the minimum of 4000 moves the footer down to 4000.
    const struct {
        QString label;
        int row;
        QStringList params, userValues;
        QStringList expected;
        int cursorAfter;
        QList<int> stamped;
    } cases[] = {
        {"one modifier a line", 1, {"KPSlipA1Line"}, {},
         {"p1 row (0,1578.5 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"醬汁 \\r\\n加蛋*2 -半熟\"]"},
         3, {2, 3}},
        {"caption in the quantity cell", 1, {"KPPriceCapTail"}, {},
         {"p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"牛排(350)  <請出餐>\", \"1時價\"]"},
         3, {2, 3}},
        {"quantity first", 1, {"KPAlertQty"}, {},
         {"p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"^900|<2750;\" [\"1\", \"牛排-時價(350) <請出餐>\"]"},
         3, {2, 3}},
        {"size in the name, complimentary", 4, {}, {},
         {"p1 row (0,667.7 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"紅茶(小)[招待] \", \"1\"]"}, 4, {}},
        {"a return turns red and black again", 5, {}, {},
         {"p1 text (0,420 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 row (0,670.1 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"甜點 \", \"-1\"]",
          "p1 text (2289.859375,1125.5 w9616.140625) \"8 cpi\" 8 c0 a6 end \" \""},
         5, {}},
        {"a modifier on its own", 2, {}, {},
         {"p1 row (0,667.7 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"醬汁 \", \"1\"]"}, 2, {}},
        {"red slip", 4, {}, {"chkPrintKPItemRED"},
         {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a0 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 16 c255 a0 \"熱炒   A-1\""},
         4, {}},
        {"order time, remark and table again", 4, {"KPAddTblName"}, {"chkKPortItemTime", "chkPrintKPremark"},
         {"p1 text (0,420 w11906) \"Arial\" 14 c0 a6 end \"點單: 12:30\"",
          "p1 text (0,804.2 w11906) \"Arial\" 10 c0 a6 end \"   [桌數:2]\"",
          "p1 text (0,2398.6 w11906) \"Arial\" 20 bold c0 a6 end \"   桌: 5\""},
         4, {}},
        {"least length", 4, {"KPSlipMinLen=4000"}, {},
         {"p1 text (0,4000 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [人員: U07]\""}, 4, {}},
        {"reprint mark stamps nothing", 1, {"mark=補0042"}, {}, {}, 3, {}},
    };
    for (const auto& c : cases) {
        // Parameters and stamps from the previous case are wiped, otherwise its layout and its
        // marks would show up in this one.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
        QString mark = QStringLiteral("0042");
        for (const QString& p : c.params) {
            // "KPSlipMinLen=4000" stores 4000, while a bare name such as "KPSlipA1Line" has no
            // second part and stores "Y". The name "mark" is no parameter but replaces the mark
            // passed to the print call.
            const QStringList pair = p.split(u'=');
            if (pair[0] == u"mark")
                mark = pair[1];
            else
                param(pair[0], pair.value(1, QStringLiteral("Y")));
        }
        // Saved before the form is fetched, so that loading it finds the values.
        for (const QString& key : c.userValues)
            platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), key, QStringLiteral("Y"));
        frmTMSlip& form = loadedForm();
        form.NoBell = true;
        form.OrderRemark = QStringLiteral("桌數:2");
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_TRUE(form.PrintItem_Wait20m(kPrinter, rows, QStringLiteral("熱炒"), mark)) << c.label.toStdString();
        // The local list hides the fixture's lines(), hence the qualified call.
        const QStringList lines = ReceiptFormTest::lines();
        for (const QString& line : c.expected)
            EXPECT_TRUE(lines.contains(line)) << c.label.toStdString() << " lacks " << line.toStdString() << "\n"
                                              << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.filter(QStringLiteral("\"control\"")).isEmpty()) << c.label.toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter) << c.label.toStdString();
        // All five rows are checked, so a stamp on the dish or on a neighbouring row fails too.
        for (int row = 1; row <= 5; ++row)
            EXPECT_EQ(ksMark(row), c.stamped.contains(row) ? mark : QStringLiteral("<null>"))
                << c.label.toStdString() << " row " << row;
        // The DELETE at the top of the loop does not reach these values, so each case removes its
        // own.
        for (const QString& key : c.userValues)
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), key);
    }
}

TEST_P(ServedLaterSlipTest, ASlipThatCannotPrintStampsNothing)
{
    frmTMSlip& form = loadedForm();
    platform::AdoRecordset rows = rowsFrom(1);
    // Not installed: no document, no stamp, the cursor where it was.
    EXPECT_FALSE(form.PrintItem_Wait20m(QStringLiteral("K9"), rows, QStringLiteral("熱炒"), QStringLiteral("0042")));
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("=> PrintItem_Wait20m=>出單機未安裝: K9\r\n")));
    // The printer refuses the job: the modifiers are not marked as printed.
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
    // The same recordset is used again: the first refusal left it on row 1, so this attempt has
    // modifiers it could stamp.
    EXPECT_FALSE(form.PrintItem_Wait20m(kPrinter, rows, QStringLiteral("熱炒"), QStringLiteral("0042")));
    EXPECT_EQ(ksMark(2), u"<null>");
    EXPECT_EQ(ksMark(3), u"<null>");
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintItem_Wait20m")));
    // A refused job must not leave the form believing that a document is still open.
    EXPECT_FALSE(form.jobRunning());
}

// The slip as a cook sees it, in SCREENSHOT_DIR when set.
TEST_P(ServedLaterSlipTest, TheSlipPrintsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString pdf = pdfFolder + QStringLiteral("/served_later_slip.pdf");
    // An old file is removed first, so that opening it below proves this run wrote it.
    QFile::remove(pdf);
    platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
    platform::Printers::setTestPrinters({kPrinter, QStringLiteral("PDF")});
    frmTMSlip& form = loadedForm();
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPremark"),
                                  QStringLiteral("Y"));
    // The form was loaded before the value was saved, so it is loaded again to pick it up.
    form.Form_Load();
    form.NoBell = false;
    form.OrderRemark = QStringLiteral("桌數:2/6");
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintItem_Wait20m(QStringLiteral("PDF"), rows, QStringLiteral("熱炒"), QStringLiteral("0042")));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    // If the file cannot be opened, the ASSERT returns before this line; SetUp clears the same key
    // for the next test.
    platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPremark"));
}

// Every test runs once per engine, except that the PDF test skips itself on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, ServedLaterSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
