// The report preview window: the page frames of a report, printing it to a
// recording printer and to a PDF file, paging, the printer dialog, text
// printing and the default-printer warning.
#include <FormActions.h>
#include <ElasticPanel.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <Printers.h>
#include <Prompts.h>
#include <RecordingBackend.h>
#include <TestSupport.h>
#include <basBase.h>
#include <frmPrint.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Sets up three test printers and a report window pointed at the recording one, so a printed page
// can be compared as lines of text.
class frmPrintTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Record writes the pages as text to record.txt and PDF writes report.pdf, both in the
        // test's folder. P3 is listed below as a printer but gets no output file here.
        platform::Printers::configure(QStringLiteral("Record"), path(QStringLiteral("record.txt")),
                                      QStringLiteral("record"));
        platform::Printers::configure(QStringLiteral("PDF"), path(QStringLiteral("report.pdf")), QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({QStringLiteral("Record"), QStringLiteral("PDF"), QStringLiteral("P3")},
                                            QStringLiteral("Record"));
        // The page frames quote this global twice, at the top and near the bottom, so it has to be
        // set before a report is made; TearDown clears it again.
        basBase::gCustName = QStringLiteral("好吃餐廳");
        form().vsp->setDevice(QStringLiteral("Record"));
    }
    void TearDown() override
    {
        // PrintTXT shows the window without waiting, so a test can end with the window still up.
        form().hide();
        basBase::gCustName.clear();
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }

    static frmPrint& form() { return frmPrint::instance(); }
    platform::PrintDocument& vsp() { return *form().vsp; }

    // A report module's calls: a three-page report with a table.
    void printThreePageReport()
    {
        // ResetPage comes first because it sets the cell separator to the "#" used in the table
        // below. Header and program id must be in place by EndDoc, since the frames that quote
        // them are recorded after the body of the last page.
        form().ResetPage(3);
        form().fvHeader = QStringLiteral("營業月報表");
        form().fvProgID = QStringLiteral("RPT010");
        vsp().StartDoc();
        vsp().Paragraph(QStringLiteral("第一頁"));
        // The first text gives the columns: a sign for the alignment (left, centred, right) and a
        // width, parted by bars. Heading and data use "#" between cells and ";" after a row, so
        // the data here makes two rows of three cells.
        vsp().AddTable(QStringLiteral("<2800|^850|>1200;"), QStringLiteral("品名#數量#金額"),
                       QStringLiteral("牛肉麵#2#360;炒飯加蛋#1#120;"));
        vsp().NewPage();
        vsp().Paragraph(QStringLiteral("第二頁"));
        vsp().NewPage();
        vsp().Paragraph(QStringLiteral("第三頁"));
        vsp().EndDoc();
    }

    // Gives the seven lines a page's frame adds to the record. The text width 9026 is the paper's
    // 11906 less two margins of 1440, and the three bottom lines stand 220.8 apart (15988,
    // 16208.8, 16429.6). Tests pick lines by index, so their order matters.
    static QStringList frameOf(int page, int pages)
    {
        const QString p = QStringLiteral("p%1 ").arg(page);
        return {
            p + QStringLiteral("text (1440,400 w9026) \"標楷體\" 12 c0 a1 end \"好吃餐廳\""),
            p + QStringLiteral("text (1440,700 w9026) \"標楷體\" 15 bold c0 a1 end \"營業月報表\""),
            p + QStringLiteral("text (1440,900 w9026) \"標楷體\" 8 bold c0 a2 end \"列印時間: 2024/03/05 14:05:09\""),
            p + QStringLiteral("text (1440,15988 w9026) \"標楷體\" 8 bold c0 a6 end \"程式編號:RPT010\""),
            p + QStringLiteral("text (1440,16208.8 w9026) \"標楷體\" 8 bold c0 a7 end \"好吃餐廳\""),
            p + QStringLiteral("text (1440,16429.6 w9026) \"標楷體\" 8 bold c0 a8 end \"頁次:%1/%2\"").arg(page).arg(pages),
            p + QStringLiteral("picture (800,500)-(1400,1100) 40x40"),
        };
    }

    // One text with line breaks instead of a list lets GoogleTest show a mismatch as a
    // line-by-line difference.
    static std::string joined(const QStringList& lines) { return lines.join(u'\n').toStdString(); }
    QString printedRecord() const { return readText(QStringLiteral("record.txt")); }
};

TEST_F(frmPrintTest, AReportGetsItsPageFramesExactly)
{
    printThreePageReport();
    // The table follows the first paragraph in steps of 276: the text starts at 1200, the heading
    // row at 1476 and the data rows at 1752 and 2028.
    QStringList expected = {
        QStringLiteral("doc \"\" device \"Record\" paper 11906x16838 orientation 0 margins 1440,1200,1440,1000"),
        QStringLiteral("p1 text (1440,1200 w9026) \"標楷體\" 10 c0 a6 end \"第一頁\""),
        QStringLiteral("p1 row (1440,1476 h276) \"標楷體\" 10 c0 border 7 header \"<2800|^850|>1200;\" [\"品名\", \"數量\", \"金額\"]"),
        QStringLiteral("p1 row (1440,1752 h276) \"標楷體\" 10 c0 border 7 \"<2800|^850|>1200;\" [\"牛肉麵\", \"2\", \"360\"]"),
        QStringLiteral("p1 row (1440,2028 h276) \"標楷體\" 10 c0 border 7 \"<2800|^850|>1200;\" [\"炒飯加蛋\", \"1\", \"120\"]"),
        QStringLiteral("newpage 2"),
        QStringLiteral("p2 text (1440,1200 w9026) \"標楷體\" 10 c0 a6 end \"第二頁\""),
        QStringLiteral("newpage 3"),
        QStringLiteral("p3 text (1440,1200 w9026) \"標楷體\" 10 c0 a6 end \"第三頁\""),
    };
    // The frames come after the body of the last page and not page by page, because "頁次:1/3" needs
    // the page total, which is known only at the end.
    for (int page = 1; page <= 3; ++page)
        expected += frameOf(page, 3);
    EXPECT_EQ(joined(platform::RecordingBackend::render(vsp().record())), joined(expected));

    form().cmdPrint->click();
    // The file's last line break would give an empty last piece, which SkipEmptyParts drops so
    // that the line counts agree.
    EXPECT_EQ(joined(printedRecord().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)), joined(expected))
        << "the recording printer gets the same record";
    EXPECT_TRUE(form().cmdPrint->isEnabled());
}

TEST_F(frmPrintTest, TheReportPrintsToAPdfFileWithAllItsPages)
{
    printThreePageReport();
    vsp().setDevice(QStringLiteral("PDF"));
    form().cmdPrint_Click();
    const QByteArray pdf = readBytes(QStringLiteral("report.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // Counts page objects but not the page tree: "/Type /Page" matches, while "/Type /Pages" is
    // turned down by the lookahead.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset the
    // search.
    EXPECT_EQ(QString::fromLatin1(pdf).count(page), 3);
    // A copy is kept only when the variable is set. The old copy is removed first because
    // QFile::copy does not overwrite an existing file.
    const QString shots = qEnvironmentVariable("SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QFile::remove(QDir(shots).filePath(QStringLiteral("frmPrint_report.pdf")));
        QFile::copy(path(QStringLiteral("report.pdf")), QDir(shots).filePath(QStringLiteral("frmPrint_report.pdf")));
    }
}

TEST_F(frmPrintTest, PagingButtonsStayWithinTheDocument)
{
    printThreePageReport();
    // Queued before ShowModal because that call blocks until the window closes. The steps run
    // while it is up and must end with cmdExit, or the call would not return.
    windowActions.push_back([](QWidget* window) {
        auto* self = static_cast<frmPrint*>(window);
        self->cmdPrevious->click();
        EXPECT_EQ(self->vsp->PreviewPage(), 1) << "nothing before page 1";
        self->cmdNext->click();
        EXPECT_EQ(self->vsp->PreviewPage(), 2);
        testsupport::saveScreenshot(window, QStringLiteral("frmPrint_page2"));
        self->cmdLast->click();
        EXPECT_EQ(self->vsp->PreviewPage(), 3);
        EXPECT_EQ(self->vspPreview->pageIndicator(), QStringLiteral("3/3"));
        self->cmdNext->click();
        EXPECT_EQ(self->vsp->PreviewPage(), 3) << "nothing after the last page";
        self->cmdFirst->click();
        EXPECT_EQ(self->vsp->PreviewPage(), 1);
        self->cmdExit->click();
    });
    platform::ShowModal(&form());
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("frmPrint")});
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(vsp().PageCount(), 3) << "leaving keeps the document";
}

TEST_F(frmPrintTest, PrintThisPagePrintsOnlyTheShownPage)
{
    printThreePageReport();
    // The page shown in the preview decides what cmdPrintPage prints. Page 2 has a neighbour on
    // either side, so a page too many in either direction would be noticed.
    vsp().setPreviewPage(2);
    form().cmdPrintPage->click();
    const QString printed = printedRecord();
    EXPECT_TRUE(printed.contains(QStringLiteral("\"第二頁\"")));
    EXPECT_FALSE(printed.contains(QStringLiteral("\"第一頁\"")));
    EXPECT_FALSE(printed.contains(QStringLiteral("\"第三頁\"")));
}

TEST_F(frmPrintTest, ChoosingAPrinterPrintsThereAndCancellingPrintsNothing)
{
    form().ResetPage();
    if (vsp().PageCount() == 0) {  // a window that never held a document (each test runs in a process of its own)
        form().cmdSetupPrinter->click();
        EXPECT_TRUE(shownWindows.isEmpty()) << "no document, no dialog";
    }
    printThreePageReport();
    // The first visit to the dialog is cancelled, and the record file must still be empty
    // afterwards.
    windowActions.push_back([](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    form().cmdSetupPrinter->click();
    EXPECT_EQ(shownWindows.size(), 1);
    EXPECT_TRUE(printedRecord().isEmpty());

    // The device now differs from the printer picked in the dialog. Output in the record and no
    // report.pdf therefore prove that the dialog's choice was used and not the device set before.
    vsp().setDevice(QStringLiteral("PDF"));
    windowActions.push_back([](QWidget* dialog) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("cboPrinter"));
        EXPECT_EQ(printers->count(), 3);
        printers->setCurrentIndex(printers->findText(QStringLiteral("Record")));
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    form().cmdSetupPrinter->click();
    EXPECT_TRUE(printedRecord().contains(QStringLiteral("頁次:3/3")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("report.pdf"))));
}

TEST_F(frmPrintTest, AFailedPrintAsksAndLeavesThePrintButtonUsable)
{
    printThreePageReport();
    // No printer of this name is set up, so printing fails and the error path runs.
    vsp().setDevice(QStringLiteral("Gone"));
    // The failure is put as a question, and the answer No has to be waiting before the click.
    messageAnswers.push_back(platform::vbNo);
    form().cmdPrint->click();
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("cmdPrint_Click")));
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("Gone")));
    // The button must be usable again on the error path too, or one failed print would block the
    // next attempt.
    EXPECT_TRUE(form().cmdPrint->isEnabled());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("cmdPrint_Click")));
}

TEST_F(frmPrintTest, SaveButtonsFollowTheColumnCount)
{
    form().ResetPage();
    EXPECT_TRUE(form().cmdSaveDoc->isHidden());
    EXPECT_TRUE(form().cmdSaveXLS->isHidden());
    form().ResetPage(5);
    EXPECT_FALSE(form().cmdSaveDoc->isHidden());
    EXPECT_FALSE(form().cmdSaveXLS->isHidden());
    // A report module relies on this separator after ResetPage; one that wants another has to set
    // it afterwards.
    EXPECT_EQ(vsp().TableSep(), QStringLiteral("#;"));
    EXPECT_EQ(vsp().NavBar(), 3);
    // The signal is emitted directly, so no mouse event or visible window is needed. The display
    // goes from 3 to 0 and back to 3.
    emit form().vsFrame->Click();
    EXPECT_EQ(vsp().NavBar(), 0) << "a click on the button bar toggles the navigation display";
    emit form().vsFrame->Click();
    EXPECT_EQ(vsp().NavBar(), 3);
}

TEST_F(frmPrintTest, PrintTxtPrintsTheTextBoxAndShowsTheWindow)
{
    QPlainTextEdit text;
    text.setPlainText(QStringLiteral("第一行\n第二行"));
    struct Case {
        QVariant paper;
        int orientation;
    };
    // The paper text is compared with its case: "Landscape" turns the page, while "landscape" and
    // a null value leave it upright.
    for (const Case& c : {Case{QStringLiteral("Landscape"), 1}, Case{QStringLiteral("landscape"), 0}, Case{QVariant(), 0}}) {
        form().PrintTXT(&text, c.paper);
        EXPECT_EQ(vsp().record().orientation, c.orientation) << c.paper.toString().toStdString();
        EXPECT_TRUE(form().isVisible()) << "shown without waiting";
        // Hidden again so that the visibility check of the next round cannot pass on the window
        // left from this one.
        form().hide();
    }
    // The record is that of the last case, so the page is upright. Its side margins are 1200,
    // which leaves 11906 - 2400 = 9506 for the text. Index 0 is the document line, so the text
    // starts at index 1.
    const QStringList lines = platform::RecordingBackend::render(vsp().record());
    EXPECT_EQ(lines[1], QStringLiteral("p1 text (1200,1200 w9506) \"標楷體\" 9 c0 a6 end \"第一行\""));
    EXPECT_EQ(lines[2], QStringLiteral("p1 text (1200,1448.4 w9506) \"標楷體\" 9 c0 a6 end \"第二行\""));
    // Index 5 of the frame is the page number line. It is the same as in a report apart from the
    // left edge and the width, which follow the margins.
    EXPECT_TRUE(lines.contains(frameOf(1, 1)[5].replace(QStringLiteral("1440,16429.6 w9026"), QStringLiteral("1200,16429.6 w9506"))));
}

TEST_F(frmPrintTest, TheDefaultPrinterWarningKnowsTheStoresPrinterNames)
{
    struct Case {
        const char* device;
        bool warns;
    };
    // Names are matched exactly: "p3" in lower case and "P3 " with a blank at the end give no
    // warning.
    for (const Case& c : {Case{"P3", true}, Case{"CPrinter", true}, Case{"PL7", true}, Case{"p3", false},
                          Case{"P3 ", false}, Case{"Office Laser", false}}) {
        // The check below compares the whole list, so a warning from the round before must be
        // gone.
        shownMessages.clear();
        // An answer is queued only where a box is expected; otherwise it would be left over for a
        // later window.
        if (c.warns)
            windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
        vsp().setDevice(QString::fromUtf8(c.device));
        form().CheckSysPrinter();
        if (c.warns)
            EXPECT_EQ(shownMessages, QStringList{QStringLiteral("系統預設印表機好像設錯了\r\n%1:不是A4印表機")
                                                     .arg(QString::fromUtf8(c.device))});
        else
            EXPECT_TRUE(shownMessages.isEmpty()) << c.device;
    }
}

}  // namespace
