// The older form's kitchen item slip, compared whole through the recording
// back end: an ordinary row with its remark, a return, an empty remark, a
// quantity text with more behind its number, and a printer that is not
// installed.
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <TestSupport.h>
#include <fmZANPrint.h>

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

class ItemSlipTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Printers::configure(QStringLiteral("Slip"), path(QStringLiteral("slip.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({QStringLiteral("Slip")});
        fmZANPrint::instance().Form_Load();
        fmZANPrint::instance().vsp->setFontName(QStringLiteral("Arial"));  // as an earlier slip leaves it
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(ItemSlipTest, EachRowKindPrintsAsItsSlip)
{
    const QString head = QStringLiteral(
        "doc \".出菜條號: 12:30:45\" device \"Slip\" paper 11906x16838 orientation 0 margins 90,0,0,0\n"
        "p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"  [外帶1號-1]\"\n"
        "p1 text (90,404.8 w11816) \"Arial\" 10 c0 a6 end \" 點單時間:12:30    印單時間:14:05:09\"\n");
    const struct {
        QString qty, remark, row;
    } cases[] = {
        {QStringLiteral("2"), QStringLiteral("少冰"),
         QStringLiteral("p1 row (90,807.8 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"珍珠奶茶\\r\\n   少冰\", \"2\"]")},
        {QStringLiteral("-2"), QStringLiteral("少冰"),
         QStringLiteral("p1 row (90,807.8 h455.4) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"[退]珍珠奶茶 2份\", \"[退]\"]")},
        {QStringLiteral("0"), QString(),
         QStringLiteral("p1 row (90,807.8 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"珍珠奶茶\\r\\n  \", \"0\"]")},
        {QStringLiteral("3份"), QString(),
         QStringLiteral("p1 row (90,807.8 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|^850;\" [\"珍珠奶茶\\r\\n  \", \"3\"]")},
    };
    fmZANPrint& form = fmZANPrint::instance();
    for (const auto& row : cases) {
        EXPECT_TRUE(form.PrintZANItem(QStringLiteral("Slip"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30:45"),
                                      QStringLiteral("珍珠奶茶"), row.qty, row.remark));
        EXPECT_EQ(platform::RecordingBackend::render(form.vsp->record()).join(u'\n'), head + row.row)
            << row.qty.toStdString();
    }
    // Each slip reached the printer as a document of its own.
    EXPECT_EQ(readText(QStringLiteral("slip.txt")).count(QStringLiteral("doc \".出菜條號: 12:30:45\"")), 4);
    // The slip leaves Arial 12 bold for the next member that prints.
    EXPECT_EQ(form.vsp->FontSize(), 12);
    EXPECT_TRUE(form.vsp->FontBold());
}

TEST_F(ItemSlipTest, APrinterThatIsNotInstalledPrintsNothing)
{
    fmZANPrint& form = fmZANPrint::instance();
    const int documentsBefore = form.vsp->record().pageCount;
    const QString lastDocument = form.vsp->record().docName;
    EXPECT_FALSE(form.PrintZANItem(QStringLiteral("slip"), QStringLiteral("P01"), QStringLiteral("12:30"),
                                   QStringLiteral("紅茶"), QStringLiteral("1"), QString()));
    EXPECT_EQ(form.vsp->record().docName, lastDocument);
    EXPECT_EQ(form.vsp->record().pageCount, documentsBefore);
    EXPECT_FALSE(form.vsp->IsDocOpen());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("slip.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.ERR"))));
}

TEST_F(ItemSlipTest, ASlipThatCannotReachItsPrinterAnswersFalse)
{
    // The printer's device is a folder that cannot be written as a file.
    platform::Printers::configure(QStringLiteral("Slip"), folder.path(), QStringLiteral("record"));
    EXPECT_FALSE(fmZANPrint::instance().PrintZANItem(QStringLiteral("Slip"), QStringLiteral("P01"), QStringLiteral("12:30"),
                                                     QStringLiteral("紅茶"), QStringLiteral("1"), QString()));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintZANItem")));
}

}  // namespace
}  // namespace testsupport
