// The sales reports: the grid report's columns, page turn and refusals; the
// production report's lines, shares and totals on both engines, printed to a
// PDF (and the preview's screenshot) when SCREENSHOT_DIR is set; the item
// codes written from the stations.
#include <Databases.h>
#include <FormActions.h>

#include <fdQM3_money.h>

#include <FlexGrid.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <PainterBackend.h>
#include <RecordingBackend.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <frmPrint.h>

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace testsupport {
namespace {

// The page contents of a PDF file: every deflated stream inflated and joined.
QByteArray pdfPageContents(const QString& file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return {};
    // The file is searched as raw bytes; no PDF object structure is parsed, so the loop below
    // relies only on the stream and endstream keywords.
    const QByteArray bytes = pdf.readAll();
    QByteArray contents;
    for (qsizetype at = bytes.indexOf("stream"); at >= 0; at = bytes.indexOf("stream", at + 1)) {
        // The search also hits the tail of each "endstream"; those three preceding letters tell it
        // apart from an opening keyword.
        if (at >= 3 && bytes.mid(at - 3, 3) == "end")
            continue;
        // Six is the length of "stream". PDF puts CR LF or a lone LF between the keyword and the
        // data, so a match followed by anything else is taken as ordinary text and skipped.
        qsizetype start = at + 6;
        if (bytes.mid(start, 2) == "\r\n")
            start += 2;
        else if (bytes.mid(start, 1) == "\n")
            start += 1;
        else
            continue;
        const qsizetype end = bytes.indexOf("endstream", start);
        if (end < 0)
            break;
        QByteArray deflated = bytes.mid(start, end - start);
        // qUncompress wants a four-byte big-endian size ahead of the zlib data, which a PDF stream
        // lacks. A 100-byte stream gives 100 * 8 + 1024 = 1824, so the bytes 00 00 07 20 go in
        // front.
        const quint32 hint = quint32(deflated.size()) * 8 + 1024;  // qUncompress grows past it when needed
        // Prepending reverses the order, so the lowest byte goes first and the highest ends up in
        // front.
        deflated.prepend(char(hint & 0xFF)).prepend(char((hint >> 8) & 0xFF)).prepend(char((hint >> 16) & 0xFF))
            .prepend(char(hint >> 24));
        // A stream that is not zlib data inflates to an empty array and adds just the newline,
        // which also keeps the operators of neighbouring streams from running together.
        contents += qUncompress(deflated) + '\n';
        at = end;
    }
    return contents;
}

// Each test gets a fresh four-column grid with one heading row and two item lines, but the preview
// window is a shared instance. Its device is therefore set again in SetUp, and the window is
// hidden in TearDown.
class GridReportTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Printers::configure(QStringLiteral("Record"), path(QStringLiteral("record.txt")),
                                      QStringLiteral("record"));
        platform::Printers::setTestPrinters({QStringLiteral("Record")}, QStringLiteral("Record"));
        frmPrint::instance().vsp->setDevice(QStringLiteral("Record"));
        grid.setCols(4);
        // The grid starts with the heading row alone, so the AddItem calls below append the item
        // lines as rows 1 and 2.
        grid.setRows(1);
        grid.setFixedRows(1);
        const char* headers[] = {"品名", "數量", "金額", "備註"};
        for (int c = 0; c < 4; ++c) {
            grid.setTextMatrix(0, c, QString::fromUtf8(headers[c]));
            grid.setColWidth(c, 1500);
        }
        grid.setColAlignment(1, platform::FlexGrid::flexAlignCenterCenter);
        grid.setColAlignment(2, platform::FlexGrid::flexAlignRightCenter);
        // Tabs separate the cells; the trailing tab of the second line leaves its remark empty.
        grid.AddItem(QStringLiteral("牛肉麵\t2\t360\t少辣"));
        grid.AddItem(QStringLiteral("炒飯\t1\t120\t"));
    }
    void TearDown() override
    {
        frmPrint::instance().hide();
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }
    // Reads the preview's recorded operations as text, so the tests can look for words without any
    // printer output.
    QString printed() const
    {
        return platform::RecordingBackend::render(frmPrint::instance().vsp->record()).join(u'\n');
    }
    platform::FlexGrid grid;
};

// One grid goes through four reports in turn: portrait, landscape, too wide, and no marked column.
// The message and window counts accumulate over them, so the order of the steps matters.
TEST_F(GridReportTest, MarkedColumnsPrintAndTurnThePage)
{
    fdQM3::SetPrintField(grid, 0);
    fdQM3::SetPrintField(grid, 2);
    fdQM3::SetPrintField(grid, 3);
    fdQM3::SetPrintField(grid, 3);  // twice: unmarked again
    EXPECT_EQ(grid.ColData(3).toString(), QString());
    EXPECT_EQ(grid.CellForeColor(0, 0), QColor(255, 0, 0));
    // Writes the mark straight into the column data instead of going through SetPrintField, so
    // that hiding is the only thing keeping this column out.
    grid.setColData(1, QStringLiteral("RPT"));
    grid.setColHidden(1, true);  // hidden: not printed though marked

    // Queued before the call because PrintReport shows the window itself; the action hides it
    // again.
    windowActions.push_back([](QWidget* shown) { shown->hide(); });
    ASSERT_TRUE(fdQM3::PrintReport(grid, QStringLiteral("銷售明細"), QStringLiteral("2024/03/05"), 10));
    EXPECT_EQ(shownWindows.size(), 1);
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("銷售明細"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("牛肉麵"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("360"))) << text.toStdString();
    // The remark belongs to column 3, whose mark the second SetPrintField call removed.
    EXPECT_FALSE(text.contains(QStringLiteral("少辣"))) << text.toStdString();
    EXPECT_EQ(frmPrint::instance().vsp->Orientation(), 0);

    // Wider than portrait: landscape; wider than landscape: refused.
    grid.setColWidth(0, 12000);
    // The two printed columns now make 12000 + 1500 = 13500 twips, about 9.4 inches at 1440 twips
    // to the inch.
    windowActions.push_back([](QWidget* shown) { shown->hide(); });
    ASSERT_TRUE(fdQM3::PrintReport(grid, QStringLiteral("銷售明細")));
    EXPECT_EQ(frmPrint::instance().vsp->Orientation(), 1);
    grid.setColWidth(0, 30000);
    // 30000 + 1500 = 31500 twips is nearly 22 inches. No window action is queued here, since a
    // refused report opens no window.
    EXPECT_FALSE(fdQM3::PrintReport(grid, QStringLiteral("銷售明細")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages[0], QStringLiteral("超過紙張長度，請減少列印欄位或改變欄位寬度"));

    // No report field: the error box, no window.
    fdQM3::ReturnPrintField(grid);
    EXPECT_FALSE(fdQM3::PrintReport(grid));
    EXPECT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fmPAY401_PrintReport")));
    // Still the two windows of the successful reports; neither refusal added one.
    EXPECT_EQ(shownWindows.size(), 2);
}

// The title row of the grid report is shaded yellow (65535, &H0000FFFF)
// behind its text: in the record, on the drawn page (the painter that prints
// on paper and writes the PDF) and in the PDF itself; the rows under it are
// not shaded.
TEST_F(GridReportTest, TheTitleRowIsShadedYellow)
{
    // With true as the last argument this one call brings in all four columns, as the headings
    // expected in the first row show.
    fdQM3::SetPrintField(grid, 0, true);
    windowActions.push_back([](QWidget* shown) { shown->hide(); });
    ASSERT_TRUE(fdQM3::PrintReport(grid, QStringLiteral("銷售明細")));
    const platform::PrintRecord& record = frmPrint::instance().vsp->record();
    QList<platform::PrintOperation> rows;
    for (const platform::PrintOperation& op : record.operations)
        if (op.kind == platform::PrintOperation::TableRow)
            rows << op;
    // One title row plus a header and a line for each of the two items: 1 + 2 * 2 = 5. The
    // assertion stops the test before rows[0] and rows[1] are read from a shorter list.
    ASSERT_EQ(rows.size(), 5);  // the title row, then each line under its repeated header
    EXPECT_EQ(rows[0].cells, (QStringList{"品名", "數量", "金額", "備註"}));
    EXPECT_EQ(rows[0].shade, 65535);
    // A shade of -1 means the row has no fill; 0 could not serve for that, as it is the colour
    // value of black.
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].shade, -1) << i;
    EXPECT_TRUE(printed().contains(QStringLiteral(" shade 65535 ")));

    const double dpi = 96;
    const QImage page = platform::PainterBackend::pageImage(record, 1, dpi);
    // Record positions are in twips. At 96 dpi a pixel is 15 twips, so the offset of 1400 used
    // below lands about 93 pixels into the 1500-twip cell, clear of its right border.
    auto pixel = [&](double x, double y) { return page.pixelColor(int(x * dpi / 1440), int(y * dpi / 1440)); };
    // A point of the title row's left cell right of its text, and the same
    // point of the next row.
    EXPECT_EQ(pixel(rows[0].x + 1400, rows[0].y + rows[0].height / 2), QColor(255, 255, 0));
    EXPECT_EQ(pixel(rows[1].x + 1400, rows[1].y + rows[1].height / 2), QColor(Qt::white));

    // The same window is switched to a PDF device and prints the document it already holds, so the
    // report is not built a second time.
    platform::Printers::configure(QStringLiteral("PDF"), path(QStringLiteral("report.pdf")), QStringLiteral("pdf"));
    platform::Printers::setTestPrinters({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    frmPrint::instance().vsp->setDevice(QStringLiteral("PDF"));
    ASSERT_TRUE(frmPrint::instance().vsp->PrintDoc());
    // In a PDF content stream "1 1 0 scn" sets the fill colour to full red, full green and no
    // blue. Page contents are compressed, hence the inflating helper.
    EXPECT_TRUE(pdfPageContents(path(QStringLiteral("report.pdf"))).contains("1 1 0 scn"))
        << "a yellow fill in the PDF";
}

// Sets up menu items, one production record and two order lines on a single day, for each engine.
// The figures are chosen so that category 1 and station B both total 1000, which makes the shares
// easy to check.
class ProductionReportTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        platform::Printers::configure(QStringLiteral("PDF"), path(QStringLiteral("report.pdf")), QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({QStringLiteral("PDF")}, QStringLiteral("PDF"));
        frmPrint::instance().vsp->setDevice(QStringLiteral("PDF"));
        struct Item {
            int typeNo, itemNo;
            const char* name;
            const char* openCode;
            const char* station;
            double price;
        };
        // Three of these reach the report: 吐司, 蛋糕 and 麵包. Each of the other four differs in one
        // respect that keeps it out: type number 900, price 0, station K1 or station NI.
        const Item items[] = {
            {1, 1, "吐司", "", "B", 50},     {1, 2, "蛋糕", "Y", "B", 100}, {2, 1, "麵包", "", "C", 30},
            {900, 1, "不列", "", "B", 10}, {1, 3, "免費", "", "B", 0},     {1, 4, "廚房", "", "K1", 10},
            {1, 5, "飲品", "", "NI", 10},
        };
        for (const Item& i : items)
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, OpenCode, KPType, "
                                                  "Price1) VALUES (?,?,?,?,?,?)"),
                                   {i.typeNo, i.itemNo, QString::fromUtf8(i.name), QString::fromLatin1(i.openCode),
                                    QString::fromLatin1(i.station), i.price});
        const QDate day(2024, 3, 5);
        // 吐司: made 10 + 2, sold 5 (250), given 1, tasted 1, reduced 1.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO PRODRPT (ProdDate, ItemName, Qty, InQty, SaleQty, GQty, "
                                              "TQty, ODQty) VALUES (?, '吐司', 10, 2, 5, 1, 1, 1)"),
                               {day});
        // Order lines: category 1 sold 1000 (吐司 250 + 蛋糕 750), station B
        // 1000, station C 0; 麵包 sold nothing.
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (OPDate, TypeNo, ItemName, Qty, Amt, Price, RefKPType) "
                                              "VALUES (?, 1, '吐司', 5, 250, 50, 'B'), (?, 1, '蛋糕', 3, 750, 250, 'B')"),
                               {day, day});
    }
    void TearDown() override
    {
        frmPrint::instance().hide();
        platform::Printers::clearTestPrinters();
        StoreDatabaseTest::TearDown();
    }
};

TEST_P(ProductionReportTest, LinesSharesAndTotal)
{
    platform::FlexGrid grid;
    frmPrint& window = frmPrint::instance();
    // A start after the end and an empty start are both turned down by the return value alone; the
    // check at the end of the test confirms that no message was shown.
    EXPECT_FALSE(fdQM3::PrintRoastingM(QStringLiteral("2024/03/06"), QStringLiteral("2024/03/05"), grid, window));
    EXPECT_FALSE(fdQM3::PrintRoastingM(QString(), QStringLiteral("2024/03/05"), grid, window));
    ASSERT_TRUE(fdQM3::PrintRoastingM(QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05"), grid, window));
    ASSERT_EQ(grid.Rows(), 5);  // header, 吐司, 蛋糕, 麵包, total
    // Joins a whole grid row into one string, so a single comparison covers all ten columns, the
    // empty ones included.
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << grid.TextMatrix(r, c);
        return cells.join(u'|');
    };
    // Sold shown = 5 + 1 + 1 + 1; 250 of the category's 1000 and of station
    // B's 1000.
    EXPECT_EQ(row(1), QStringLiteral("吐司|50|8|250|1|1|1|12|25%|25%"));
    // Open price: sold from the order lines.
    EXPECT_EQ(row(2), QStringLiteral("蛋糕|時價|3|750|0|0|0|0|75%|75%"));
    // Neither category 2 nor station C sold anything, so both shares have a zero total to divide
    // by and must come out as 0%.
    EXPECT_EQ(row(3), QStringLiteral("麵包|30|0|0|0|0|0|0|0%|0%"));
    // Sold is 8 + 3 + 0 = 11 and the amount 250 + 750 + 0 = 1000. Price shows a dash and the two
    // share columns stay blank, as they are not summed.
    EXPECT_EQ(row(4), QStringLiteral("合計|--|11|1000|1|1|1|12||"));
    // Equal start and end dates give the daily title and a single date; the range further down
    // gives the monthly title and a period.
    EXPECT_EQ(window.fvHeader.toString(), QStringLiteral("烘焙生產日報表(R1)"));
    const QString text = platform::RecordingBackend::render(window.vsp->record()).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("  日期: 2024/03/05"))) << text.toStdString();

    const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
    // Limited to one engine, so the second run does not write the same screenshot and PDF again.
    if (!shots.isEmpty() && GetParam() == Engine::SQLite) {
        window.show();
        saveScreenshot(&window, QStringLiteral("production_report_preview"));
        // Prints to report.pdf in the test's own folder, the file that is copied out below.
        window.cmdPrint_Click();
        QDir().mkpath(shots);
        // QFile::copy does not overwrite, so a PDF left by an earlier run would make the copy
        // fail.
        QFile::remove(QDir(shots).filePath(QStringLiteral("production_report.pdf")));
        EXPECT_TRUE(QFile::copy(path(QStringLiteral("report.pdf")), QDir(shots).filePath(QStringLiteral("production_report.pdf"))));
    }

    ASSERT_TRUE(fdQM3::PrintRoastingM(QStringLiteral("2024/03/01"), QStringLiteral("2024/03/31"), grid, window));
    EXPECT_EQ(window.fvHeader.toString(), QStringLiteral("烘焙生產月報表(R1)"));
    EXPECT_TRUE(platform::RecordingBackend::render(window.vsp->record()).join(u'\n').contains(
        QStringLiteral("  期間: 2024/03/01 - 2024/03/31")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(ProductionReportTest, ItemCodesFromTheStations)
{
    // Gives station B a description in the code table; the update is expected to write that
    // description into the order lines, not the station letter.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('KPTYPE', 'B', '烘焙', '')"));
    fdQM3::UpdateItemCode(QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05"));
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT ItemCode FROM ORDERI WHERE ItemName = '吐司'")).value(0)),
              QStringLiteral("烘焙"));
    // Station Z has no entry in the code table, so the code falls back to 部門 followed by the
    // station letter.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET RefKPType = 'Z'"));
    fdQM3::UpdateItemCode(QStringLiteral("2024/03/05"), QStringLiteral("2024/03/05"));
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT ItemCode FROM ORDERI WHERE ItemName = '蛋糕'")).value(0)),
              QStringLiteral("部門Z"));
}

// The TEST_P bodies above run only through this instantiation, once for each engine listed.
INSTANTIATE_TEST_SUITE_P(Engines, ProductionReportTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
