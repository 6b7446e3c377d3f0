// The plain-paper preview's list copy and its saves: table lines into list
// rows, CSV files (code page 950, commas, CR LF) with and without the save
// dialog, workbooks read back, names that would leave the chosen folder, and
// a disk that fills up in the middle of a save.
#include <FormActions.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <SampleWorkbookFile.h>
#include <Prompts.h>
#include <TestSupport.h>
#include <frmVSPBlank.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Fills the preview form's list line by line and checks what its saves leave on disk. ResetPage
// sets the number of columns and empties the list, AddFGLine cuts a table line into one row, and
// SaveCSV or the two buttons write the rows out. Dialogs and message boxes are answered from a
// queue, so an answer has to be queued before the click that opens the box. The form is one shared
// instance, so SetUp gives it a known list and an empty header, which would otherwise be used as a
// file name.
class ListExportTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        platform::Printers::setTestPrinters({});
        form().ResetPage(3);
        form().fvHeader = QVariant();
    }
    void TearDown() override
    {
        platform::Printers::clearTestPrinters();
        ProgramFolderTest::TearDown();
    }

    static frmVSPBlank& form() { return frmVSPBlank::instance(); }
    static platform::FlexGrid& grid() { return *form().fgList; }

    // Cells are joined with a slash, so "a//" reads as three cells of which the last two are
    // empty.
    static QStringList rows()
    {
        QStringList result;
        for (int row = 0; row < grid().Rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid().Cols(); ++col)
                cells.append(grid().TextMatrix(row, col));
            result.append(cells.join(u'/'));
        }
        return result;
    }

    // Three lines chosen for their edges: blanks around a name, an apostrophe, a comma, quotation
    // marks, and a last line without a closing row separator.
    static void addReportLines()
    {
        form().AddFGLine(QStringLiteral("品名|數量|備註;"));
        form().AddFGLine(QStringLiteral("  牛肉麵 |2|師傅's 推薦;"));
        form().AddFGLine(QStringLiteral("炒飯,加蛋|1|\"大\""));
    }
    // The CSV of addReportLines, as the file must hold it.
    static QByteArray reportCsv()
    {
        // A field with a comma or a quotation mark is put in quotation marks and inner ones are
        // doubled, so "大" with its own marks ends up with three on each side. The blanks around
        // 牛肉麵 stay in a CSV.
        return platform::Cp950::encode(QStringLiteral("品名,數量,備註\r\n"
                                                      "  牛肉麵 ,2,師傅's 推薦\r\n"
                                                      "\"炒飯,加蛋\",1,\"\"\"大\"\"\"\r\n"));
    }

    // Hidden and system entries are listed too, so a scratch file left by a save shows up under
    // whatever name it has.
    QStringList folderEntries(const QString& sub = QString()) const
    {
        return QDir(sub.isEmpty() ? folder.path() : path(sub))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList workbookRows(const QString& name) const { return testsupport::workbookRows(path(name)); }
    // An empty file name stands for a cancelled dialog. The two pointers, when given, receive the
    // name the dialog proposed and its file filters.
    void answerSaveDialog(const QString& file, QString* proposed = nullptr, QStringList* filters = nullptr)
    {
        windowActions.push_back(testsupport::answerSaveDialog(file, proposed, filters));
    }
};

TEST_F(ListExportTest, TableLinesBecomeRowsCuttingOneRowEndOnly)
{
    // A line with too few cells fills the rest with empty ones, and even an empty line adds a row.
    // Of two closing separators just one is cut, and the other stays as text in the last cell.
    const struct {
        QString line;
        QString row;
    } cases[] = {
        {QStringLiteral("a|b|c;"), QStringLiteral("a/b/c")},
        {QStringLiteral("a|b|c"), QStringLiteral("a/b/c")},
        {QStringLiteral("a|b|c;;"), QStringLiteral("a/b/c;")},
        {QStringLiteral("a"), QStringLiteral("a//")},
        {QString(), QStringLiteral("//")},
        {QStringLiteral("許功蓋|珮|餐"), QStringLiteral("許功蓋/珮/餐")},  // trail bytes 0x5C and 0x7C are no separators
    };
    for (const auto& row : cases) {
        // Empties the list for each case, so the comparison sees a single row.
        form().ResetPage(3);
        form().AddFGLine(row.line);
        EXPECT_EQ(rows(), QStringList{row.row}) << row.line.toStdString();
    }

    form().ResetPage(2);
    // The first character parts the cells and the second ends the row. They have to be read when a
    // line is added, not remembered from the reset, or "x#y!" would stay in one cell.
    form().vsp->setTableSep(QStringLiteral("#!"));  // a caller that changed the separators after the reset
    form().AddFGLine(QStringLiteral("x#y!"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("x/y")});
}

TEST_F(ListExportTest, SaveCsvWritesCp950CommaTextIntoAnExistingFolderOnly)
{
    addReportLines();
    writeBytes(QStringLiteral("plain.txt"), "a file, not a folder");
    // These three calls end without a file, a new folder or a message: the target is a file, the
    // folder is missing, or neither a name nor a header gives a file name.
    form().SaveCSV(path(QStringLiteral("plain.txt")), QStringLiteral("DAY"));
    form().SaveCSV(path(QStringLiteral("missing")), QStringLiteral("DAY"));
    form().SaveCSV(folder.path());  // no name and an empty header
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("plain.txt")});
    EXPECT_TRUE(shownMessages.isEmpty());

    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("OUT")));
    form().SaveCSV(path(QStringLiteral("OUT")), QStringLiteral("DAY"));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/DAY.CSV")), reportCsv());
    // Removed so that the next save has to write the file itself and cannot pass on the old one.
    QFile::remove(path(QStringLiteral("OUT/DAY.CSV")));
    form().SaveCSV(path(QStringLiteral("OUT/")), QStringLiteral("DAY"));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/DAY.CSV")), reportCsv()) << "with a closing separator";

    form().fvHeader = QStringLiteral("出菜日報");
    // Without a name argument the header is used, and .CSV is added to it in the same way.
    form().SaveCSV(path(QStringLiteral("OUT")));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/出菜日報.CSV")), reportCsv()) << "the header as the name";
    EXPECT_EQ(folderEntries(QStringLiteral("OUT")), (QStringList{QStringLiteral("DAY.CSV"), QStringLiteral("出菜日報.CSV")}));
}

TEST_F(ListExportTest, ANameThatWouldLeaveTheFolderIsRefused)
{
    addReportLines();
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("OUT/sub")));
    // A backslash is refused like a slash, although on Linux it would be an ordinary character in
    // a file name.
    const QString names[] = {QStringLiteral("../DAY"), QStringLiteral("sub/DAY"), QStringLiteral("..\\DAY"),
                             QStringLiteral("/tmp/DAY")};
    for (const QString& name : names) {
        shownMessages.clear();
        form().SaveCSV(path(QStringLiteral("OUT")), name);
        ASSERT_EQ(shownMessages.size(), 1) << name.toStdString();
        EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (frmVSPBlank_SaveCSV)")));
        EXPECT_TRUE(shownMessages[0].contains(name));
    }
    // The header is the other source of a file name and has to pass the same check.
    form().fvHeader = QStringLiteral("sub/DAY");
    form().SaveCSV(path(QStringLiteral("OUT")));
    EXPECT_EQ(folderEntries(QStringLiteral("OUT")), QStringList{QStringLiteral("sub")});
    EXPECT_EQ(folderEntries(QStringLiteral("OUT/sub")), QStringList());
    // The refusals are also written to the error file, which is the one new entry in the program
    // folder.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("OUT"), QStringLiteral("ZAN.ERR")}));
}

TEST_F(ListExportTest, AListOfAHundredColumnsIsNotOfferedButStillSaves)
{
    form().ResetPage();
    // isHidden is true for a button that was hidden itself; isVisible would be false for any
    // button while its form is not shown, and so prove nothing.
    EXPECT_TRUE(form().cmdSaveDoc->isHidden());
    form().AddFGLine(QStringLiteral("a|b;"));
    form().SaveCSV(folder.path(), QStringLiteral("WIDE"));
    // Without an argument the list has a hundred columns: "a,b" holds one comma, and 98 more make
    // the 99 that part a hundred cells.
    EXPECT_EQ(readBytes(QStringLiteral("WIDE.CSV")), QByteArray("a,b") + QByteArray(98, ',') + "\r\n");
}

TEST_F(ListExportTest, TheCsvButtonHonoursTheDialogAndACancelSavesNothing)
{
    addReportLines();
    // A header holding a folder: a cancelled dialog still saves nothing.
    form().fvHeader = path(QStringLiteral("日報"));
    QString proposed;
    QStringList filters;
    answerSaveDialog(QString(), &proposed, &filters);
    form().cmdSaveDoc->click();
    // Only the last part of the header is proposed, without its folder.
    EXPECT_EQ(proposed, QStringLiteral("日報"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("csv檔案(*.csv)"), QStringLiteral("所有檔案 (*)")}));
    EXPECT_EQ(folderEntries(), QStringList());

    writeBytes(QStringLiteral("list.csv"), "older contents");
    answerSaveDialog(path(QStringLiteral("list.csv")));
    form().cmdSaveDoc->click();
    // The name picked in the dialog is used as it stands, and the older file is overwritten
    // without a further question.
    EXPECT_EQ(readBytes(QStringLiteral("list.csv")), reportCsv()) << "the chosen file replaced";
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("list.csv")});
    // The save must leave the process's current folder alone, since relative paths depend on it.
    EXPECT_EQ(QDir::currentPath(), folder.path()) << "back in the program folder";
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(ListExportTest, TheWorkbookReadsBackWithSheetReportAndTrimmedCells)
{
    addReportLines();
    form().fvHeader = QStringLiteral("月報");
    writeBytes(QStringLiteral("月報.xlsx"), "an older file");
    // The name ends in .xls, so it does not serve as the sample to copy; the result below is a new
    // workbook with its own F0 to F2 heading row.
    writeBytes(QStringLiteral("Report.xls"), "the store's sample workbook");  // only ever read, never written
    QString proposed;
    QStringList filters;
    answerSaveDialog(path(QStringLiteral("月報.xlsx")), &proposed, &filters);
    form().cmdSaveXLS->click();
    EXPECT_EQ(proposed, QStringLiteral("月報"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("xlsx檔案(*.xlsx)"), QStringLiteral("所有檔案 (*)")}));
    // Cells are trimmed here, unlike in the CSV: "  牛肉麵 " is stored as 牛肉麵. The first entry lists
    // the sheet names of the workbook.
    EXPECT_EQ(workbookRows(QStringLiteral("月報.xlsx")),
              (QStringList{QStringLiteral("sheets:REPORT"), QStringLiteral("F0\tF1\tF2"),
                           QStringLiteral("品名\t數量\t備註"), QStringLiteral("牛肉麵\t2\t師傅's 推薦"),
                           QStringLiteral("炒飯,加蛋\t1\t\"大\"")}));
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Report.xls"), QStringLiteral("月報.xlsx")}))
        << "no scratch file left";
    EXPECT_EQ(readBytes(QStringLiteral("Report.xls")), QByteArray("the store's sample workbook"));

    answerSaveDialog(QString());
    form().cmdSaveXLS->click();
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Report.xls"), QStringLiteral("月報.xlsx")}))
        << "a cancelled dialog writes nothing";

    const QString target = path(QStringLiteral("no/such/folder/report.xlsx"));
    // This failure is told in a box that waits for an answer, so the answer is queued first; it
    // also adds the text to shownMessages.
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    form().Save2XLS(form().fgList, target);
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("無法開啟輸出檔:") + target});
}

// With the store's sample Report.xlsx in the program folder the chosen file
// becomes a copy of it with the rows after the last row of its sheet REPORT:
// every other part (the cover sheet, the styles, the shared texts) stays
// byte for byte, and in the sheet the title, the styled heading row and the
// column width stay.
TEST_F(ListExportTest, TheSampleWorkbookGetsTheRowsOnItsSheetReportAndKeepsTheRest)
{
    addReportLines();
    ASSERT_TRUE(testsupport::writeSampleWorkbook(path(QStringLiteral("rePort.XLSX"))));  // found without regard to case
    // Taken before the export, both as the start of the expected result and to show later that the
    // sample was not written to.
    const QStringList sample = testsupport::workbookRows(path(QStringLiteral("rePort.XLSX")), QStringLiteral("REPORT"));
    ASSERT_EQ(sample.size(), 4) << sample.join(u'\n').toStdString();
    EXPECT_TRUE(sample[3].contains(QStringLiteral("style:"))) << "the sample's heading row has its style";
    writeBytes(QStringLiteral("日報.xlsx"), "an older file");

    answerSaveDialog(path(QStringLiteral("日報.xlsx")));
    form().cmdSaveXLS->click();
    // The rows follow the sample's own four, and no F0 to F2 heading row is added.
    EXPECT_EQ(testsupport::workbookRows(path(QStringLiteral("日報.xlsx")), QStringLiteral("REPORT")),
              (sample + QStringList{QStringLiteral("品名\t數量\t備註"), QStringLiteral("牛肉麵\t2\t師傅's 推薦"),
                                    QStringLiteral("炒飯,加蛋\t1\t\"大\"")}));
    // Each entry starts with the name of the part and a blank. The sheet REPORT is
    // xl/worksheets/sheet2.xml, the one part that may change, so it is taken out before the two
    // lists are compared.
    auto otherParts = [](QStringList parts) {
        return parts.filter(QStringLiteral("xl/worksheets/sheet2.xml ")).size() == 1
                   ? parts.filter(QRegularExpression(QStringLiteral("^(?!xl/worksheets/sheet2.xml )")))
                   : QStringList{QStringLiteral("no REPORT sheet part")};
    };
    EXPECT_EQ(otherParts(testsupport::workbookParts(path(QStringLiteral("日報.xlsx")))),
              otherParts(testsupport::workbookParts(path(QStringLiteral("rePort.XLSX")))));
    EXPECT_EQ(testsupport::workbookRows(path(QStringLiteral("日報.xlsx"))),
              testsupport::workbookRows(path(QStringLiteral("rePort.XLSX"))))
        << "the cover sheet as it was";
    EXPECT_EQ(testsupport::workbookRows(path(QStringLiteral("rePort.XLSX")), QStringLiteral("REPORT")), sample)
        << "the sample is only read";
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("rePort.XLSX"), QStringLiteral("日報.xlsx")}));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // A second save of the same list to the copy adds the rows again.
    form().Save2SampleXLS(form().fgList, path(QStringLiteral("日報.xlsx")));
    EXPECT_EQ(testsupport::workbookRows(path(QStringLiteral("日報.xlsx")), QStringLiteral("REPORT")).size(),
              sample.size() + 6);
}

// A sample without a sheet REPORT ends the export at its first row: the
// chosen file is the sample's copy, and the error names the routine. A
// sample that is no workbook is told as a file that cannot be opened.
TEST_F(ListExportTest, ASampleWithoutSheetReportOrNoWorkbookAtAllIsReported)
{
    addReportLines();
    ASSERT_TRUE(testsupport::writeSampleWorkbook(path(QStringLiteral("Report.xlsx")), QStringLiteral("報表")));
    answerSaveDialog(path(QStringLiteral("日報.xlsx")));
    form().cmdSaveXLS->click();
    // The copy is made before the first row is written, so a failure at that row leaves the file
    // equal to the sample.
    EXPECT_EQ(readBytes(QStringLiteral("日報.xlsx")), readBytes(QStringLiteral("Report.xlsx")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (frmVSPBlank_Save2SampleXLS)")))
        << shownMessages[0].toStdString();
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("REPORT")));

    shownMessages.clear();
    writeBytes(QStringLiteral("Report.xlsx"), "not a workbook");
    answerSaveDialog(path(QStringLiteral("日報.xlsx")));
    // This failure comes in the box that needs an answer, whereas the missing sheet above was
    // reported without one.
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    form().cmdSaveXLS->click();
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("無法開啟輸出檔:") + path(QStringLiteral("日報.xlsx"))});
    // The copy is taken before the content is found to be no workbook, so the chosen file holds
    // the sample's bytes here as well.
    EXPECT_EQ(readBytes(QStringLiteral("日報.xlsx")), QByteArray("not a workbook"));
}

// The file-size limit stands in for a disk that fills up during the write:
// writes past it fail (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process when the limit is passed. Once it is ignored,
        // the write fails with an error instead, so this has to happen before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit is lowered. The hard limit stays, because an ordinary process could
        // not raise it again afterwards.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted first and the signal handler restored after it, so no write can meet
        // the limit with the default handler in place.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(ListExportTest, ASaveThatFailsMidwayLeavesTheOlderFileAndNoPartOfTheNewOne)
{
    // Both places of %1 take the row number. A row is at least 40 bytes in code page 950, so 400
    // rows come to 16,000 bytes or more, well past the limit of 4096.
    for (int row = 0; row < 400; ++row)
        form().AddFGLine(QStringLiteral("第%1道菜|%1|很長的備註文字很長的備註文字;").arg(row));
    writeBytes(QStringLiteral("DAY.CSV"), "older list");
    writeBytes(QStringLiteral("DAY.xlsx"), "older book");
    const QStringList before = folderEntries();
    {
        // The limit holds for the whole process, so it is kept to this block and ends before the
        // results are read.
        FileSizeLimit limit(4096);
        form().SaveCSV(folder.path(), QStringLiteral("DAY"));
        answerSaveDialog(path(QStringLiteral("DAY.xlsx")));
        windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
        form().cmdSaveXLS->click();
    }
    EXPECT_EQ(readBytes(QStringLiteral("DAY.CSV")), QByteArray("older list"));
    EXPECT_EQ(readBytes(QStringLiteral("DAY.xlsx")), QByteArray("older book"));
    // The listing is sorted by name, so ZAN.ERR comes after the two DAY files and can simply be
    // added at the end.
    EXPECT_EQ(folderEntries(), before + QStringList{QStringLiteral("ZAN.ERR")}) << "no temporary file is left behind";
    ASSERT_EQ(shownMessages.size(), 2);
    // The boxes come in the order of the saves: the CSV failure names its routine, the workbook
    // failure names the file.
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (frmVSPBlank_SaveCSV)")));
    EXPECT_EQ(shownMessages[1], QStringLiteral("無法開啟輸出檔:") + path(QStringLiteral("DAY.xlsx")));

    form().SaveCSV(folder.path(), QStringLiteral("DAY"));
    // More than 4096 bytes shows that the file was written past the point where the limit had
    // stopped it.
    EXPECT_GT(readBytes(QStringLiteral("DAY.CSV")).size(), 4096) << "with room again the save works";
    EXPECT_TRUE(readBytes(QStringLiteral("DAY.CSV")).startsWith(platform::Cp950::encode(QStringLiteral("第0道菜,0,"))));
}

}  // namespace
