// The kitchen display's report preview windows: the text report preview
// frmVSP7 (its page overlay, paper types, text boxes and files) and the
// plain-paper preview frmVSPBlank (printer check, page reset, paging,
// printing, the optional page footer, hiding and unloading), on real widgets
// with a recording printer and a PDF printer.
#include <FormActions.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <PageSetupDialog.h>
#include <PrintDocument.h>
#include <PrintFaces.h>
#include <PrintPreview.h>
#include <AppError.h>
#include <Printers.h>
#include <Prompts.h>
#include <RecordingBackend.h>
#include <ReportPreviewSteps.h>
#include <TestSupport.h>
#include <basBase.h>
#include <frmVSP7.h>
#include <frmVSPBlank.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Drives the two preview windows as callers do: fill a document, let the window add its overlay or
// footer, then read the recorded operations back as lines. Both windows are single instances that
// instance() creates on demand, so the set-up unloads whatever an earlier test left and isLoaded()
// is asked before instance() wherever a window must not be created by accident. Printer "Record"
// writes those operations as text and "PDF" writes a real file.
class ReportPreviewTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Printers::configure(QStringLiteral("Record"), path(QStringLiteral("record.txt")),
                                      QStringLiteral("record"));
        platform::Printers::configure(QStringLiteral("PDF"), path(QStringLiteral("report.pdf")), QStringLiteral("pdf"));
        // The third argument makes Record the default printer, which is why documents that choose
        // no device still show "Record" in their first line.
        platform::Printers::setTestPrinters({QStringLiteral("Record"), QStringLiteral("PDF")}, QStringLiteral("Record"));
        // A global that the text preview prints at the top of its pages; it is cleared again after
        // the test.
        basBase::gCustName = QStringLiteral("好吃餐廳");
        // Every test starts from freshly loaded windows.
        if (frmVSP7::isLoaded())
            unload(frmVSP7::instance());
        if (frmVSPBlank::isLoaded())
            unload(frmVSPBlank::instance());
    }
    void TearDown() override
    {
        // Asking instance() alone would load a window just to hide it, so windows not loaded come
        // through as null and are skipped.
        for (QWidget* window : {static_cast<QWidget*>(frmVSP7::isLoaded() ? &frmVSP7::instance() : nullptr),
                                static_cast<QWidget*>(frmVSPBlank::isLoaded() ? &frmVSPBlank::instance() : nullptr)})
            if (window)
                window->hide();
        basBase::gCustName.clear();
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }

    static QStringList rendered(const platform::PrintDocument& vsp)
    {
        return platform::RecordingBackend::render(vsp.record());
    }
    // The lines of a record drawn on one page (its body and its overlay).
    static QStringList pageLines(const QStringList& record, int page)
    {
        // The blank after the number keeps page 1 from matching p10 or p12, and the anchor leaves
        // out the "doc" line.
        return record.filter(QRegularExpression(QStringLiteral("^p%1 ").arg(page)));
    }
    // One std::string lets a failed comparison show the lines in readable form.
    static std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

    // A text of the given number of lines, "第1行" ...
    static QString numberedLines(int count)
    {
        QStringList lines;
        for (int line = 1; line <= count; ++line)
            lines.append(QStringLiteral("第%1行").arg(line));
        return lines.join(QStringLiteral("\r\n"));
    }

    // The reference is dead once this returns; a test that goes on must ask instance() again,
    // which creates a new window.
    static void unload(QWidget& window)
    {
        window.close();
        // A deletion queued by the close waits for the event loop, which does not run here.
        // Sending it now makes isLoaded() false by the time the caller looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Does nothing unless SCREENSHOT_DIR is set, so an ordinary run leaves no copies behind.
    void copyToScreenshots(const QString& file, const QString& name) const
    {
        const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        // QFile::copy does not overwrite, so an older copy would otherwise stay in place.
        QFile::remove(QDir(shots).filePath(name));
        QFile::copy(path(file), QDir(shots).filePath(name));
    }
};

// ---------------------------------------------------------------------------
// The text report preview.
// ---------------------------------------------------------------------------

TEST_F(ReportPreviewTest, TheTextPreviewStampsEveryPageWithStoreTimeHeaderAndPageCount)
{
    QPlainTextEdit box;
    box.setPlainText(numberedLines(3));
    frmVSP7& form = frmVSP7::instance();
    form.fvHeader = QStringLiteral("營業日報");
    form.PrintTXT(&box);

    EXPECT_EQ(joined(rendered(*form.vsp)),
              joined({
                  QStringLiteral("doc \"\" device \"Record\" paper 11906x16838 orientation 0 margins 1440,1440,1440,1440"),
                  QStringLiteral("p1 text (1440,1440 w9026) \"標楷體\" 10 c0 a0 end \"第1行\""),
                  QStringLiteral("p1 text (1440,1670 w9026) \"標楷體\" 10 c0 a0 end \"第2行\""),
                  QStringLiteral("p1 text (1440,1900 w9026) \"標楷體\" 10 c0 a0 \"第3行\""),
                  // the store name centred at 400, the print time on its line at the right
                  QStringLiteral("p1 text (1440,400 w9026) \"標楷體\" 12 c0 a1 \"好吃餐廳\""),
                  QStringLiteral("p1 text (6433,400 w4033) \"標楷體\" 8 c0 a2 \"列印時間: 2024/03/05 14:05:09\""),
                  QStringLiteral("p1 text (1440,700 w9026) \"標楷體\" 15 bold c0 a7 \"營業日報\""),
                  // just below the bottom margin: 16838 - 1440 + 150
                  QStringLiteral("p1 text (1440,15548 w9026) \"標楷體\" 8 c0 a8 \"頁次:1/1\""),
              }));
    EXPECT_TRUE(form.isVisible()) << "shown without waiting";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("報表預覽畫面"));
    EXPECT_TRUE(form.vsp->Preview());
    testsupport::saveScreenshot(&form, QStringLiteral("frmVSP7_text"));
}

TEST_F(ReportPreviewTest, EveryPageOfALongReportKnowsTheFinalPageCount)
{
    QPlainTextEdit box;
    // Enough lines for page numbers of two digits.
    box.setPlainText(numberedLines(700));
    frmVSP7& form = frmVSP7::instance();
    form.fvHeader = QVariant();  // a caller that never set a header
    form.PrintTXT(&box, QStringLiteral("Landscape"));
    const int pages = form.vsp->PageCount();
    // A landscape page leaves 11906 - 2880 = 9026 for text; at 230 a line that is 39 lines, so
    // about 18 pages. The bound is kept lower, as the exact number is not the point.
    ASSERT_GE(pages, 12) << "700 lines on landscape pages";
    const QStringList record = rendered(*form.vsp);
    // Page 1 must already show the total, which is known only once the whole text is laid out, so
    // the overlay cannot be finished while the pages are being filled.
    for (int page = 1; page <= pages; ++page) {
        const QStringList lines = pageLines(record, page);
        // just below the bottom margin of a landscape page: 11906 - 1440 + 150
        EXPECT_EQ(joined(lines.filter(QStringLiteral("頁次:"))),
                  QStringLiteral("p%1 text (1440,10616 w13958) \"標楷體\" 8 c0 a8 \"頁次:%1/%2\"")
                      .arg(page)
                      .arg(pages)
                      .toStdString());
        // The missing header still draws its line, with empty text, rather than dropping it or
        // printing a placeholder.
        EXPECT_EQ(joined(lines.filter(QStringLiteral("(1440,700 "))),
                  QStringLiteral("p%1 text (1440,700 w13958) \"標楷體\" 15 bold c0 a7 \"\"").arg(page).toStdString())
            << "an empty header line";
    }
    form.vsp->setPreviewPage(pages);
    testsupport::saveScreenshot(&form, QStringLiteral("frmVSP7_landscape_last_page"));
}

TEST_F(ReportPreviewTest, OnlyTheExactPaperTypeLandscapeTurnsThePage)
{
    // The first row turns the page and the second must turn it back on the same windows, so
    // orientation has to be set for each report and not just when it is landscape. An empty text
    // and a missing value are separate cases.
    const struct {
        QVariant paperType;
        int orientation;
    } cases[] = {
        {QStringLiteral("Landscape"), 1}, {QStringLiteral("landscape"), 0}, {QStringLiteral("LANDSCAPE"), 0},
        {QString(""), 0},                 {QVariant(), 0},                  {QStringLiteral("Portrait"), 0},
    };
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("一行"));
    for (const auto& row : cases) {
        const std::string name = row.paperType.isValid() ? row.paperType.toString().toStdString() : "(missing)";
        frmVSP7::instance().PrintTXT(&box, row.paperType);
        EXPECT_EQ(frmVSP7::instance().vsp->Orientation(), row.orientation) << "frmVSP7 " << name;
        frmVSPBlank::instance().PrintTXT(&box, row.paperType);
        EXPECT_EQ(frmVSPBlank::instance().vsp->Orientation(), row.orientation) << "frmVSPBlank " << name;
    }
}

TEST_F(ReportPreviewTest, ATextFileIsReadAsCp950AndAMissingFileLeavesTheWindowHidden)
{
    // Written as CP950 bytes, so the Chinese text comes out right only if the reader decodes it
    // with that code page.
    writeBytes(QStringLiteral("日報.txt"), platform::Cp950::encode(QStringLiteral("牛肉麵 2份\r\n炒飯 1份\r\n")));
    frmVSP7& form = frmVSP7::instance();
    form.fvHeader = QStringLiteral("出菜統計");
    form.PrintFile(path(QStringLiteral("日報.txt")));
    const QStringList page1 = pageLines(rendered(*form.vsp), 1);
    EXPECT_TRUE(page1.contains(QStringLiteral("p1 text (1440,1440 w9026) \"標楷體\" 10 c0 a0 end \"牛肉麵 2份\"")))
        << joined(page1);
    EXPECT_TRUE(page1.contains(QStringLiteral("p1 text (1440,15548 w9026) \"標楷體\" 8 c0 a8 \"頁次:1/1\"")));
    EXPECT_TRUE(form.isVisible());

    // The overlay left right alignment behind; the next report still starts
    // at the left.
    form.PrintFile(path(QStringLiteral("日報.txt")));
    // The page's lines start with the body, so the first two are the report's own; "a0" in both is
    // the left alignment.
    EXPECT_EQ(joined(pageLines(rendered(*form.vsp), 1).mid(0, 2)),
              joined({QStringLiteral("p1 text (1440,1440 w9026) \"標楷體\" 10 c0 a0 end \"牛肉麵 2份\""),
                      QStringLiteral("p1 text (1440,1670 w9026) \"標楷體\" 10 c0 a0 end \"炒飯 1份\"")}));

    // The window is visible from the reports above; a fresh one is needed to see that the failed
    // print does not show it. From here on "form" must not be used.
    unload(form);
    ASSERT_FALSE(frmVSP7::isLoaded()) << "the close box unloads the window";
    frmVSP7::instance().PrintFile(path(QStringLiteral("missing.txt")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (PrintFile)"))) << shownMessages[0].toStdString();
    EXPECT_FALSE(frmVSP7::instance().isVisible());
    // The old window held 出菜統計, so an unset header proves this is another instance.
    EXPECT_EQ(frmVSP7::instance().fvHeader, QVariant()) << "a fresh window after unloading";
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("missing.txt")));
}

TEST_F(ReportPreviewTest, AnEmptyTextBoxStillMakesADocumentWithItsOverlay)
{
    // Runs before a good report, so the window has not been shown yet and must stay hidden.
    frmVSP7::instance().PrintTXT(nullptr);
    ASSERT_EQ(shownMessages.size(), 1) << "no text box at all is an error, not a crash";
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (PrintTXT)")));
    EXPECT_FALSE(frmVSP7::instance().isVisible());
    // Emptied so that the check at the end covers just the second print.
    shownMessages.clear();

    QPlainTextEdit box;
    frmVSP7::instance().PrintTXT(&box);
    const QStringList record = rendered(*frmVSP7::instance().vsp);
    EXPECT_EQ(frmVSP7::instance().vsp->PageCount(), 1);
    // Exactly one footer line: an empty report has one page, and its overlay is drawn once.
    EXPECT_EQ(record.filter(QStringLiteral("頁次:1/1")).size(), 1) << joined(record);
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The load steps of both windows: a failing step asks, with Yes and No, and
// only a Yes goes on to the next step.
TEST_F(ReportPreviewTest, AFailingLoadStepAsksAndGoesOnOnlyAfterYes)
{
    // The second step throws in both cases. After Yes the list holds the first and third steps;
    // after No it stops at the first.
    const struct {
        int answer;
        QStringList ran;
    } cases[] = {
        {platform::vbYes, {QStringLiteral("caption"), QStringLiteral("page 1")}},
        {platform::vbNo, {QStringLiteral("caption")}},
    };
    for (const auto& row : cases) {
        QStringList ran;
        QStringList prompts;
        int style = -1;
        // The handler writes to locals of this turn of the loop, so each turn installs its own.
        platform::setMessageHandler([&](const platform::MessageRequest& request) {
            prompts.append(request.prompt);
            style = request.style;
            return row.answer;
        });
        // Steps run in the order given, and the name passed in is what the message box and the log
        // report as the failing routine.
        ReportPreviewSteps::runAsking(QStringLiteral("Form_Load"), {
            [&] { ran.append(QStringLiteral("caption")); },
            [] { throw platform::AppError(5, QStringLiteral("Invalid procedure call")); },
            [&] { ran.append(QStringLiteral("page 1")); },
        });
        EXPECT_EQ(ran, row.ran) << "answer " << row.answer;
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts[0].contains(QStringLiteral("處理程序: (Form_Load)")));
        // The low four bits of a message box style hold the button set, the higher ones the icon
        // and default button. A question icon with Yes and No is 32 + 4 = 36, and 36 & 0xF is 4.
        EXPECT_EQ(style & 0xF, int(platform::vbYesNo)) << "the box offers Yes and No";
    }
    // Both failures are logged, whichever answer was given.
    EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")).count(QStringLiteral("Invalid procedure call")), 2);
}

// ---------------------------------------------------------------------------
// The plain-paper preview.
// ---------------------------------------------------------------------------

class PlainPaperPreviewTest : public ReportPreviewTest {
protected:
    // Asks for the instance on each call, so it stays valid after an unload but also loads the
    // window when none is there.
    static frmVSPBlank& form() { return frmVSPBlank::instance(); }
    static platform::PrintDocument& vsp() { return *form().vsp; }

    // A caller's list report of the given pages, each with a one-row table.
    static void printListReport(int pages)
    {
        // Sets the separators that the rows below rely on and empties the list. It leaves
        // FOOTER_PAGENO alone, so a test sets the flag before calling this.
        form().ResetPage(3);
        form().fvHeader = QStringLiteral("出菜明細");
        vsp().setDevice(QStringLiteral("Record"));
        vsp().StartDoc();
        // StartDoc already opens page 1, so a new page is asked for from the second one on;
        // otherwise the report would begin with a blank page.
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                vsp().NewPage();
            // The first arg() fills both places marked %1. Page 2 gives "第2頁|2|200;", three cells
            // and the end of the row.
            const QString row = QStringLiteral("第%1頁|%1|%2;").arg(page).arg(page * 100);
            vsp().AddTable(QStringLiteral("<2800|^850|>1200;"), QString(), row);
            // The same row goes into the window's list, which is kept apart from the printed
            // document.
            form().AddFGLine(row);
        }
        vsp().EndDoc();
    }
};

TEST_F(PlainPaperPreviewTest, ThePrinterCheckWantsTheExactNameAndLoadsTheWindowUnseen)
{
    // Only an exact match counts: a different case, a longer installed name and a trailing blank
    // in the question are all refused, and so is a question when nothing is installed.
    const struct {
        QStringList installed;
        QString asked;
        bool answer;
    } cases[] = {
        {{QStringLiteral("CPrinter")}, QStringLiteral("CPrinter"), true},
        {{QStringLiteral("PDF"), QStringLiteral("CPrinter")}, QStringLiteral("CPrinter"), true},
        {{QStringLiteral("CPrinter")}, QStringLiteral("cprinter"), false},
        {{QStringLiteral("CPrinter2")}, QStringLiteral("CPrinter"), false},
        {{QStringLiteral("CPrinter")}, QStringLiteral("CPrinter "), false},
        {{}, QStringLiteral("CPrinter"), false},
    };
    // Makes sure that it is the printer check below that loads the window.
    ASSERT_FALSE(frmVSPBlank::isLoaded());
    for (const auto& row : cases) {
        platform::Printers::setTestPrinters(row.installed);
        EXPECT_EQ(frmVSPBlank::instance().IsPrinterInstalled(row.asked), row.answer)
            << row.installed.join(u',').toStdString() << " / " << row.asked.toStdString();
    }
    EXPECT_TRUE(frmVSPBlank::isLoaded());
    EXPECT_FALSE(form().isVisible());
    // A caller may ask about a printer without changing where its document will go.
    EXPECT_EQ(vsp().Device(), QString()) << "the check selects no printer";
}

TEST_F(PlainPaperPreviewTest, ThePageResetPreparesTheListAndItsSaveButtons)
{
    EXPECT_EQ(form().windowTitle(), QStringLiteral("報表預覽畫面"));
    EXPECT_EQ(form().FOOTER_PAGENO, 0);
    // Without an argument the list gets 100 columns and the save buttons are hidden; with a column
    // count, as below, they are offered.
    form().ResetPage();
    // The window is not shown here, so isVisible() would be false for any button. isHidden() tells
    // whether the button itself was hidden.
    EXPECT_TRUE(form().cmdSaveDoc->isHidden());
    EXPECT_TRUE(form().cmdSaveXLS->isHidden());
    EXPECT_EQ(form().fgList->Cols(), 100);
    EXPECT_EQ(form().fgList->Rows(), 0);

    // Gives the next reset a row to clear.
    form().AddFGLine(QStringLiteral("a|b;"));
    form().ResetPage(5);
    EXPECT_FALSE(form().cmdSaveDoc->isHidden());
    EXPECT_FALSE(form().cmdSaveXLS->isHidden());
    EXPECT_EQ(form().fgList->Cols(), 5);
    EXPECT_EQ(form().fgList->Rows(), 0) << "the reset empties the list";
    // Document and list must split alike, "|" between cells and ";" after a row, because callers
    // hand the same text to both.
    EXPECT_EQ(vsp().TableSep(), QStringLiteral("|;"));
    EXPECT_EQ(form().fgList->ClipSeparators(), QStringLiteral("|;"));
    EXPECT_EQ(vsp().FontName(), QStringLiteral("細明體"));
    EXPECT_EQ(vsp().FontSize(), 10);
    EXPECT_EQ(vsp().MarginTop(), 1200);
    EXPECT_EQ(vsp().MarginBottom(), 1000);
    EXPECT_EQ(vsp().TextAlign(), platform::PrintDocument::taLeftBaseline);
}

TEST_F(PlainPaperPreviewTest, TheFooterComesOnlyOnRequestAndCountsEveryPage)
{
    // The report is set in this face, so the test stops here when it is missing instead of
    // comparing lines set in another.
    ASSERT_TRUE(testsupport::printFacesInstalled({"細明體"}));
    printListReport(7);
    EXPECT_TRUE(rendered(vsp()).filter(QStringLiteral("頁次:")).isEmpty()) << "no footer while the flag is off";

    form().FOOTER_PAGENO = -1;  // any value but 0
    printListReport(7);
    const QStringList record = rendered(vsp());
    for (int page = 1; page <= 7; ++page) {
        const QStringList lines = pageLines(record, page);
        // The first line of each page is its table row; the rest is the footer. It lies 150 below
        // the bottom margin that ResetPage sets, 16838 - 1000 + 150 = 15988, and the page count's
        // box ends at the right margin, 3760 + 6706 = 10466.
        EXPECT_EQ(joined(lines.mid(1)),
                  joined({
                      QStringLiteral("p%1 text (1440,15988 w9026) \"細明體\" 8 bold c0 a6 \"列印時間: 2024/03/05 14:05:09\"")
                          .arg(page),
                      QStringLiteral("p%1 text (3760,15988 w6706) \"細明體\" 8 bold c0 a8 \"頁次:%1/7\"").arg(page),
                  }));
    }
    // The store name is set in this test as well, so its absence is the window's doing.
    EXPECT_TRUE(record.filter(QStringLiteral("好吃餐廳")).isEmpty()) << "no store name on the plain-paper footer";
}

TEST_F(PlainPaperPreviewTest, PagingStaysWithinTheDocumentAndHidingKeepsIt)
{
    // With a single page, both buttons meet their limit at once.
    printListReport(1);
    form().cmdPrevious->click();
    form().cmdNext->click();
    EXPECT_EQ(vsp().PreviewPage(), 1) << "a one-page document stays on page 1";

    printListReport(3);
    form().show();
    form().cmdPrevious->click();
    EXPECT_EQ(vsp().PreviewPage(), 1);
    form().cmdNext->click();
    EXPECT_EQ(vsp().PreviewPage(), 2);
    EXPECT_EQ(form().vspPreview->pageIndicator(), QStringLiteral("2/3"));
    testsupport::saveScreenshot(&form(), QStringLiteral("frmVSPBlank_page2"));
    form().cmdLast->click();
    form().cmdNext->click();
    EXPECT_EQ(vsp().PreviewPage(), 3) << "nothing after the last page";
    // Leaves the preview on page 2, neither the first nor the last, so the check after hiding
    // cannot pass by a reset to either end.
    form().cmdFirst->click();
    form().cmdNext->click();

    form().cmdExit->click();
    EXPECT_FALSE(form().isVisible());
    ASSERT_TRUE(frmVSPBlank::isLoaded()) << "the exit button only hides";
    form().show();
    EXPECT_EQ(vsp().PreviewPage(), 2) << "shown again on the page last shown";
    EXPECT_EQ(vsp().PageCount(), 3);

    // A value other than the initial 0, to show that unloading really discards the window's state.
    form().FOOTER_PAGENO = 1;
    unload(form());
    EXPECT_FALSE(frmVSPBlank::isLoaded());
    // form() loads a new window here, with the flag at 0 and no pages.
    EXPECT_EQ(form().FOOTER_PAGENO, 0) << "loaded afresh after the close box";
    EXPECT_EQ(vsp().PageCount(), 0);
}

TEST_F(PlainPaperPreviewTest, PrintingGoesToThePrinterWholeOrThePageShown)
{
    form().FOOTER_PAGENO = 1;
    // Prepares the page without starting a document, so the set-up button has nothing to print.
    form().ResetPage();
    form().cmdSetupPrinter->click();
    EXPECT_TRUE(shownWindows.isEmpty()) << "no document, no printer dialog";

    printListReport(3);
    // Page 2 has a neighbour on each side, so one page too many in either direction would show up.
    vsp().setPreviewPage(2);
    form().cmdPrintPage->click();
    const QString pagePrinted = readText(QStringLiteral("record.txt"));
    EXPECT_TRUE(pagePrinted.contains(QStringLiteral("第2頁")));
    EXPECT_FALSE(pagePrinted.contains(QStringLiteral("第1頁")));
    EXPECT_FALSE(pagePrinted.contains(QStringLiteral("第3頁")));

    // The recording printer appends to its file, so the single page printed before would spoil the
    // comparison of the whole document.
    QFile::remove(path(QStringLiteral("record.txt")));
    form().cmdPrint->click();
    // The file ends its lines with CR LF; the empty part after the last one is skipped to match
    // the rendered lines.
    EXPECT_EQ(joined(readText(QStringLiteral("record.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)),
              joined(rendered(vsp())))
        << "the whole document as previewed, footers included";
    EXPECT_TRUE(form().cmdPrint->isEnabled());

    // Changing the printer keeps the finished document, which is then printed again without being
    // rebuilt.
    vsp().setDevice(QStringLiteral("PDF"));
    form().cmdPrint_Click();
    const QByteArray pdf = readBytes(QStringLiteral("report.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Counts page objects alone: the lookahead turns down "/Type /Pages", the node that holds the
    // page tree.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 maps each byte to one character, so the binary parts of the file do not disturb the
    // search.
    EXPECT_EQ(QString::fromLatin1(pdf).count(pageObject), 3);
    copyToScreenshots(QStringLiteral("report.pdf"), QStringLiteral("frmVSPBlank_report.pdf"));
}

// The page set-up opens with the document's paper, orientation and
// margins; a confirmed choice becomes the document's (the next document is
// laid out on it), a cancel changes nothing.
TEST_F(PlainPaperPreviewTest, ThePageSetUpDialogSetsPaperOrientationAndMargins)
{
    form().ResetPage();
    vsp().setDevice(QStringLiteral("PDF"));
    // Differs from the 1440 seen in a new document, so the dialog must have read it from this one.
    vsp().setMarginLeft(720);
    platform::PageSetupDialog::Page opened;
    // Queues the reply to one dialog and has to be called before the click that opens it, since
    // the dialog holds up the caller until it is answered.
    auto answer = [&](bool confirm) {
        windowActions.push_back([&opened, confirm](QWidget* shown) {
            auto* dialog = qobject_cast<platform::PageSetupDialog*>(shown);
            ASSERT_NE(dialog, nullptr) << shown->metaObject()->className();
            // Copied before any field is touched, so it shows what the dialog opened with.
            opened = dialog->page();
            // What a person sets in the dialog's fields: A5 on its side,
            // margins of 12.7, 6.35, 12.7 and 19.05 mm.
            auto* paper = testsupport::control<QComboBox>(dialog, QStringLiteral("cboPaper"));
            paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
            // Setting the index in code does not emit activated(), which Qt sends just for a
            // person's choice, so it is emitted by hand.
            emit paper->activated(paper->currentIndex());
            testsupport::control<QComboBox>(dialog, QStringLiteral("cboOrientation"))->setCurrentIndex(1);
            // A twip is 1/1440 inch: 12.7 mm is half an inch or 720, 6.35 mm is 360 and 19.05 mm
            // is 1080, the values checked further down.
            const std::pair<const char*, double> margins[] = {
                {"txtMarginLeft", 12.7}, {"txtMarginTop", 6.35}, {"txtMarginRight", 12.7}, {"txtMarginBottom", 19.05}};
            for (const auto& [name, millimetres] : margins)
                testsupport::control<QDoubleSpinBox>(dialog, QString::fromLatin1(name))->setValue(millimetres);
            testsupport::press(dialog, confirm ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"));
        });
    };

    // The same entries are made as for the confirmed run, so what differs is the button alone.
    answer(false);
    form().cmdSetupPage_Click();
    ASSERT_EQ(shownWindows.size(), 1);
    EXPECT_FALSE(opened.landscape);
    EXPECT_EQ(opened.paperMm, QSizeF(210, 297)) << "the PDF printer's paper";
    EXPECT_EQ(opened.marginsTwips.left(), 720);
    EXPECT_EQ(vsp().Orientation(), 0) << "a cancel changes nothing";
    EXPECT_EQ(vsp().PageWidth(), 11906);

    answer(true);
    form().cmdSetupPage_Click();
    EXPECT_EQ(vsp().Orientation(), 1);
    EXPECT_EQ(vsp().PageWidth(), 11906) << "A5 on its side: 210 mm wide";
    // The width cannot show the change, as A5 on its side is as wide as upright A4. The height
    // does: 148 mm is 8391 twips.
    EXPECT_EQ(vsp().PageHeight(), 8391);
    EXPECT_EQ(vsp().MarginLeft(), 720);
    EXPECT_EQ(vsp().MarginTop(), 360);
    EXPECT_EQ(vsp().MarginBottom(), 1080);
    // A new document is needed, because the changed page applies to the next layout.
    vsp().StartDoc();
    vsp().Paragraph(QStringLiteral("出菜明細"));
    vsp().EndDoc();
    EXPECT_TRUE(rendered(vsp()).constFirst().contains(QStringLiteral("paper 11906x8391 orientation 1 margins 720,360,720,1080")))
        << joined(rendered(vsp()));
    EXPECT_TRUE(shownMessages.isEmpty());

    // The orientation stays while the paper size is taken from the new printer, so the long side
    // of A4, 16838, becomes the width.
    vsp().setDevice(QStringLiteral("Record"));
    EXPECT_EQ(vsp().PageWidth(), 16838) << "another printer brings its own paper (A4 on its side)";
}

TEST_F(PlainPaperPreviewTest, AFailedPrintAsksWithYesAndNoAndLeavesTheButtonUsable)
{
    printListReport(2);
    // Chosen after the report is finished and not among the installed printers, so just the
    // printing fails.
    vsp().setDevice(QStringLiteral("Gone"));
    int style = -1;
    // Takes the place of the usual handler, so it has to add the prompt to shownMessages itself
    // for the checks below.
    platform::setMessageHandler([&](const platform::MessageRequest& request) {
        style = request.style;
        shownMessages.append(request.prompt);
        return int(platform::vbNo);
    });
    form().cmdPrint->click();
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("cmdPrint_Click")));
    EXPECT_EQ(style & 0xF, int(platform::vbYesNo)) << "the box offers Yes and No";
    // The report can be sent again once a printer is back, without reloading the window.
    EXPECT_TRUE(form().cmdPrint->isEnabled());
}

}  // namespace
