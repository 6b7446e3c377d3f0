/*
 * Checks the basVS helpers that show a line on a status panel and that write a grid to a text
 * file. Each group of tests has a fixture that sets up a panel or a grid on top of
 * testsupport::ProgramFolderTest. The panel tests record the caption and the fill at the moment of
 * each beep, because the fill is already back at 0 when a successful call returns. The export
 * tests read the written files back as bytes and compare them with text encoded in code page 950.
 * Errors and refusals are looked up in shownMessages.
 */
#include "MessageTexts.h"

#include <Cp950.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <Prompts.h>
#include <TestSupport.h>
#include <basBase.h>
#include <basVS.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace {

class DispElaMsgTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        elaMsg.setObjectName(QStringLiteral("elaMsg"));
        elaMsg.resize(400, 40);
        elaMsg.show();
        // Every beep adds one entry to the list, so its length is the beep count and its text
        // tells how the panel looked at that moment.
        platform::setBeepHandler([this] { beeps << QStringLiteral("beep %1 %2").arg(elaMsg.Caption()).arg(elaMsg.FloodPercent()); });
    }

    platform::ElasticPanel elaMsg;
    QStringList beeps;
};

TEST_F(DispElaMsgTest, ShowsTheMessageFilledBeepsWaitsAndEmptiesTheFill)
{
    QStringList pumped;
    // A timer of 0 ms fires only when events are processed. The entry therefore proves that
    // DispElaMsg pumps events itself, and the beep count inside it shows that this comes before
    // the first beep.
    QTimer::singleShot(0, [&] { pumped << QStringLiteral("%1 %2 after %3 beeps").arg(elaMsg.Caption()).arg(elaMsg.FloodPercent()).arg(beeps.size()); });
    QElapsedTimer timer;
    timer.start();
    // No count is given here, so the two beeps expected below are the default.
    basVS::DispElaMsg(&elaMsg, QStringLiteral("連線成功"));
    EXPECT_GE(timer.elapsed(), 200) << "the status line stays filled for 0.2 s";
    EXPECT_EQ(pumped, QStringList{QStringLiteral("連線成功 100 after 0 beeps")}) << "the event pump runs once before the beeps";
    EXPECT_EQ(beeps, (QStringList{QStringLiteral("beep 連線成功 100"), QStringLiteral("beep 連線成功 100")}));
    EXPECT_EQ(elaMsg.FloodPercent(), 0);
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("連線成功")) << "the caption stays";
    testsupport::saveScreenshot(&elaMsg, QStringLiteral("DispElaMsg"));
}

TEST_F(DispElaMsgTest, TheBeepCountIsRoundedToAWholeNumber)
{
    // A count of zero or less gives no beep and no error. 2.5 gives 2, so this half is not rounded
    // up, and a text is read as a number even with spaces around it.
    const struct {
        QVariant count;
        qsizetype beeps;
    } cases[] = {{0, 0}, {-3, 0}, {2.5, 2}, {QStringLiteral(" 3 "), 3}};
    for (const auto& row : cases) {
        // The handler keeps appending, so without this each row would also count the beeps of the
        // rows before it.
        beeps.clear();
        // Starting from a half-filled panel makes the 0 checked below an effect of the call, not a
        // leftover of the row before.
        elaMsg.setFloodPercent(50);
        basVS::DispElaMsg(&elaMsg, 50, row.count);
        EXPECT_EQ(beeps.size(), row.beeps) << row.count.toString().toStdString();
        EXPECT_EQ(elaMsg.FloodPercent(), 0) << "the fill is emptied even without a beep";
        EXPECT_EQ(elaMsg.Caption(), QStringLiteral("50"));
    }
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(DispElaMsgTest, ABadCountOrPanelIsReportedAndWhatWasDoneStays)
{
    // The count is no number. The caption and the fill are set before that is noticed, and the
    // error skips the step that would empty the fill.
    basVS::DispElaMsg(&elaMsg, QStringLiteral("*** Server ShutDown ***"), QStringLiteral("兩"));
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("*** Server ShutDown ***"));
    EXPECT_EQ(elaMsg.FloodPercent(), 100) << "the panel can remain filled";
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(DispElaMsg)")));
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("代碼: 13")));

    // A QLabel compiles as the argument, so the wrong kind of control only shows at run time. It
    // is reported under another code than the bad count.
    QLabel notAPanel;
    basVS::DispElaMsg(&notAPanel, QStringLiteral("x"));
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("代碼: 438")));
}

// A grid with a heading row and two rows, as the filling routines leave one.
class GridExportTest : public testsupport::ProgramFolderTest {
protected:
    // The message table has to be open before a test exports to an existing file, since the
    // refusal is compared with the FileExist text given here.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(testsupport::openMessageTexts(folder.path(), {{QStringLiteral("FileExist"), QStringLiteral("檔案已存在!")}}));
        grid.setCols(3);
        // Tabs split the text into cells. The heading goes in as an ordinary row 0 and is made a
        // fixed row afterwards.
        grid.AddItem(QStringLiteral("RNo\tCode\tName"));
        grid.setFixedRows(1);
        grid.AddItem(QStringLiteral("5\tA1\tFish 'n' Chips"));
        // This row holds the awkward cases: a comma in an untyped column, blanks at both ends of
        // the name, and three characters whose second byte in code page 950 is the same as a
        // backslash.
        grid.AddItem(QStringLiteral("6\t1,5\t 許功蓋, 大碗 "));
        // Only column 2 gets a type. That is what makes SaveFG2CSV quote the name and leave the
        // code as it is.
        grid.setColDataType(2, 8);
    }

    void TearDown() override
    {
        // The variable is global and outlives the fixture, so a value left in it would reach the
        // tests that run later.
        basBase::gIniFile.clear();
        ProgramFolderTest::TearDown();
    }

    QByteArray cp950(const QString& text) const { return platform::Cp950::encode(text); }

    platform::FlexGrid grid;
};

// The plain export changes nothing in a cell: the blanks around the name stay, RNo is kept, and
// every row ends with CR LF, the last one too.
TEST_F(GridExportTest, SaveFG2FileWritesEveryCellTabSeparated)
{
    ASSERT_TRUE(basVS::SaveFG2File(&grid, path(QStringLiteral("grid.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("grid.txt")),
              cp950(QStringLiteral("RNo\tCode\tName\r\n5\tA1\tFish 'n' Chips\r\n6\t1,5\t 許功蓋, 大碗 \r\n")));

    grid.setRows(1);
    ASSERT_TRUE(basVS::SaveFG2File(&grid, path(QStringLiteral("heading.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("heading.txt")), cp950(QStringLiteral("RNo\tCode\tName\r\n")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The row 5, A1, Fish 'n' Chips loses its first cell and becomes A1,'Fish ''n'' Chips', with each
// inner quote doubled. The heading Name stays unquoted although its column is a string column.
TEST_F(GridExportTest, SaveFG2CSVLeavesOutRNoAndQuotesStringColumns)
{
    ASSERT_TRUE(basVS::SaveFG2CSV(&grid, path(QStringLiteral("grid.csv"))));
    EXPECT_EQ(readBytes(QStringLiteral("grid.csv")),
              cp950(QStringLiteral("Code,Name\r\nA1,'Fish ''n'' Chips'\r\n1,5,'許功蓋, 大碗'\r\n")))
        << "an untyped column's comma stands unquoted; a string column's text is trimmed and quoted";

    // The heading text decides whether the first column is dropped, and its case counts: with rno
    // the 5 appears in the file again.
    grid.setTextMatrix(0, 0, QStringLiteral("rno"));
    ASSERT_TRUE(basVS::SaveFG2CSV(&grid, path(QStringLiteral("rno.csv"))));
    EXPECT_TRUE(readBytes(QStringLiteral("rno.csv")).startsWith("rno,Code,Name\r\n5,A1,")) << "only RNo itself is left out";

    grid.setRows(1);
    ASSERT_TRUE(basVS::SaveFG2CSV(&grid, path(QStringLiteral("heading.csv"))));
    EXPECT_EQ(readBytes(QStringLiteral("heading.csv")), QByteArray("rno,Code,Name\r\n"));
}

TEST_F(GridExportTest, AnExistingFileIsNeverReplaced)
{
    writeBytes(QStringLiteral("taken.csv"), "keep me");
    EXPECT_FALSE(basVS::SaveFG2CSV(&grid, path(QStringLiteral("taken.csv"))));
    EXPECT_FALSE(basVS::SaveFG2File(&grid, path(QStringLiteral("taken.csv"))));
    EXPECT_EQ(shownMessages, (QStringList{QStringLiteral("檔案已存在!"), QStringLiteral("檔案已存在!")}));
    EXPECT_EQ(readBytes(QStringLiteral("taken.csv")), QByteArray("keep me"));

    // The file still exists, so the missing message shows that the row count is checked before the
    // file is looked for.
    grid.setRows(0);
    EXPECT_FALSE(basVS::SaveFG2File(&grid, path(QStringLiteral("taken.csv"))));
    EXPECT_EQ(shownMessages.size(), 2) << "a grid without rows: no message, nothing touched";

    // Rows are needed again, or the call would return early as above and never try to open the
    // path. The missing folder then makes the writing fail, which is reported under the routine's
    // name.
    grid.setRows(2);
    EXPECT_FALSE(basVS::SaveFG2File(&grid, path(QStringLiteral("no/such/folder/x.txt"))));
    ASSERT_EQ(shownMessages.size(), 3);
    EXPECT_TRUE(shownMessages[2].contains(QStringLiteral("(SaveFG2File)")));
}

}  // namespace
