// The print document: state carried from call to call, layout of text and
// tables, pages, overlays, jobs kept apart, and what reaches the printer.
#include <AppError.h>
#include <Cp950.h>
#include <PrintDocument.h>
#include <PrintFonts.h>
#include <PrintTableFormat.h>
#include <Printers.h>
#include <TestSupport.h>
#include <Prompts.h>
#include <RecordingBackend.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using platform::PrintDocument;
using platform::PrintOperation;
using platform::PrintTableFormat;

// Gives each print test a printer of its own that writes to a file instead of paper. SetUp points
// the "Record" printer at record.txt in a fresh temporary folder and makes it the default. A test
// then checks a job in one of two ways: lines() renders the document's own record, which needs no
// printing, while printed() reads back what reached the printer. The printers, the output folder
// and the prompt handlers are shared by the whole process, so TearDown resets them before the next
// test.
class PrintDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test prints
        // without its folder.
        ASSERT_TRUE(dir.isValid());
        // The printer set up next is a plain file, and a port opens a plain file only inside the
        // output folder.
        testsupport::setPortOutputFolder(dir.path());
        // The paper is given in millimetres: 210 x 297 is A4, or 11906 x 16838 twips at 1440 to
        // the inch. The widths, wraps and page breaks expected below all rest on these two
        // numbers.
        platform::Printers::configure(QStringLiteral("Record"), dir.filePath(QStringLiteral("record.txt")),
                                      QStringLiteral("record"), QStringLiteral("210x297"));
        platform::Printers::setTestPrinters({QStringLiteral("Record"), QStringLiteral("P1")}, QStringLiteral("Record"));
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        testsupport::setPortOutputFolder(QString());
        // The dialog test ends with its last handler still installed; left there, it would answer
        // the dialogs of later tests.
        platform::clearPromptHandlers();
    }

    // The record's lines after its header, as one text (readable when a
    // comparison fails).
    std::string lines(const PrintDocument& document) const
    {
        return joined(platform::RecordingBackend::render(document.record()).mid(1));
    }
    static std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
    // Reads everything sent to the record printer so far, as jobs printed one after another add up
    // in the file. A file that was never made reads as empty text, which is how the tests see that
    // nothing was printed.
    QString printed() const
    {
        QFile file(dir.filePath(QStringLiteral("record.txt")));
        return file.open(QIODevice::ReadOnly) ? platform::Cp950::decode(file.readAll()) : QString();
    }

    QTemporaryDir dir;
};

TEST(PrintTableFormat, ReadsTheControlsFormats)
{
    struct Case {
        const char* format;
        QList<PrintTableFormat::Column> columns;
    };
    // A column is a width with an optional mark before it: < left, > right, ^ centred, and left
    // when there is none. The closing semicolon may be missing, spaces do not count, and an empty
    // format has no columns at all.
    const QList<Case> cases = {
        {"<2800|^850;", {{PrintTableFormat::Left, 2800}, {PrintTableFormat::Centre, 850}}},
        {"2170|^570|^910", {{PrintTableFormat::Left, 2170}, {PrintTableFormat::Centre, 570}, {PrintTableFormat::Centre, 910}}},
        {">1800|<1600;", {{PrintTableFormat::Right, 1800}, {PrintTableFormat::Left, 1600}}},
        {"150|3500;", {{PrintTableFormat::Left, 150}, {PrintTableFormat::Left, 3500}}},
        {"<3600;", {{PrintTableFormat::Left, 3600}}},
        {" < 200 | > 90 ; ", {{PrintTableFormat::Left, 200}, {PrintTableFormat::Right, 90}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintTableFormat(QString::fromUtf8(c.format)).columns(), c.columns) << c.format;
}

TEST_F(PrintDocumentTest, SettingsCarryOverFromCallToCallAndFromDocumentToDocument)
{
    PrintDocument vsp;
    EXPECT_EQ(vsp.Device(), QStringLiteral("Record")) << "the default printer";
    vsp.setFontName(QStringLiteral("細明體"));
    vsp.setFontSize(12);
    vsp.setFontBold(true);
    vsp.setTextColor(255);
    vsp.setMarginLeft(500);
    vsp.setMarginTop(300);
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("第一張"));
    vsp.EndDoc();

    vsp.StartDoc();  // the next job sets nothing and prints as the last one left it
    vsp.Paragraph(QStringLiteral("第二張"));
    vsp.EndDoc();
    // Only the second job is in the record, since StartDoc begins a new one. The width is what the
    // margins leave: 11906 - 500 on the left - 1440, the right margin nobody set, gives 9966.
    EXPECT_EQ(lines(vsp), "p1 text (500,300 w9966) \"細明體\" 12 bold c255 a0 end \"第二張\"");
}

TEST_F(PrintDocumentTest, TextLeavesTheLineOpenAndParagraphEndsIt)
{
    PrintDocument vsp;
    vsp.setMarginLeft(0);
    vsp.setMarginTop(0);
    vsp.setMarginRight(0);
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.setFontSize(10);  // a line is 230 twips
    vsp.StartDoc();
    // The line end inside the text closes the line, so the position returns to the left margin one
    // line down, just as after a paragraph.
    vsp.Text(QStringLiteral("點單: 12:00\r\n"));
    EXPECT_EQ(vsp.CurrentY(), 230);
    EXPECT_EQ(vsp.CurrentX(), 0);
    vsp.Text(QStringLiteral("A"));
    // The width of "A" depends on the font in use, so it is measured here and built into the
    // expected lines rather than written as a number.
    const double afterA = vsp.CurrentX();
    EXPECT_GT(afterA, 0) << "text output moves along the line";
    EXPECT_EQ(vsp.CurrentY(), 230);
    vsp.Paragraph(QString());  // ends the line begun by text output
    EXPECT_EQ(vsp.CurrentY(), 460);
    vsp.Paragraph(QString());  // on a fresh line: an empty line
    EXPECT_EQ(vsp.CurrentY(), 690);
    vsp.setLineSpacing(110);
    vsp.setFontSize(20);
    // Line spacing is a percentage: 20 points make a line of 460 twips, 110% of that is 506, and
    // two lines from 690 end at 690 + 2 x 506 = 1702.
    vsp.Paragraph(QStringLiteral("一\r\n二"));
    EXPECT_EQ(vsp.CurrentY(), 1702);
    vsp.EndDoc();

    // "end" marks a piece that closes its line; the lone "A" has none because its line was still
    // open. The empty paragraph after it is recorded from where "A" stopped, with only the rest of
    // the line as its width.
    const QStringList expected = {
        QStringLiteral("p1 text (0,0 w11906) \"Arial\" 10 c0 a0 end \"點單: 12:00\""),
        QStringLiteral("p1 text (0,230 w11906) \"Arial\" 10 c0 a0 \"A\""),
        QStringLiteral("p1 text (%1,230 w%2) \"Arial\" 10 c0 a0 end \"\"")
            .arg(QString::number(afterA, 'g', 12), QString::number(11906 - afterA, 'g', 12)),
        QStringLiteral("p1 text (0,460 w11906) \"Arial\" 10 c0 a0 end \"\""),
        QStringLiteral("p1 text (0,690 w11906) \"Arial\" 20 c0 a0 end \"一\""),
        QStringLiteral("p1 text (0,1196 w11906) \"Arial\" 20 c0 a0 end \"二\""),
    };
    EXPECT_EQ(lines(vsp), joined(expected));
}

TEST_F(PrintDocumentTest, LongParagraphsWrapAtTheRightMarginAndBreakPages)
{
    PrintDocument vsp;
    vsp.setMarginLeft(1000);
    vsp.setMarginRight(1000);
    vsp.setMarginTop(1000);
    vsp.setMarginBottom(1000);
    vsp.setFontName(QStringLiteral("新細明體"));
    vsp.setFontSize(10);
    vsp.StartDoc();
    // Between the margins there are 9906 twips, so 49 characters (9800) fit on the first line and
    // the other 11 go to the second.
    const QString longLine(60, QChar(0x83DC));  // 60 x 菜, each one em (200 twips): 12000 twips
    vsp.Paragraph(longLine);
    for (int i = 0; i < 80; ++i)
        vsp.Paragraph(QStringLiteral("第%1行").arg(i));
    vsp.EndDoc();

    const QList<PrintOperation>& ops = vsp.record().operations;
    ASSERT_GE(ops.size(), 2);
    // Joining the two pieces must give back the whole text: a wrap may neither drop nor repeat a
    // character.
    EXPECT_EQ(ops[0].text + ops[1].text, longLine);
    EXPECT_EQ(ops[1].x, 1000) << "the next piece starts at the left margin";
    EXPECT_EQ(ops[1].y, 1230);
    // 16838 high, 1000 margins: (14838) / 230 = 64 lines a page.
    EXPECT_EQ(vsp.PageCount(), 2);
    bool sawBreak = false;
    // Checks that nothing reaches below the bottom margin, up to the first text after the break.
    // With 2 wrapped lines and 80 short ones there are 82 in all, so 64 fill page 1 and 18 are
    // left for page 2. The half twip allows for rounding.
    for (const PrintOperation& op : ops) {
        if (op.kind == PrintOperation::NewPage)
            sawBreak = true;
        else
            EXPECT_LE(op.y + op.height, 16838 - 1000 + 0.5) << op.text.toStdString();
        if (sawBreak && op.kind == PrintOperation::Text) {
            EXPECT_EQ(op.page, 2);
            EXPECT_EQ(op.y, 1000) << "a new page starts at the top margin";
            break;
        }
    }
    EXPECT_TRUE(sawBreak);
}

TEST_F(PrintDocumentTest, TablesFollowTheFormatTheSeparatorsAndTheBorderSetting)
{
    PrintDocument vsp;
    vsp.setMarginLeft(0);
    vsp.setMarginTop(0);
    vsp.setFontSize(10);
    vsp.StartDoc();
    vsp.setTableBorder(3);
    // Cells are split at | and rows at ; by default. The <小辣> inside the cell stays plain text, as
    // alignment marks count only in the format, and the closing semicolon adds no empty row.
    vsp.AddTable(QStringLiteral("<2750|^900;"), QString(), QStringLiteral("[退]牛肉麵 <小辣>  -1|[退];"));
    EXPECT_EQ(vsp.CurrentY(), 230);
    // The first character now separates cells and the second rows, for header and body alike. The
    // format string keeps its own | and ; whatever is set here.
    vsp.setTableSep(QStringLiteral("#;"));
    vsp.setTableBorder(0);
    vsp.AddTable(QStringLiteral("150|3500;"), QStringLiteral("#品名"), QStringLiteral("#/加蛋\r\n/去蔥;a#b"));
    // The first table's row, the header, a row of 460 because one of its cells holds two lines,
    // and a last row of 230 make 1150.
    EXPECT_EQ(vsp.CurrentY(), 230 + 230 + 460 + 230);
    vsp.EndDoc();

    const QStringList expected = {
        QStringLiteral("p1 row (0,0 h230) \"Arial\" 10 c0 border 3 \"<2750|^900;\" [\"[退]牛肉麵 <小辣>  -1\", \"[退]\"]"),
        QStringLiteral("p1 row (0,230 h230) \"Arial\" 10 c0 border 0 header \"150|3500;\" [\"\", \"品名\"]"),
        QStringLiteral("p1 row (0,460 h460) \"Arial\" 10 c0 border 0 \"150|3500;\" [\"\", \"/加蛋\\r\\n/去蔥\"]"),
        QStringLiteral("p1 row (0,920 h230) \"Arial\" 10 c0 border 0 \"150|3500;\" [\"a\", \"b\"]"),
    };
    EXPECT_EQ(lines(vsp), joined(expected));
    const QList<PrintOperation>& ops = vsp.record().operations;
    // The header counts as the table's first row, so the first body row is not marked as such; a
    // table of a single row is first and last at once.
    EXPECT_TRUE(ops[0].firstRow && ops[0].lastRow);
    EXPECT_TRUE(ops[1].firstRow && !ops[1].lastRow);
    EXPECT_TRUE(!ops[3].firstRow && ops[3].lastRow);
}

TEST_F(PrintDocumentTest, OverlaysDrawOnFinishedPagesAndTheEndEventComesFirst)
{
    PrintDocument vsp;
    QStringList frames;
    // The handler runs inside EndDoc, when the page count is final but the pages can still be
    // drawn on. That is what lets a footer say "1/2" on page 1.
    QObject::connect(&vsp, &PrintDocument::endDocument, [&] {
        for (int page = 1; page <= vsp.PageCount(); ++page) {
            vsp.StartOverlay(page);
            // Lands at 16838 - 1440 + 150 = 15548, inside the bottom margin. An overlay may draw
            // there without starting a new page.
            vsp.setCurrentY(vsp.PageHeight() - vsp.MarginBottom() + 150);
            vsp.setTextAlign(PrintDocument::taRightBaseline);
            vsp.Paragraph(QStringLiteral("頁次:%1/%2").arg(page).arg(vsp.PageCount()));
            vsp.EndOverlay();
            frames.append(QString::number(page));
        }
    });
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("one"));
    vsp.NewPage();
    vsp.Paragraph(QStringLiteral("two"));
    vsp.EndDoc();
    EXPECT_EQ(frames, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const QStringList all = platform::RecordingBackend::render(vsp.record());
    EXPECT_EQ(all.last(), QStringLiteral("p2 text (1440,15548 w9026) \"Arial\" 10 c0 a8 end \"頁次:2/2\""));
    EXPECT_TRUE(all.contains(QStringLiteral("newpage 2")));
    // The document has two pages, and an overlay can only go on a page that exists.
    EXPECT_THROW(vsp.StartOverlay(3), platform::AppError);
    EXPECT_THROW(vsp.Paragraph(QStringLiteral("late")), platform::AppError) << "no document is open";
}

TEST_F(PrintDocumentTest, AJobStartedInsideAnotherIsKeptApart)
{
    PrintDocument vsp;
    // Without preview EndDoc sends the job to the printer itself, so the order in the file shows
    // which job ended first.
    vsp.setPreview(false);
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.setDocName(QStringLiteral("slip"));
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("slip line 1"));
    const double outerY = vsp.CurrentY();

    // A timer fires inside a print step and prints a second slip.
    vsp.setFontName(QStringLiteral("8 cpi"));
    vsp.setDocName(QStringLiteral("kds"));
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("kds line"));
    vsp.EndDoc();

    EXPECT_EQ(vsp.FontName(), QStringLiteral("8 cpi")) << "the interrupted job's state comes back whole";
    EXPECT_EQ(vsp.CurrentY(), outerY);
    EXPECT_TRUE(vsp.IsDocOpen());
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.Paragraph(QStringLiteral("slip line 2"));
    vsp.EndDoc();

    // The inner job ends first and so is printed first, header and one line; the outer follows
    // with its header and both lines. Its header still says "slip" although the name was changed
    // meanwhile: a job keeps the name it had at StartDoc.
    const QStringList printedLines = printed().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(printedLines.size(), 5);
    EXPECT_TRUE(printedLines[0].startsWith(QStringLiteral("doc \"kds\"")));
    EXPECT_TRUE(printedLines[1].endsWith(QStringLiteral("\"kds line\"")));
    EXPECT_TRUE(printedLines[2].startsWith(QStringLiteral("doc \"slip\"")));
    EXPECT_TRUE(printedLines[3].endsWith(QStringLiteral("\"slip line 1\"")));
    EXPECT_TRUE(printedLines[4].endsWith(QStringLiteral("\"slip line 2\"")));
}

// A job dropped with KillDoc reaches no printer; one dropped inside another
// gives the outer job back as it was.
TEST_F(PrintDocumentTest, AKilledJobIsNeverSent)
{
    PrintDocument vsp;
    vsp.setPreview(false);
    vsp.setDocName(QStringLiteral("slip"));
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("slip line"));
    vsp.setDocName(QStringLiteral("label"));
    vsp.StartDoc();
    vsp.Text(QStringLiteral("half a label"));
    vsp.KillDoc();
    EXPECT_TRUE(vsp.IsDocOpen()) << "the outer job goes on";
    vsp.EndDoc();
    // Rules out the dropped text and also the name "label" in the outer job's header.
    EXPECT_FALSE(printed().contains(QStringLiteral("label")));
    EXPECT_TRUE(printed().contains(QStringLiteral("\"slip line\"")));

    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("dropped"));
    vsp.KillDoc();
    EXPECT_FALSE(vsp.IsDocOpen());
    vsp.KillDoc();  // nothing open: nothing happens
    EXPECT_FALSE(printed().contains(QStringLiteral("dropped")));
}

TEST_F(PrintDocumentTest, PrintingGoesToTheCurrentPrinterAndFailsLoudly)
{
    PrintDocument vsp;
    EXPECT_FALSE(vsp.PrintDoc()) << "no document";
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("A"));
    vsp.NewPage();
    vsp.Paragraph(QStringLiteral("B"));
    vsp.EndDoc();
    EXPECT_TRUE(printed().isEmpty()) << "a previewed document waits";

    // The last two arguments are the first and last page to print, counted from 1.
    EXPECT_TRUE(vsp.PrintDoc(false, 2, 2));
    EXPECT_FALSE(printed().contains(QStringLiteral("\"A\"")));
    EXPECT_TRUE(printed().contains(QStringLiteral("\"B\"")));

    // Setting an unknown device is accepted; the error comes only when something is printed to it.
    vsp.setDevice(QStringLiteral("NoSuchPrinter"));
    EXPECT_THROW(vsp.PrintDoc(), platform::AppError);
    vsp.setDevice(QStringLiteral("p1"));
    EXPECT_THROW(vsp.PrintDoc(), platform::AppError) << "printer names compare exactly";
}

TEST_F(PrintDocumentTest, ThePrinterDialogChoosesThePrinterOrCancels)
{
    PrintDocument vsp;
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("A"));
    vsp.EndDoc();
    // The handler is called in place of a person at the dialog and clicks a button by its object
    // name.
    platform::setModalHandler([](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    EXPECT_FALSE(vsp.PrintDoc(true));
    EXPECT_TRUE(printed().isEmpty());

    // Starts from the other printer, so that the switch to "Record" can only come from the choice
    // in the dialog.
    vsp.setDevice(QStringLiteral("P1"));
    platform::setModalHandler([](QWidget* dialog) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("cboPrinter"));
        printers->setCurrentIndex(printers->findText(QStringLiteral("Record")));
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    EXPECT_TRUE(vsp.PrintDoc(true));
    EXPECT_EQ(vsp.Device(), QStringLiteral("Record"));
    EXPECT_TRUE(printed().contains(QStringLiteral("\"A\"")));
}

TEST_F(PrintDocumentTest, FramesTextBoxesAndTextFiles)
{
    PrintDocument vsp;
    vsp.setMarginLeft(0);
    vsp.setMarginTop(0);
    vsp.StartDoc();
    vsp.setFontSize(30);
    vsp.setTextColor(255);
    vsp.DrawRectangle(2800, 10, 3600, 1500);
    // The box is placed by its own coordinates, even above the top edge, and takes no notice of
    // the margins.
    vsp.TextBox(QStringLiteral("吹"), 2900, -120, 500, 1000, true);
    EXPECT_EQ(vsp.CurrentY(), 0) << "a text box leaves the print position";
    vsp.EndDoc();
    EXPECT_EQ(lines(vsp), "p1 box (2800,10)-(3600,1500)\n"
                          "p1 text (2900,-120 w500) \"Arial\" 30 c255 a0 end \"吹\"");
    EXPECT_THROW(vsp.PassThrough("x"), platform::AppError) << "raw bytes only inside an open job";

    QFile file(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::Cp950::encode(QStringLiteral("日報\r\n合計")));
    file.close();
    // Colour and size carry over from the job above, so both are set back before the file is
    // printed.
    vsp.setTextColor(0);
    vsp.setFontSize(10);
    vsp.PrintFile(file.fileName());
    // The file is decoded from Cp950 and laid out like text output: its last line has no line end,
    // so that piece stays open and lacks "end".
    EXPECT_EQ(lines(vsp), "p1 text (0,0 w10466) \"Arial\" 10 c0 a0 end \"日報\"\n"
                          "p1 text (0,230 w10466) \"Arial\" 10 c0 a0 \"合計\"");
}

TEST_F(PrintDocumentTest, DeviceListAndPaperComeFromThePrinters)
{
    PrintDocument vsp;
    EXPECT_EQ(vsp.NDevices(), 2);
    // Devices are counted from 0, so with two printers 1 is the last valid index.
    EXPECT_EQ(vsp.Devices(1), QStringLiteral("P1"));
    EXPECT_THROW(vsp.Devices(2), platform::AppError);
    platform::Printers::configure(QStringLiteral("Receipt"), dir.filePath(QStringLiteral("lp0")), QStringLiteral("escpos"));
    vsp.setDevice(QStringLiteral("Receipt"));
    EXPECT_EQ(vsp.PageWidth(), 4535) << "80 mm roll";
    // The orientation is set while the receipt printer is chosen and stays in force for the next
    // device, where A4 on its side is as wide as it was high.
    vsp.setOrientation(1);
    vsp.setDevice(QStringLiteral("Record"));
    EXPECT_EQ(vsp.PageWidth(), 16838) << "A4 landscape";
}

}  // namespace
