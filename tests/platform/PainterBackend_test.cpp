// The painter back end: PDF files with Chinese text, and the preview widget.
#include <PainterBackend.h>
#include <PrintDocument.h>
#include <PrintPreview.h>
#include <Printers.h>
#include <TestSupport.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::PrintDocument;

// Page objects of a PDF file ("/Type /Page", not "/Pages").
int pdfPageCount(const QByteArray& pdf)
{
    // The lookahead turns away "/Pages", the page tree node, and any longer name. Latin-1 maps
    // each byte to one character, so binary streams in the file pass through without decoding
    // errors.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

// Sets up one printer named PDF that writes to a file in a temporary folder. The documents name no
// device of their own, so PrintDoc() has to reach it through this set-up.
class PainterBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::Printers::configure(QStringLiteral("PDF"), pdfPath(), QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({QStringLiteral("PDF")}, QStringLiteral("PDF"));
    }
    // The printer set-up is reached through static calls and outlives the fixture object, so it is
    // cleared for the tests that follow.
    void TearDown() override { platform::Printers::clearTestPrinters(); }
    QString pdfPath() const { return dir.filePath(QStringLiteral("report.pdf")); }

    // The tests rely on this layout: exactly two pages, with the red line on the second.
    void layOutTwoPages(PrintDocument& vsp)
    {
        vsp.setFontName(QStringLiteral("標楷體"));
        vsp.setFontSize(14);
        vsp.StartDoc();
        vsp.Paragraph(QStringLiteral("營業日報表"));
        vsp.setFontName(QStringLiteral("細明體"));
        vsp.setFontSize(10);
        vsp.setTableBorder(7);
        // Bars part the columns and a semicolon ends each row, so this is a three-column table
        // with a heading and two rows.
        vsp.AddTable(QStringLiteral("<2800|^850|>1200;"), QStringLiteral("品名|數量|金額"),
                     QStringLiteral("牛肉麵|2|360;炒飯加蛋|1|120;"));
        vsp.NewPage();
        vsp.setFontName(QStringLiteral("8 cpi (RED)"));
        // Red sits in the low byte of the colour number, so 255 is pure red.
        vsp.setTextColor(255);
        vsp.Paragraph(QStringLiteral("[退]紅字"));
        vsp.EndDoc();
    }

    QTemporaryDir dir;
};

TEST_F(PainterBackendTest, APdfPrinterGetsEveryPageWithItsText)
{
    PrintDocument vsp;
    layOutTwoPages(vsp);
    ASSERT_TRUE(vsp.PrintDoc());
    QFile pdf(pdfPath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray contents = pdf.readAll();
    EXPECT_TRUE(contents.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(contents), 2);

    ASSERT_TRUE(vsp.PrintDoc(false, 2, 2));
    // Closing and opening again looks the path up afresh and reads from the start; the old handle
    // already stood at the end of the first job's file.
    pdf.close();
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPageCount(pdf.readAll()), 1) << "the file is replaced by the new job";
}

TEST_F(PainterBackendTest, PagesRenderInk)
{
    PrintDocument vsp;
    layOutTwoPages(vsp);
    // Pages count from 1 here, so 2 is the page with the red text.
    const QImage page = platform::PainterBackend::pageImage(vsp.record(), 2, 96);
    bool sawRed = false;
    for (int y = 0; y < page.height() && !sawRed; ++y)
        for (int x = 0; x < page.width() && !sawRed; ++x) {
            QColor c = page.pixelColor(x, y);
            // The margins allow for smoothed glyph edges; white paper fails on green and blue,
            // black text on red.
            sawRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(sawRed) << "text colour 255 draws red";
}

TEST_F(PainterBackendTest, ThePreviewFollowsTheDocument)
{
    PrintDocument vsp;
    // The preview is made before anything is laid out, so it must pick up later changes. Declared
    // after the document it points to, it is also destroyed first.
    platform::PrintPreview preview(&vsp);
    preview.resize(900, 700);
    layOutTwoPages(vsp);
    vsp.setZoom(60);
    preview.show();
    EXPECT_EQ(preview.pageIndicator(), QStringLiteral("1/2"));
    vsp.setPreviewPage(2);
    EXPECT_EQ(preview.pageIndicator(), QStringLiteral("2/2"));
    // Page 9 lies past the end, and the document stays on 2, its last page.
    vsp.setPreviewPage(9);
    EXPECT_EQ(vsp.PreviewPage(), 2);
    // With the navigation bar off, the indicator is empty, whatever page is shown.
    vsp.setNavBar(0);
    EXPECT_EQ(preview.pageIndicator(), QString());
    vsp.setPreviewPage(1);
    testsupport::saveScreenshot(&preview, QStringLiteral("PrintPreview"));
}

}  // namespace
