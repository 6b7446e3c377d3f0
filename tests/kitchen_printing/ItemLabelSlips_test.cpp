// The kitchen label rows and item slips drawn on the label printer's
// document: each renderer's lines for the worked orders, the item line of
// every kind of row (return, rush, portion, whole row, market price,
// complimentary), the set parts gathered and marked only when the batch
// writes them (both engines), the customer slip's menu look-ups, the
// errors that answer False, and every renderer once as PDF.
#include "SlipTestSupport.h"

#include <AdoRecordset.h>
#include <Databases.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <basADODB.h>
#include <fdQM3.h>
#include <frmL90.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace testsupport {
namespace {

// The only printer known to these tests, until the PDF test at the end puts its own list in place.
const QString kLabelPrinter = QStringLiteral("LBL");

// An operation as the tests compare it: the font size (and "b" for bold)
// and the text; a line by its length; a table row by its format and cells.
QString brief(const platform::PrintOperation& op)
{
    const QString font = QString::number(op.font.size) + (op.font.bold ? QStringLiteral("b") : QString());
    switch (op.kind) {
    case platform::PrintOperation::Text:
        // The mark tells a finished line from a text after which the cursor stays on the same
        // line, as with the table mark at the foot of the WINP35 label.
        return font + u' ' + op.text + (op.endsLine ? QStringLiteral(" ⏎") : QString());
    case platform::PrintOperation::TableRow:
        return QStringLiteral("row ") + font + u' ' + op.format.text() + u' ' + op.cells.join(u'|');
    case platform::PrintOperation::Line:
        // The length tells the layouts apart: 2000 on the P40 slip, 1600 on the P35, WINP35 and
        // WINL35 slips.
        return QStringLiteral("rule ") + QString::number(op.x2 - op.x);
    case platform::PrintOperation::NewPage:
        return QStringLiteral("newpage");
    // Other kinds still take a place in the list, so an unexpected operation makes the comparison
    // fail instead of passing unseen.
    default:
        return QStringLiteral("other");
    }
}

// Lists compared as their lines, so a failure shows readable text.
std::string lines(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

// Tests draw through draw(), which turns one document into a list of brief() strings, and then
// look at two side effects: where the renderer left the recordset and which rows carry a KSMark.
class ItemLabelSlipTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A fatal failure or a skip in the base set-up does not end this method by itself, so it
        // has to be asked for before the database is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Wide enough that no line wraps: the tests compare whole lines (the
        // PDFs are drawn on the real 40 x 30 mm label).
        platform::Printers::configure(kLabelPrinter, path(QStringLiteral("labels.txt")), QStringLiteral("record"),
                                      QStringLiteral("120x30"));
        platform::Printers::setTestPrinters({kLabelPrinter});
        // With N in both settings the table's sequence number 12 prints as it is, as N0012 or
        // 番號:0012. The header test changes them and expects other numbers.
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gHideCheckNo = QStringLiteral("N");
        fdQM3::gCustApp.clear();
        fdQM3::gStoreID = QStringLiteral("S01");
        frmL90& form = frmL90::instance();
        form.Form_Load();
        // Set after the load, so the device chosen here is the one the renderers draw on, whatever
        // the load did.
        form.vsp->setDevice(kLabelPrinter);
        insertOrder();
    }
    void TearDown() override
    {
        // The printer list and the globals outlive the test, so they are put back before the base
        // class closes down.
        platform::Printers::clearTestPrinters();
        fdQM3::gHideTimeMark.clear();
        fdQM3::gHideCheckNo.clear();
        fdQM3::gStoreID.clear();
        fdQM3::gCustApp.clear();
        StoreDatabaseTest::TearDown();
    }

    static void insertOrder() { slips::insertItemSlipOrder(); }
    // The recordset starts on the wanted row and runs to the end of the order, because a renderer
    // may read on from the main item to the set parts behind it. RNo order keeps parts directly
    // after their item.
    static platform::AdoRecordset rowsFrom(int rowNumber)
    {
        return basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo >= ? ORDER BY RNo"), {rowNumber});
    }
    static QString ksMark(int rowNumber)
    {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {rowNumber});
        const QVariant mark = row.value(QStringLiteral("KSMark"));
        // A row never marked is told apart from one marked with an empty text.
        return mark.isNull() ? QStringLiteral("<null>") : mark.toString();
    }

    // One document with one label drawn by the renderer.
    static QStringList draw(const std::function<bool(frmL90&)>& renderer, bool* answered = nullptr)
    {
        frmL90& form = frmL90::instance();
        // As the kitchen-port batch starts its document: every margin 0.
        form.vsp->setMarginLeft(0);
        form.vsp->setMarginTop(0);
        form.vsp->setMarginRight(0);
        form.vsp->setMarginBottom(0);
        form.vsp->StartDoc();
        // The answer is kept until after EndDoc, so the document is closed even when the renderer
        // failed and the next draw can start a new one.
        const bool ok = renderer(form);
        form.vsp->EndDoc();
        if (answered)
            *answered = ok;
        else
            EXPECT_TRUE(ok);
        QStringList ops;
        // The record can still be read after EndDoc; it is the drawn document, not the printer's
        // file.
        for (const platform::PrintOperation& op : form.vsp->record().operations)
            ops << brief(op);
        return ops;
    }
};

// The order's first row through every renderer, as the kitchen-port batch
// calls them: label 2 of 5 under slip number 0035.
TEST_P(ItemLabelSlipTest, TheWorkedOrderOnEveryRenderer)
{
    const struct {
        const char* what;
        std::function<bool(frmL90&, platform::AdoRecordset&)> render;
        QStringList expected;
        // The RNo on which the renderer leaves the recordset. After a main item with its parts
        // gathered this is 3, the last part itself and not the row behind it; a portion, or a call
        // with its parts given, stays on 1.
        int cursorAfter;
        // Goes together with the cursor: the calls that read on to row 3 also mark rows 2 and 3,
        // those that stay on row 1 mark nothing.
        bool marksParts;  // drawn on its own: the parts marked at once
    } cases[] = {
        {"P40",
         [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P40(r, "0035", 0, 2, "K1", 5, 2, "WINP40"); },
         {"12b  A5 N0012 ⏎", "10b 03/05 14:05  Q:2/5 ⏎", "rule 2000", "12b 雞排  [不辣] $60 ⏎",
          "12b /薯條/可樂*2-去冰 ⏎"},
         3, true},
        {"P35 kitchen-port header",
         [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 0, 2, "K1", 5, 2, "L90P35"); },
         {"8 K1-0035 [14:05] ⏎", "12 桌: A-1 ⏎", "rule 1600", "12 雞排x1 ⏎", "12 [不辣] $60 ⏎",
          "12 /薯條/可樂*2-去冰 ⏎"},
         3, true},
        {"P35 portion, kitchen-port header",
         [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 2, 2, "K1", 5, 2, "L90P35"); },
         {"8 K1-0035-2 14:05 ⏎", "12 桌: A-1 ⏎", "rule 1600", "12 雞排 ⏎", "12 [不辣] $60 ⏎"}, 1, false},
        {"P35 table header",
         [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 0, 2, "K1", 5, 2, "WINP35"); },
         {"12 [A5] 14:05 ⏎", "10 番號:0012 數.2/5 ⏎", "rule 1600", "12 雞排x1 ⏎", "12 [不辣] $60 ⏎",
          "12 /薯條/可樂*2-去冰 ⏎"},
         3, true},
        {"WINP35 with its set parts given",
         [](frmL90& f, platform::AdoRecordset& r) {
             // The given price of 10 is added here: 60 + 10 prints as $70. The parts keep their
             // leading space after the joining one, hence two spaces after 不辣, and lose the
             // trailing one.
             return f.PrintItem_WINP35(r, "0035", 0, 2, "K1", 5, 2, "WINP35X", QStringLiteral(" 薯條 "), 10);
         },
         {"8 14:05-012 數.2/5 ⏎", "rule 1600", "12 雞排  [不辣  薯條] $70 ⏎", "10 [A5-012]"}, 1, false},
        {"WINL35 with its set parts given",
         [](frmL90& f, platform::AdoRecordset& r) {
             // The same arguments as above, but this slip's price stays at $60 and the quantity x1
             // is printed.
             return f.PrintItem_WINL35(r, "0035", 0, 2, "K1", 5, 2, "WINL35", QStringLiteral(" 薯條 "), 10);
         },
         {"8 14:05-012 數.2/5 ⏎", "rule 1600", "12 雞排x1[不辣  薯條] $60 ⏎", "12 [A5-012]"}, 1, false},
        {"WINP35, padded set parts",
         [](frmL90& f, platform::AdoRecordset& r) {
             // Two leading spaces plus the joining one give three before 可樂. The price of 0 leaves
             // $60 unchanged.
             return f.PrintItem_WINP35(r, "0035", 0, 2, "K1", 5, 2, "WINP35", QStringLiteral("  可樂 "), 0);
         },
         {"8 14:05-012 數.2/5 ⏎", "rule 1600", "12 雞排  [不辣   可樂] $60 ⏎", "10 [A5-012]"}, 1, false},
        {"WINP35 without the optional arguments",
         [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_WINP35(r, "0035", 0, 2, "K1", 5, 2, "WINP35"); },
         {"8 14:05-012 數.2/5 ⏎", "rule 1600", "12 雞排  [不辣] $60 ⏎", "10 [A5-012]"}, 1, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The cases share one order, so marks of the case before would otherwise count for this
        // one.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
        // Opened anew for each case, since the renderer before moved its cursor. It is passed by
        // reference, which is how the new position can be checked afterwards.
        platform::AdoRecordset rows = rowsFrom(1);
        EXPECT_EQ(lines(draw([&](frmL90& f) { return row.render(f, rows); })), lines(row.expected));
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), row.cursorAfter);
        EXPECT_EQ(ksMark(2), row.marksParts ? u"0035" : u"<null>");
        EXPECT_EQ(ksMark(3), row.marksParts ? u"0035" : u"<null>");
    }
    // The table line of the kitchen label stands at the foot of the label, the
    // header at its top.
    platform::AdoRecordset rows = rowsFrom(1);
    draw([&](frmL90& f) { return f.PrintItem_WINP35(rows, "0035", 0, 2, "K1", 5, 2, "WINP35"); });
    const platform::PrintRecord& record = frmL90::instance().vsp->record();
    EXPECT_EQ(record.operations.front().y, 0);
    // The foot line is placed from the page height, 300 above the lower edge, and so does not
    // depend on how much text stands above it.
    EXPECT_DOUBLE_EQ(record.operations.back().y, frmL90::instance().vsp->PageHeight() - 300);
    EXPECT_EQ(record.operations.back().x, 50);
}

// Every kind of row: the ops from the rule on.
TEST_P(ItemLabelSlipTest, TheItemLineOfEveryKindOfRow)
{
    // Only text composition is compared here, so one engine is enough.
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    using Render = std::function<bool(frmL90&, platform::AdoRecordset&, int split)>;
    const Render p40 = [](frmL90& f, platform::AdoRecordset& r, int split) {
        return f.PrintItem_P40(r, "0035", split, 2, "K1", 5, 2, "WINP40");
    };
    const Render p35 = [](frmL90& f, platform::AdoRecordset& r, int split) {
        return f.PrintItem_P35(r, "0035", split, 2, "K1", 5, 2, "L90P35");
    };
    const Render winp35 = [](frmL90& f, platform::AdoRecordset& r, int split) {
        return f.PrintItem_WINP35(r, "0035", split, 2, "K1", 5, 2, "WINP35");
    };
    const Render winl35 = [](frmL90& f, platform::AdoRecordset& r, int split) {
        return f.PrintItem_WINL35(r, "0035", split, 2, "K1", 5, 2, "WINL35X");
    };
    // The same slip with its parts passed in, padded as "  可樂 ". With an empty remark the padding
    // goes and [可樂] remains.
    const Render winp35parts = [](frmL90& f, platform::AdoRecordset& r, int split) {
        return f.PrintItem_WINP35(r, "0035", split, 2, "K1", 5, 2, "WINP35", QStringLiteral("  可樂 "));
    };
    // The extra line of the slips that gather parts themselves. Rush rows (quantity 0) and single
    // portions are expected without it.
    const QString parts = QStringLiteral("12b /薯條/可樂*2-去冰 ⏎");
    const struct {
        const char* what;
        Render render;
        // Applied to row 1 only, so the set parts in rows 2 and 3 stay the same in every case.
        QString set;  // the row's columns, as SQL
        // 0 prints the row as a whole, 1 prints a portion of it. On P40 a row of quantity 3 and
        // amount 180 gives 雞排x3 with $180 as a whole, but 雞排 with $60 as a portion.
        int split;
        // Y drops the price. If the remark is empty as well, nothing but blanks follows the name.
        QString noPrice;
        // The P35 cases fix where the remark moves to its own line. With a Chinese character
        // counted as two columns, seven characters (14) or six plus x1 (14) still break after the
        // name, while eight (16) or seven plus x1 (16) continue on the same line.
        QStringList expected;
    } cases[] = {
        {"P40 return", p40, "Qty = -2, Amt = -120", 0, "N", {"12b [退]雞排 2份[不辣] ⏎", parts}},
        {"P40 rush", p40, "Qty = 0, Amt = 0", 0, "N", {"12b [快]雞排[不辣] ⏎"}},
        {"P40 portion", p40, "Qty = 3, Amt = 180", 1, "N", {"12b 雞排[不辣] $60 ⏎"}},
        {"P40 whole row", p40, "Qty = 3, Amt = 180", 0, "N", {"12b 雞排x3[不辣] $180 ⏎", parts}},
        {"P40 half portion", p40, "Qty = 0.5, Amt = 30", 0, "N", {"12b 雞排  [不辣] $30 ⏎", parts}},
        {"P40 market price", p40, "PriceCap = '時價', Price = 350, Amt = 350", 0, "N",
         {"12b 雞排-時價(350)  [不辣] $350 ⏎", parts}},
        {"P40 price caption", p40, "PriceCap = '大'", 0, "N", {"12b 雞排-大  [不辣] $60 ⏎", parts}},
        {"P40 complimentary", p40, "DelMark = 'f', Amt = 0", 0, "N", {"12b 雞排[招待]  [不辣] $0 ⏎", parts}},
        {"P40 F with an amount", p40, "DelMark = 'F', Amt = 20", 0, "N", {"12b 雞排  [不辣] $20 ⏎", parts}},
        {"P40 no price", p40, "Remark = ''", 0, "Y", {"12b 雞排   ⏎", parts}},
        {"P40 return without price", p40, "Qty = -1", 0, "N", {"12b [退]雞排 1份[不辣] ⏎", parts}},
        {"P35 portion of 7 characters", p35, "ItemName = '一二三四五六七'", 1, "N",
         {"12 一二三四五六七 ⏎", "12 [不辣] $60 ⏎"}},
        {"P35 portion of 8 characters", p35, "ItemName = '一二三四五六七八'", 1, "N",
         {"12 一二三四五六七八[不辣] $60 ⏎"}},
        {"P35 whole row of 6 characters", p35, "ItemName = '一二三四五六'", 0, "N",
         {"12 一二三四五六x1 ⏎", "12 [不辣] $60 ⏎", "12 /薯條/可樂*2-去冰 ⏎"}},
        {"P35 whole row of 7 characters", p35, "ItemName = '一二三四五六七'", 0, "N",
         {"12 一二三四五六七x1[不辣] $60 ⏎", "12 /薯條/可樂*2-去冰 ⏎"}},
        {"P35 short portion, nothing after the name", p35, "Remark = ''", 1, "Y", {"12 雞排 ⏎", "12   ⏎"}},
        {"P35 short whole row, nothing after the name", p35, "Remark = ''", 0, "Y",
         {"12 雞排x1 ⏎", "12 /薯條/可樂*2-去冰 ⏎"}},
        {"WINP35 return", winp35, "Qty = -2, Amt = -120", 0, "N", {"12 [退]雞排 2份[不辣] ⏎", "10 [A5-012]"}},
        {"WINP35 rush", winp35, "Qty = 0", 0, "N", {"12 [快]雞排[不辣] ⏎", "10 [A5-012]"}},
        {"WINP35 half portion", winp35, "Qty = 0.5, Amt = 30", 0, "N", {"12 雞排  [不辣] $60 ⏎", "10 [A5-012]"}},
        {"WINP35 portion", winp35, "Qty = 3", 1, "N", {"12 雞排 [不辣] $60 ⏎", "10 [A5-012]"}},
        {"WINP35 two slashes", winp35, "Remark = '//a'", 0, "Y", {"12 雞排  [/a] ⏎", "10 [A5-012]"}},
        {"WINP35 empty table sequence", winp35, "TblSeq = NULL, Remark = ''", 0, "Y", {"12 雞排   ⏎", "10 [A5-000]"}},
        {"WINP35 empty remark, padded set parts", winp35parts, "Remark = ''", 0, "Y", {"12 雞排  [可樂] ⏎", "10 [A5-012]"}},
        {"WINP35 no remark at all", winp35, "Remark = NULL", 0, "Y", {"12 雞排   ⏎", "10 [A5-012]"}},
        {"WINL35 half portion", winl35, "Qty = 0.5, Amt = 30", 0, "N", {"12 雞排x0.5[不辣] $30 ⏎", "12 [A5-012]"}},
        {"WINL35 portion", winl35, "Qty = 3", 1, "N", {"12 雞排[不辣] $60 ⏎", "12 [A5-012]"}},
    };
    frmL90& form = frmL90::instance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Delete and insert again, because the update below would otherwise build on the columns
        // changed by the case before.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        insertOrder();
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET ") + row.set + QStringLiteral(" WHERE RNo = 1"));
        // Set directly in the form, which spares a new load for each case.
        form.KPLabelNoPrice = row.noPrice;
        platform::AdoRecordset rows = rowsFrom(1);
        QStringList ops = draw([&](frmL90& f) { return row.render(f, rows, row.split); });
        // The header differs from slip to slip and is tested elsewhere, so everything before the
        // rule is dropped.
        while (!ops.isEmpty() && !ops.first().startsWith(QStringLiteral("rule")))
            ops.removeFirst();
        // Stops the test if no rule was drawn; removeFirst() must not be called on an empty list.
        ASSERT_FALSE(ops.isEmpty());
        ops.removeFirst();
        EXPECT_EQ(lines(ops), lines(row.expected));
    }
}

TEST_P(ItemLabelSlipTest, HeadersFollowTheStoreSettings)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    frmL90& form = frmL90::instance();
    // Opens its own recordset on every call, so the checks below do not depend on where the
    // previous renderer left the cursor.
    auto firstOps = [&](const std::function<bool(frmL90&, platform::AdoRecordset&)>& render, int count) {
        platform::AdoRecordset rows = rowsFrom(1);
        return draw([&](frmL90& f) { return render(f, rows); }).mid(0, count);
    };
    const auto p40 = [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P40(r, "0035", 0, 2, "K1", 5, 2, "WINP40"); };
    // The layout name chooses the header: WINP35 gives the table header that the settings below
    // change, L90P35 the kitchen-port header that ignores them.
    const auto p35 = [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 0, 2, "K1", 5, 2, "WINP35"); };
    const struct {
        const char* hide;
        int tblSeq;
        // With A the sequence number runs from 1 to 60: 61 prints as 1, and both 60 and 0 print as
        // 60, which is the remainder by 60 with 0 shown as 60. With N it is printed as it is.
        QString number;
    } marks[] = {{"A", 61, "N0001"}, {"A", 60, "N0060"}, {"A", 0, "N0060"}, {"N", 61, "N0061"}};
    for (const auto& row : marks) {
        fdQM3::gHideTimeMark = QString::fromLatin1(row.hide);
        // No WHERE clause: the set parts get the number as well, as rows of one table.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET TblSeq = ?"), {row.tblSeq});
        EXPECT_EQ(lines(firstOps(p40, 1)), lines({QStringLiteral("12b  A5 ") + row.number + QStringLiteral(" ⏎")}))
            << row.hide << row.tblSeq;
    }
    fdQM3::gHideTimeMark = QStringLiteral("N");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET TblSeq = 12"));

    // With Y the second line shows 號:12301 in place of 番號:0012; the first line stays as it was.
    fdQM3::gHideCheckNo = QStringLiteral("Y");
    EXPECT_EQ(firstOps(p35, 2), (QStringList{"12 [A5] 14:05 ⏎", "10 號:12301  數.2/5 ⏎"}));
    // The kitchen-port header knows neither the check number nor the slip remark.
    form.SlipRemark1 = QStringLiteral("歡迎光臨本店下次再來謝謝您");  // 26 bytes
    // The remark replaces the table and time in the first line and is cut to 20 bytes, which is
    // ten Chinese characters. The second line is not affected.
    EXPECT_EQ(firstOps(p35, 2), (QStringList{"8 歡迎光臨本店下次再來 ⏎", "10 號:12301  數.2/5 ⏎"}));
    EXPECT_EQ(firstOps([](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 0, 2, "K1", 5, 2, "L90P35"); }, 2),
              (QStringList{"8 K1-0035 [14:05] ⏎", "12 桌: A-1 ⏎"}));
    form.KPLabelFontSKT = QStringLiteral("Y");
    // This setting makes the remark line bold and leaves its size at 8.
    EXPECT_EQ(firstOps(p35, 1), QStringList{"8b 歡迎光臨本店下次再來 ⏎"});
    form.KPLabelFontSKT.clear();
    // The kitchen label with a slip remark: the table alone, then the remark in 20 bytes.
    form.SlipRemark1 = QStringLiteral("謝謝");
    platform::AdoRecordset rows = rowsFrom(1);
    const QStringList ops =
        draw([&](frmL90& f) { return f.PrintItem_WINP35(rows, "0035", 0, 2, "K1", 5, 2, "WINP35"); });
    // 謝謝 takes 4 bytes, so 16 spaces fill it up to 20. The table mark also changes: [A5] in size 8
    // instead of [A5-012] in size 10.
    EXPECT_EQ(ops.mid(ops.size() - 2), (QStringList{"8 [A5] ⏎", "8 謝謝" + QString(16, u' ')}));
    // The form is one shared instance, so the remark would otherwise stay on for the slips drawn
    // later.
    form.SlipRemark1.clear();
    fdQM3::gHideCheckNo = QStringLiteral("N");
}

// Each slip's set-part marks are its own: drawn on its own it marks them at
// once (the main row's mark is its caller's); drawn by a batch they go into
// the batch's list and no row changes while it draws; a reprint, a set part
// on its own and the last row mark nothing.
TEST_P(ItemLabelSlipTest, SetPartMarksGoToTheSlipsBatchOrAtOnce)
{
    frmL90& form = frmL90::instance();
    const struct {
        const char* what;
        int row;
        // The slip number decides about marking: with 補 in front the cursor still passes the
        // parts, but they are not marked.
        QString slipNo;
        int cursorAfter;
        // The parts' RNos only. The main row 1 is missing from the first case because the renderer
        // leaves that mark to its caller.
        QList<int> marked;
    } cases[] = {
        {"a main item", 1, "0035", 3, {2, 3}},
        {"a reprint", 1, "補0035", 3, {}},
        {"a set part on its own", 2, "0036", 2, {}},
        {"the last row", 4, "0037", 4, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        for (const bool inBatch : {true, false}) {
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
            // Declared outside the inner block, because the batch object writes into this list and
            // the list has to be read after that object is gone.
            QList<LabelPrintForm::RowMark> batchMarks;
            platform::AdoRecordset rows = rowsFrom(row.row);
            {
                // The object's lifetime is the batch. The optional lets the same block run with
                // and without one, and the closing brace ends the batch before the marks are
                // checked.
                std::optional<LabelPrintForm::PartMarksOfBatch> batch;
                if (inBatch)
                    batch.emplace(form, batchMarks);
                draw([&](frmL90& f) { return f.PrintItem_P40(rows, row.slipNo, 0, 2, "K1", 5, 2, "WINP40"); });
            }
            // The cursor has to end on the same row both ways, since gathering parts does not
            // depend on where their marks go.
            EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), row.cursorAfter);
            // One list is read back from the store, the other from the batch. Only marks equal to
            // this slip's number count.
            QList<int> marked, listed;
            for (int rno = 1; rno <= 4; ++rno)
                if (ksMark(rno) == row.slipNo)
                    marked << rno;
            for (const LabelPrintForm::RowMark& mark : std::as_const(batchMarks))
                if (mark.mark == row.slipNo)
                    listed << int(mark.rowNo);
            // The two expectations mirror each other: the place where the marks belong has exactly
            // the expected rows, and the other place has none. The second one catches a mark that
            // was written twice.
            EXPECT_EQ(inBatch ? listed : marked, row.marked) << (inBatch ? "in a batch" : "on its own");
            EXPECT_EQ(inBatch ? marked : listed, QList<int>()) << (inBatch ? "in a batch" : "on its own");
        }
    }
}

TEST_P(ItemLabelSlipTest, CustomerSlipLooksUpTheMenu)
{
    // Bound values, so the name with an apostrophe can be stored without escaping.
    const QString menuSql = QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, Remark) VALUES (?, ?, ?, ?)");
    // A remark reads name@note/note. Without @ the piece before the first slash is the name, so
    // 奶茶/少冰 gives 奶茶 and the note 少冰. In /a/b that piece is empty, and the item keeps its own name
    // 飯. The 湯 rows are listed out of type order, so taking simply the first match would give 大湯
    // and fail.
    const QList<QVariantList> menu = {
        {10, 1, "雞排", "牛肉@小辣/加蛋"},
        {20, 1, "紅茶", "奶茶/少冰"},
        {30, 1, "麵", "名@1/2/3/4/5/6/7/8/9"},
        {40, 1, "飯", "/a/b"},
        {950, 1, "湯", "大湯@外場"},
        {120, 1, "湯", "中湯@內場"},
        {110, 1, "湯", "小湯@內用"},
        {5050, 1, "湯", "特湯@總店"},
        {50, 1, "Joe's", "喬"},
    };
    for (const QVariantList& item : menu)
        basADODB::gCnn.execute(menuSql, item);
    frmL90& form = frmL90::instance();
    const struct {
        const char* what;
        // The set parts in the cases carry TypeNo 1, which no menu row has, so they can be found
        // by name alone: 小湯 of type 110 as a rule, 特湯 of type 5050 for the customer code TALBEK.
        QString menuRemark, custApp, set;
        // Name, remark and notes have the sizes 10, 6 and 5, so a text in the wrong role shows by
        // its size. Of nine notes only 1 to 7 are expected.
        QStringList expected;  // the name row, the remark row, the note rows
    } cases[] = {
        {"menu remarks off", "N", "", "", {"row 10b <2230; 雞排", "row 6b <2230; 不辣"}},
        {"a short name and notes", "Y", "", "PriceCap = '大'",
         {"row 10b <2230; 牛肉[大]", "row 6b <2230; 不辣", "row 5b <2230; 小辣", "row 5b <2230; 加蛋"}},
        {"a name without @", "Y", "", "ItemName = '紅茶', TypeNo = 20, Remark = ''",
         {"row 10b <2230; 奶茶", "row 5b <2230; 少冰"}},
        {"seven notes at most", "Y", "", "ItemName = '麵', TypeNo = 30, Remark = ''",
         {"row 10b <2230; 名", "row 5b <2230; 1", "row 5b <2230; 2", "row 5b <2230; 3", "row 5b <2230; 4",
          "row 5b <2230; 5", "row 5b <2230; 6", "row 5b <2230; 7"}},
        {"an empty first note", "Y", "", "ItemName = '飯', TypeNo = 40, Remark = ''",
         {"row 10b <2230; 飯", "row 5b <2230; a", "row 5b <2230; b"}},
        {"a set part by name, lowest type under 900", "Y", "", "ItemName = '湯', ItemType = 'S2', TypeNo = 1",
         {"row 10b <2230; 小湯", "row 6b <2230; 不辣", "row 5b <2230; 內用"}},
        {"a set part in the other customer's range", "Y", "TALBEK", "ItemName = '湯', ItemType = 'SX', TypeNo = 1",
         {"row 10b <2230; 特湯", "row 6b <2230; 不辣", "row 5b <2230; 總店"}},
        {"an apostrophe in the name", "Y", "", "ItemName = 'Joe''s', TypeNo = 50, Remark = ''", {"row 10b <2230; 喬"}},
        {"no menu item", "Y", "", "TypeNo = 99", {"row 10b <2230; 雞排", "row 6b <2230; 不辣"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        insertOrder();
        if (!row.set.isEmpty())
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET ") + row.set + QStringLiteral(" WHERE RNo = 1"));
        form.KPPrintMenuRemark = row.menuRemark;
        // Set for each case, so the customer code of one case does not reach the next.
        fdQM3::gCustApp = row.custApp;
        platform::AdoRecordset rows = rowsFrom(1);
        // This slip does not reset bold itself, and the first expected line, 6 S01, is not bold.
        form.vsp->setFontBold(false);  // as the batch starts its document
        QStringList ops =
            draw([&](frmL90& f) { return f.PrintItem_SAVO40(rows, "0035", 0, 2, "K1", 5, 2, "SAVO40"); });
        ops.removeAll(QStringLiteral("newpage"));  // seven notes run over the label's foot
        // The first four rows, store, time, table and count, do not depend on the menu and are the
        // same in each case.
        EXPECT_EQ(lines(ops.mid(0, 4)), lines({"6 S01", "6b 03/05 14:05", "12b [A-1]", "9b 2/5"}));
        EXPECT_EQ(lines(ops.mid(4)), lines(row.expected));
        // Unlike the P40 slip, this one does not read on to the set parts.
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 1);
        // The slip leaves its own font on the control, which the next drawing will find there.
        EXPECT_EQ(form.vsp->FontName(), u"新細明體");
    }
    form.KPPrintMenuRemark = QStringLiteral("N");

    // Two slips in one document: the store keeps the bold state the control had.
    form.vsp->setFontBold(false);
    // Opened by hand, because draw() makes a document of one label and the state carried from one
    // label to the next is the point here.
    form.vsp->StartDoc();
    for (int slip = 1; slip <= 2; ++slip) {
        if (slip > 1)
            form.vsp->NewPage();
        platform::AdoRecordset rows = rowsFrom(1);
        EXPECT_TRUE(form.PrintItem_SAVO40(rows, "0035", 0, 2, "K1", 2, slip, "SAVO40"));
    }
    form.vsp->EndDoc();
    QStringList stores;
    for (const platform::PrintOperation& op : form.vsp->record().operations)
        if (op.text == u"S01")
            stores << brief(op);
    // The first label leaves bold switched on, so the same store line is plain on label 1 and bold
    // on label 2.
    EXPECT_EQ(stores, (QStringList{"6 S01", "6b S01"}));
}

TEST_P(ItemLabelSlipTest, AFailedSlipAnswersFalseUnderItsName)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the errors do not depend on the engine";
    frmL90& form = frmL90::instance();
    // Switches the menu look-up on, which the last part of this test needs in order to fail on the
    // missing type.
    form.KPPrintMenuRemark = QStringLiteral("Y");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET TypeNo = NULL"));
    // Lists its columns instead of using *, so that a renderer reading ServType finds no such
    // column. The P40 slip runs on the same rows as the counter-check.
    const QString narrow = QStringLiteral(
        "SELECT RNo, OrderPID, TblName, OrderTime, ListNo, ItemName, ItemType, Qty, PriceCap, Remark, Amt, TypeNo, "
        "DelMark, Price, TblSeq, OrderUserID FROM ORDERI ORDER BY RNo");  // no ServType
    const struct {
        const char* name;
        std::function<bool(frmL90&, platform::AdoRecordset&)> render;
        bool fails;
    } cases[] = {
        {"PrintItem_WINP35", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_WINP35(r, "1", 0, 1, "K", 1, 1, "WINP35"); }, true},
        {"PrintItem_WINL35", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_WINL35(r, "1", 0, 1, "K", 1, 1, "WINL35"); }, true},
        {"PrintItem_SAVO40", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_SAVO40(r, "1", 0, 1, "K", 1, 1, "SAVO40"); }, true},
        // The item slips do not read ServType.
        {"PrintItem_P40", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P40(r, "1", 0, 1, "K", 1, 1, "WINP40"); }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        platform::AdoRecordset rows = basADODB::gCnn.execute(narrow);
        bool answered = true;
        // Passing the pointer keeps draw() from failing the test on the expected False.
        const QStringList ops = draw([&](frmL90& f) { return row.render(f, rows); }, &answered);
        EXPECT_EQ(answered, !row.fails);
        // The error file must name the renderer that failed. P40 comes last and must not be in it,
        // although the entries of the three before are there by then.
        EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")).contains(QString::fromLatin1(row.name)), row.fails);
        if (row.fails) {
            EXPECT_TRUE(ops.isEmpty());  // nothing drawn before the columns were read
        }
    }
    // The menu look-up of a row without a type fails before anything is drawn.
    platform::AdoRecordset rows = rowsFrom(1);
    bool answered = true;
    EXPECT_TRUE(draw([&](frmL90& f) { return f.PrintItem_SAVO40(rows, "1", 0, 1, "K", 1, 1, "SAVO40"); }, &answered)
                    .isEmpty());
    EXPECT_FALSE(answered);
    form.KPPrintMenuRemark = QStringLiteral("N");
    // Errors go to the file alone: no message box may stop the kitchen's printing.
    EXPECT_TRUE(shownMessages.isEmpty());
}

// Every renderer once as a PDF (in SCREENSHOT_DIR when set, to look at).
TEST_P(ItemLabelSlipTest, EveryRendererPrintsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const struct {
        QString name;
        std::function<bool(frmL90&, platform::AdoRecordset&)> render;
    } renderers[] = {
        {"WINP35", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_WINP35(r, "0035", 0, 2, "K1", 5, 2, "WINP35", "薯條", 10); }},
        {"WINL35", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_WINL35(r, "0035", 0, 2, "K1", 5, 2, "WINL35", "薯條", 10); }},
        {"P40", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P40(r, "0035", 0, 2, "K1", 5, 2, "WINP40"); }},
        {"P35", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, "0035", 0, 2, "K1", 5, 2, "L90P35"); }},
        {"SAVO40", [](frmL90& f, platform::AdoRecordset& r) { return f.PrintItem_SAVO40(r, "0035", 0, 2, "K1", 5, 2, "SAVO40"); }},
    };
    QStringList printers;
    for (const auto& renderer : renderers)
        printers << QStringLiteral("PDF_") + renderer.name;
    // Replaces the list from SetUp, so the label printer is no longer installed from here on.
    // TearDown clears the list either way.
    platform::Printers::setTestPrinters(printers);
    frmL90& form = frmL90::instance();
    for (const auto& renderer : renderers) {
        const QString printer = QStringLiteral("PDF_") + renderer.name;
        const QString pdf = pdfFolder + QStringLiteral("/label_") + renderer.name + QStringLiteral(".pdf");
        // A printer and a file for each renderer, so no PDF overwrites another. The real label
        // size is used here, so long lines may wrap, unlike in the tests above.
        platform::Printers::configure(printer, pdf, QStringLiteral("pdf"), QStringLiteral("40x30"));
        form.vsp->setDevice(printer);
        platform::AdoRecordset rows = rowsFrom(1);
        draw([&](frmL90& f) { return renderer.render(f, rows); });
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        // The first five bytes only show that a PDF was written; the look of the label is left to
        // the eye.
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    }
}

// Runs the suite on both engines. The tests that compare only layout or error answers skip
// themselves on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, ItemLabelSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
