// The ESC/POS back end: what a receipt printer on a device path receives for
// a document, byte for byte.
#include <Cp950.h>
#include <EscPosBackend.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <TestSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::PrintDocument;

// Binds the printer P1 to a plain file, lp0 in a temporary folder, so that a finished document can
// be read back as the bytes a device would get. Preview is off and the margins are zero, which
// puts position 0 at the first character column. A test prints through vsp, calls EndDoc and then
// compares received().
class EscPosBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::setPortOutputFolder(dir.path());
        platform::Printers::configure(QStringLiteral("P1"), device(), QStringLiteral("escpos"));
        platform::Printers::setTestPrinters({QStringLiteral("P1")}, QStringLiteral("P1"));
        vsp.setDevice(QStringLiteral("P1"));
        vsp.setPreview(false);
        vsp.setMarginLeft(0);
        vsp.setMarginTop(0);
        vsp.setMarginRight(0);
    }
    void TearDown() override
    {
        // The printer list and the output folder are set outside the fixture and would outlast it,
        // so they are undone for the tests that follow.
        platform::Printers::clearTestPrinters();
        testsupport::setPortOutputFolder(QString());
    }

    QString device() const { return dir.filePath(QStringLiteral("lp0")); }
    QByteArray received() const
    {
        // A file that cannot be opened reads as no bytes, so a document that was not sent shows up
        // as a failed comparison.
        QFile file(device());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray big5(const char* text) { return platform::Cp950::encode(QString::fromUtf8(text)); }

    QTemporaryDir dir;
    PrintDocument vsp;
};

TEST_F(EscPosBackendTest, DeviceFontsBecomeRedInkAndTheBuzzer)
{
    vsp.StartDoc();
    vsp.setFontName(QStringLiteral("8 cpi"));
    vsp.Paragraph(QStringLiteral("點單 12:00"));
    vsp.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp.setTextColor(255);
    vsp.Paragraph(QStringLiteral("[退]牛肉麵"));
    vsp.setTextColor(0);
    vsp.setFontName(QStringLiteral("8 cpi"));
    vsp.Text(QStringLiteral(" \r\n"));
    vsp.setFontName(QStringLiteral("control"));
    vsp.Text(QStringLiteral("C"));
    vsp.EndDoc();

    // Ink commands appear only where the colour changes, none before the first black line. The C
    // in the control font comes out as the buzzer command, not as a letter, and the carriage
    // return is dropped. The length is given because the black-ink command ends in a zero byte,
    // which would otherwise end the literal; "\x1b" stands apart from "d" because d would be read
    // as another hex digit.
    const QByteArray expected = QByteArray("\x1b@", 2)                       // initialise
                                + big5("點單 12:00") + '\n'                   // black text
                                + QByteArray("\x1br\x01", 3)                 // red ink
                                + big5("[退]牛肉麵") + '\n'                    //
                                + QByteArray("\x1br\x00", 3) + " \n"         // black again
                                + QByteArray::fromHex("1B420302")            // buzzer
                                + QByteArray("\x1b" "d\x04\x1bi", 5);        // feed and cut
    EXPECT_EQ(received().toHex(' '), expected.toHex(' '));
}

TEST_F(EscPosBackendTest, TablesRulesAndAlignmentSitOnTheCharacterGrid)
{
    vsp.StartDoc();
    vsp.setFontName(QStringLiteral("Arial"));
    vsp.AddTable(QStringLiteral("<2750|^900;"), QString(), QStringLiteral("牛肉麵|2;炒飯加蛋|10;"));
    vsp.DrawLine(0, vsp.CurrentY(), 3680, vsp.CurrentY());
    // The grid here is 90 twips a column, so 3600 twips make 40 columns; the 3680-twip rule above
    // also rounds down to 40 dashes.
    vsp.setMarginRight(vsp.PageWidth() - 3600);  // a 40-column line
    vsp.setTextAlign(PrintDocument::taRightBaseline);
    vsp.Paragraph(QStringLiteral("<共2項>"));
    vsp.setTextAlign(PrintDocument::taLeftBaseline);
    vsp.setCurrentX(180);
    vsp.Text(QStringLiteral("ab"));
    vsp.setCurrentX(900);
    vsp.Paragraph(QStringLiteral("cd"));
    vsp.AddTable(QStringLiteral("150|1200;"), QString(), QStringLiteral("|/加蛋/去蔥/大辣/少冰;"));
    vsp.EndDoc();

    // In the first table 6 + 24 and 8 + 22 bytes both fill 30 columns, and four more spaces centre
    // the 2 and the 10 in ten columns. The right-aligned text is 7 wide, so 33 spaces bring it to
    // column 40. Positions 180 and 900 are columns 2 and 10, hence six spaces between ab and cd.
    // The last table indents by one column (150 twips) and wraps at 13 (1200 twips): 1 + 4 + 1 + 4
    // + 1 + 2 ends after 大.
    const QByteArray expected = QByteArray("\x1b@", 2) +
                                big5("牛肉麵") + QByteArray(24, ' ') + "    2\n" +
                                big5("炒飯加蛋") + QByteArray(22, ' ') + "    10\n" +
                                QByteArray(40, '-') + '\n' +
                                QByteArray(33, ' ') + big5("<共2項>") + '\n' +
                                "  ab      cd\n" +
                                " " + big5("/加蛋/去蔥/大") + '\n' +
                                " " + big5("辣/少冰") + '\n' +
                                QByteArray("\x1b" "d\x04\x1bi", 5);
    EXPECT_EQ(platform::Cp950::decode(received()).toStdString(), platform::Cp950::decode(expected).toStdString());
}

TEST_F(EscPosBackendTest, RawRecordsGoOutUnchangedWithNothingAdded)
{
    // A document of raw records alone gets no initialise, line end or cut from the back end, so
    // the records here bring their own.
    vsp.StartDoc();
    vsp.PassThrough(QByteArray("\x1b@", 2));
    vsp.PassThrough(QByteArray("\x1b!\x30", 3));
    vsp.PassThrough(big5("桌次: [A1-0001]") + '\n');
    vsp.PassThrough(QByteArray("\x1bi", 2));
    vsp.EndDoc();
    EXPECT_EQ(received(), QByteArray("\x1b@\x1b!\x30", 5) + big5("桌次: [A1-0001]") + "\n\x1bi");
}

TEST(EscPosRender, PageRangesAndCustomGrid)
{
    platform::PrintRecord record;
    record.pageCount = 2;
    platform::PrintOperation first;
    first.text = QStringLiteral("one");
    first.endsLine = true;
    platform::PrintOperation second = first;
    second.page = 2;
    second.x = 200;
    second.text = QStringLiteral("two");
    record.operations = {first, second};
    platform::EscPosBackend::Options options;
    options.charTwips = 100;
    // The range 2 to 2 leaves out "one". With 100 twips a column, x 200 becomes two spaces. The 13
    // bytes are 2 to initialise, 6 for the line and 5 to feed and cut.
    EXPECT_EQ(platform::EscPosBackend::render(record, options, 2, 2), QByteArray("\x1b@  two\n\x1b" "d\x04\x1bi", 13));
}

}  // namespace
