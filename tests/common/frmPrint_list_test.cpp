// The report preview window's list grid and its exports: table lines into
// grid rows, CSV files, workbooks, and the save buttons' dialogs.
#include <FormActions.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <SampleWorkbookFile.h>
#include <Prompts.h>
#include <TestSupport.h>
#include <frmPrint.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Drives the one shared window object, so whatever a report leaves in it (rows, header,
// separators) must be put into a known state before a test looks at it. Tests that open a dialog
// queue its answer first and click the button second.
class frmPrintListTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Printers::setTestPrinters({});
        // Three columns match the three cells that addReportLines puts into a line.
        form().ResetPage(3);
        form().fvHeader = QVariant();
        // Must follow ResetPage, which sets the separators back to "#;". With "|;" a bar parts the
        // cells and a semicolon ends the line, so the test data can be written with bars.
        form().vsp->setTableSep(QStringLiteral("|;"));
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }

    static frmPrint& form() { return frmPrint::instance(); }
    static platform::FlexGrid& grid() { return *form().fgList; }

    // Flattens the grid to one string a row with the cells joined by bars, so an empty row of
    // three columns reads "||" and a missing last cell shows as a bar at the end.
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < grid().Rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid().Cols(); ++col)
                cells.append(grid().TextMatrix(row, col));
            result.append(cells.join(u'|'));
        }
        return result;
    }

    void addReportLines()
    {
        // The lines differ on purpose-relevant points: the first two end in a semicolon and the
        // third does not, the second has blanks around a text and an apostrophe, and the third
        // holds a comma and double quotes, which CSV has to escape.
        form().AddFGLine(QStringLiteral("品名|數量|備註;"));
        form().AddFGLine(QStringLiteral("  牛肉麵 |2|師傅's 推薦;"));
        form().AddFGLine(QStringLiteral("炒飯,加蛋|1|\"大\""));
    }

    QStringList workbookRows(const QString& name) const { return testsupport::workbookRows(path(name)); }

    // Must run before the click that opens the dialog, because it queues the answer. An empty file
    // name stands for a cancelled dialog. The two pointers are filled while the dialog is up, so
    // the caller's variables have to live until the click returns; note that answerSaveDialog
    // takes them in the opposite order.
    void chooseInSaveDialog(const QString& file, QStringList* filters = nullptr, QString* proposed = nullptr)
    {
        windowActions.push_back(testsupport::answerSaveDialog(file, proposed, filters));
    }
};

TEST_F(frmPrintListTest, ResetPageSizesTheListAndShowsTheSaveButtons)
{
    // Called without a column count the grid gets 100 columns and both save buttons are hidden; a
    // given count shows them again.
    form().ResetPage();
    EXPECT_EQ(grid().Cols(), 100);
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_TRUE(form().cmdSaveDoc->isHidden());
    EXPECT_TRUE(form().cmdSaveXLS->isHidden());
    form().AddFGLine(QStringLiteral("a#b"));
    form().ResetPage(5);
    EXPECT_EQ(grid().Cols(), 5);
    EXPECT_EQ(grid().Rows(), 0) << "a new report empties the list";
    EXPECT_FALSE(form().cmdSaveDoc->isHidden());
    EXPECT_FALSE(form().cmdSaveXLS->isHidden());
    EXPECT_EQ(grid().ClipSeparators(), QStringLiteral("#;"));
}

TEST_F(frmPrintListTest, TableLinesBecomeRowsWithOrWithoutTheirTerminator)
{
    form().AddFGLine(QStringLiteral("a|b|c;"));
    form().AddFGLine(QStringLiteral("a|b|c"));
    form().AddFGLine(QString());
    // The semicolon inside the first cell stays. The line has two cells, "x;y" and "z", so the
    // third column is empty and the row reads "x;y|z|".
    form().AddFGLine(QStringLiteral("x;y|z"));  // only a last terminator goes
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("a|b|c"), QStringLiteral("a|b|c"), QStringLiteral("||"),
                                   QStringLiteral("x;y|z|")}));
}

TEST_F(frmPrintListTest, SaveCsvWritesIntoAnExistingFolderOnly)
{
    addReportLines();
    // A missing folder is neither created nor reported.
    form().SaveCSV(path(QStringLiteral("missing")), QStringLiteral("月報"));
    // SetUp left fvHeader null, so with a null name there is nothing to call the file, and the
    // call again ends without a message.
    form().SaveCSV(folder.path(), QVariant());  // no name and no header
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.CSV")}, QDir::Files), QStringList());
    EXPECT_TRUE(shownMessages.isEmpty());

    form().SaveCSV(folder.path(), QStringLiteral("月報"));
    // A cell with a comma or a double quote is put in quotes and its own quotes are doubled, so
    // "大" with its quotes comes out with three on either side. Blanks around a text are kept, and
    // the last row ends in a line break too.
    EXPECT_EQ(readText(QStringLiteral("月報.CSV")), QStringLiteral("品名,數量,備註\r\n"
                                                                  "  牛肉麵 ,2,師傅's 推薦\r\n"
                                                                  "\"炒飯,加蛋\",1,\"\"\"大\"\"\"\r\n"));
    // With the name left out the header names the file, and a slash at the end of the folder does
    // no harm.
    form().fvHeader = QStringLiteral("日報");
    form().SaveCSV(folder.path() + QStringLiteral("/"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("日報.CSV"))));
}

TEST_F(frmPrintListTest, TheCsvButtonProposesANameAndACancelSavesNothing)
{
    addReportLines();
    QStringList filters;
    QString proposed;
    chooseInSaveDialog(QString(), &filters, &proposed);
    form().cmdSaveDoc->click();
    // The header is null here, so the dialog proposes the fixed name; the workbook test below sets
    // a header and gets that proposed instead.
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("ZAN報表輸出"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("csv檔案(*.csv)"), QStringLiteral("所有檔案 (*)")}));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).filter(QStringLiteral("報表")),
              QStringList());

    // The .txt ending shows that no .CSV is added to a name chosen in the dialog, and the old text
    // shows that the file is overwritten, not appended to.
    writeBytes(QStringLiteral("list.txt"), "old contents");
    chooseInSaveDialog(path(QStringLiteral("list.txt")));
    form().cmdSaveDoc->click();
    EXPECT_TRUE(readText(QStringLiteral("list.txt")).startsWith(QStringLiteral("品名,數量,備註\r\n")))
        << "the chosen name as it is, the old file replaced";
}

TEST_F(frmPrintListTest, TheWorkbookHoldsSheetReportWithColumnNamesAndTrimmedTexts)
{
    addReportLines();
    form().fvHeader = QStringLiteral("月報");
    // These bytes are no workbook, so the export can succeed only by replacing the file, not by
    // opening it.
    writeBytes(QStringLiteral("月報.xlsx"), "an older file");
    QString proposed;
    chooseInSaveDialog(path(QStringLiteral("月報.xlsx")), nullptr, &proposed);
    form().cmdSaveXLS->click();
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("月報"));
    // A row of column names F0 to F2 comes before the report lines. The blanks around 牛肉麵 are gone
    // here, whereas the CSV export keeps them.
    EXPECT_EQ(workbookRows(QStringLiteral("月報.xlsx")),
              (QStringList{QStringLiteral("sheets:REPORT"), QStringLiteral("F0\tF1\tF2"),
                           QStringLiteral("品名\t數量\t備註"), QStringLiteral("牛肉麵\t2\t師傅's 推薦"),
                           QStringLiteral("炒飯,加蛋\t1\t\"大\"")}));
    EXPECT_EQ(QDir::currentPath(), folder.path()) << "back in the program folder";
}

// The store's sample: the copy gets the rows after the sample's own on its
// sheet REPORT; a copy that lost its sheet REPORT is an error of this window.
TEST_F(frmPrintListTest, TheSampleWorkbookGetsTheRowsOnItsSheetReport)
{
    addReportLines();
    // With Report.xlsx in the program folder the same button fills a copy of that sample; without
    // it, as in the test above, a plain workbook is made.
    ASSERT_TRUE(testsupport::writeSampleWorkbook(path(QStringLiteral("Report.xlsx"))));
    // Read before the export, so the expected result is the sample's rows followed by the three
    // report lines, with no F0 to F2 row between them.
    const QStringList sample = testsupport::workbookRows(path(QStringLiteral("Report.xlsx")), QStringLiteral("REPORT"));
    chooseInSaveDialog(path(QStringLiteral("月報.xlsx")));
    form().cmdSaveXLS->click();
    EXPECT_EQ(testsupport::workbookRows(path(QStringLiteral("月報.xlsx")), QStringLiteral("REPORT")),
              (sample + QStringList{QStringLiteral("品名\t數量\t備註"), QStringLiteral("牛肉麵\t2\t師傅's 推薦"),
                                    QStringLiteral("炒飯,加蛋\t1\t\"大\"")}));
    EXPECT_EQ(QDir::currentPath(), folder.path()) << "back in the program folder";

    // This workbook's sheet is called 報表, so there is no REPORT to write to, and the error names
    // the procedure that failed.
    ASSERT_TRUE(testsupport::writeSampleWorkbook(path(QStringLiteral("other.xlsx")), QStringLiteral("報表")));
    form().Save2SampleXLS(form().fgList, path(QStringLiteral("other.xlsx")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (frmPrint_Save2SampleXLS)")));
}

TEST_F(frmPrintListTest, AWorkbookThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    addReportLines();
    // The parent folders do not exist, so the file cannot be created.
    const QString target = path(QStringLiteral("no/such/folder/report.xlsx"));
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    form().Save2XLS(form().fgList, target);
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("無法開啟輸出檔:") + target});
    EXPECT_FALSE(QFile::exists(target));

    // The listing after this cancel covers the program folder, so it would also show a workbook
    // left there by the failed export above.
    chooseInSaveDialog(QString());
    form().cmdSaveXLS->click();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files), QStringList())
        << "a cancelled dialog writes nothing";
}

}  // namespace
