// Filling grids from record sets of the store database (both engines), from
// comma text files, and the editing state of grid rows.
#include "MessageTexts.h"

#include <AdoRecordset.h>
#include <Cp950.h>
#include <Databases.h>
#include <FlexGrid.h>
#include <basADODB.h>
#include <basADOFG.h>
#include <basBase.h>

#include <gtest/gtest.h>

using platform::FlexGrid;
using testsupport::Engine;

namespace {

// A grid with one heading row, as the pick windows and lists design theirs.
void designGrid(FlexGrid& grid)
{
    // Three columns for the three captions, and a single row that is also the fixed heading, so
    // the first row added becomes row 1.
    grid.setCols(3);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFormatString(QStringLiteral("桌次|品名|備註"));
}

// Takes the width from the grid itself, so comparing with a fixed list also fails when a load
// changed the number of columns.
QStringList rowTexts(const FlexGrid& grid, int row)
{
    QStringList texts;
    for (int col = 0; col < grid.Cols(); ++col)
        texts << grid.TextMatrix(row, col);
    return texts;
}

// Fixture with three orders in ORDERI and a grid that holds only its heading. Each test runs a
// loader on this data and checks the rows, the count handed back, the row marks and the current
// row; the loaders differ in what they do to the heading and to rows already there.
class GridFillTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString insert = QStringLiteral(
            "INSERT INTO ORDERI (OrderPID, OrderDate, OrderTime, ItemName, Remark, FileDate, UpdDate) "
            "VALUES (?, '2024-03-05', ?, ?, ?, '2024-03-05 12:30:11', NULL)");
        // A null QVariant with a string type, which is bound as SQL NULL and not as an empty text.
        const QVariant null = QVariant(QMetaType(QMetaType::QString));
        basADODB::gCnn.execute(insert, {QStringLiteral("內用-1"), QStringLiteral("12:30:10"), QStringLiteral("牛肉麵"), null});
        // In code page 950 the second byte of each character in 許功蓋 is 5C, a backslash, so the
        // name shows whether text passes through without being treated as an escape.
        basADODB::gCnn.execute(insert, {QStringLiteral("外帶-2"), QStringLiteral("12:31:00"), QStringLiteral("許功蓋"), QStringLiteral("不要蔥")});
        // The apostrophe in the remark is bound as a parameter, so it needs no doubling in the
        // SQL.
        basADODB::gCnn.execute(insert, {QStringLiteral("內用-3"), QStringLiteral("12:32:00"), null, QStringLiteral("O'Brien")});
        designGrid(grid);
    }

    void TearDown() override
    {
        // LoadFG formats dates by these globals, so a value left here would change the dates in
        // later tests.
        basBase::gCalendar.clear();
        basBase::gDateSep.clear();
        StoreDatabaseTest::TearDown();
    }

    // The fixed order by RNo keeps the records in the order they were inserted, which the row
    // checks rely on. The condition may be empty, and "WHERE RNo < 0" gives an empty record set.
    static QString select(const QString& where)
    {
        return QStringLiteral("SELECT OrderPID, ItemName, Remark FROM ORDERI ") + where + QStringLiteral(" ORDER BY RNo");
    }

    FlexGrid grid;
};

TEST_P(GridFillTest, FGLoadPutsTheRowsUnderTheHeadingWithNullsEmpty)
{
    // A value no load would give, to show that a failed load leaves the count alone.
    long count = -1;
    EXPECT_FALSE(basADOFG::FGLoad(&grid, select(QStringLiteral("WHERE RNo < 0")), &count));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(count, -1) << "the count is given only on success";

    ASSERT_TRUE(basADOFG::FGLoad(&grid, select(QString()), &count));
    EXPECT_EQ(count, 4) << "records plus one: the grid's row count";
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(rowTexts(grid, 0), (QStringList{QStringLiteral("桌次"), QStringLiteral("品名"), QStringLiteral("備註")}))
        << "the heading is not rewritten";
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{QStringLiteral("內用-1"), QStringLiteral("牛肉麵"), QString()}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{QStringLiteral("外帶-2"), QStringLiteral("許功蓋"), QStringLiteral("不要蔥")}));
    EXPECT_EQ(rowTexts(grid, 3), (QStringList{QStringLiteral("內用-3"), QString(), QStringLiteral("O'Brien")}));
    // The mark tells rows that came from the database from rows added in the grid; FGDelItem
    // treats the two differently.
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(grid.RowData(row).toInt(), basADOFG::RowLoaded);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Redraw());
    grid.resize(300, 120);
    grid.show();
    // The engine's name is part of the file name, so the run on the second engine doesn't
    // overwrite the first picture.
    testsupport::saveScreenshot(&grid, QStringLiteral("FGLoad_") + QString::fromStdString(testsupport::engineName({GetParam(), 0})));

    ASSERT_TRUE(basADOFG::FGLoad(&grid, select(QStringLiteral("WHERE OrderPID = '外帶-2'"))));
    EXPECT_EQ(grid.Rows(), 2) << "each load replaces the rows";
}

TEST_P(GridFillTest, FGListNamesTheFieldsEvenWithoutRecordsAndTypesTheColumns)
{
    // Starts with more rows than the heading, so that the empty result is seen to remove them.
    grid.setRows(5);
    const QString sql = QStringLiteral("SELECT OrderPID, FileDate, TblSeq FROM ORDERI ");
    EXPECT_FALSE(basADOFG::FGList(&grid, sql + QStringLiteral("WHERE RNo < 0")));
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(rowTexts(grid, 0), (QStringList{QStringLiteral("OrderPID"), QStringLiteral("FileDate"), QStringLiteral("TblSeq")}));
    // The column types are set even when no record was found, so they can't come from cell values.
    EXPECT_EQ(grid.ColDataType(0), 8);
    EXPECT_EQ(grid.ColDataType(1), 7);
    EXPECT_EQ(grid.ColDataType(2), 12);

    long count = 0;
    ASSERT_TRUE(basADOFG::FGList(&grid, sql, &count));
    // FGList counts the records alone, unlike FGLoad, which gives 4 for the same three orders.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(grid.Rows(), 4);
    // No calendar is set in this test, and the time of day is kept.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("2024/03/05 12:30:11"));
}

TEST_P(GridFillTest, FGLoadRSTTakesTheRecordSetFromItsCurrentRecord)
{
    platform::AdoRecordset records = basADODB::gCnn.execute(select(QStringLiteral("WHERE RNo < 0")));
    // This extra row makes the difference visible: FGLoad and FGList cut the grid down to its
    // heading on an empty result, while FGLoadRST leaves it untouched.
    grid.AddItem(QStringLiteral("kept"));
    EXPECT_FALSE(basADOFG::FGLoadRST(&grid, records));
    EXPECT_EQ(grid.Rows(), 2) << "an empty record set leaves the grid";
    records.close();
    // A closed record set and one that was never opened both give false, with no exception.
    EXPECT_FALSE(basADOFG::FGLoadRST(&grid, records));
    platform::AdoRecordset nothing;
    EXPECT_FALSE(basADOFG::FGLoadRST(&grid, nothing));

    records = basADODB::gCnn.execute(QStringLiteral("SELECT OrderPID, FileDate FROM ORDERI ORDER BY RNo"));
    // Moves past 內用-1, so only two of the three records are left to load.
    records.moveNext();
    long count = 0;
    ASSERT_TRUE(basADOFG::FGLoadRST(&grid, records, &count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(records.eof()) << "left open at its end";
    // The grid was designed with three columns; this loader fits it to the two fields and writes
    // their names over the old captions.
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(rowTexts(grid, 0), (QStringList{QStringLiteral("OrderPID"), QStringLiteral("FileDate")}));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("外帶-2"));
    // Here the column holds the ADO field type, not the numbering that FGList uses.
    EXPECT_EQ(grid.ColDataType(0), platform::adVarWChar);
    EXPECT_EQ(grid.ColDataType(1), platform::adDBTimeStamp);
    EXPECT_EQ(grid.RowData(2).toInt(), basADOFG::RowLoaded);
}

TEST_P(GridFillTest, LoadFGShowsDatesInTheLibrarysFormAndCanAppend)
{
    // CC stands for the year counted from 1911: 2024 - 1911 = 113, so 2024-03-05 becomes
    // 113/03/05.
    basBase::gCalendar = QStringLiteral("CC/MM/DD");
    basBase::gDateSep = QStringLiteral("/");
    const QString sql = QStringLiteral("SELECT OrderPID, OrderDate, FileDate FROM ORDERI WHERE OrderPID = '內用-1'");
    ASSERT_TRUE(basADOFG::LoadFG(&grid, sql));
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("113/03/05")) << "a date column in the calendar's form";
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("2024/03/05 12:30:11")) << "FileDate with its time";

    ASSERT_TRUE(basADOFG::LoadFG(&grid, sql, true));
    // Heading, first load and appended record make 3 rows; the same call without appending goes
    // back to 2.
    EXPECT_EQ(grid.Rows(), 3) << "appended below the rows there";
    ASSERT_TRUE(basADOFG::LoadFG(&grid, sql, false));
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_FALSE(basADOFG::LoadFG(&grid, sql + QStringLiteral(" AND RNo < 0")));
    // With the last argument left out LoadFG replaces the rows, and an empty result leaves only
    // the heading.
    EXPECT_EQ(grid.Rows(), 1);
}

TEST_P(GridFillTest, LoadFGRowReplacesTheCurrentRowByTheRecords)
{
    ASSERT_TRUE(basADOFG::FGLoad(&grid, select(QString())));
    // Row 2 is 外帶-2, the one order that the next query leaves out.
    grid.setRow(2);
    long count = 0;
    ASSERT_TRUE(basADOFG::LoadFGRow(&grid, select(QStringLiteral("WHERE OrderPID <> '外帶-2'")), &count));
    EXPECT_EQ(count, 2);
    // Four rows, less the replaced one, plus two records make 5. The records take rows 2 and 3,
    // and the old row 3 moves down to row 4, so 內用-1 and 內用-3 each appear twice.
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("內用-1"));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("內用-1"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("內用-3"));
    EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("內用-3"));
    EXPECT_EQ(grid.Row(), 3) << "the last inserted row is current";
    EXPECT_EQ(grid.RowData(3).toInt(), basADOFG::RowLoaded);

    EXPECT_FALSE(basADOFG::FGLoadRow(&grid, select(QStringLiteral("WHERE RNo < 0"))));
    EXPECT_EQ(grid.Rows(), 5) << "no record: the current row stays";
    // Only the heading is left, so there is no data row to replace, although the query would find
    // records.
    grid.setRows(1);
    EXPECT_FALSE(basADOFG::FGLoadRow(&grid, select(QString()))) << "no current row";
}

TEST_P(GridFillTest, AFailingQueryIsShownWithItsSqlAndLeavesTheGridPainting)
{
    EXPECT_FALSE(basADOFG::FGLoad(&grid, QStringLiteral("SELECT Nothing FROM NoSuchTable")));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(FGLoad\r\npvSQL:SELECT Nothing FROM NoSuchTable)")));
    // Painting must be on again after a failed load too, or the grid would stay frozen on the
    // screen.
    EXPECT_TRUE(grid.Redraw());
    EXPECT_FALSE(basADOFG::LoadFG(&grid, QStringLiteral("SELECT * FROM")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(LoadFG\r\npvSQL:SELECT * FROM)")));
}

INSTANTIATE_TEST_SUITE_P(Engines, GridFillTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), testsupport::engineName);

using GridFileTest = testsupport::ProgramFolderTest;

TEST_F(GridFileTest, LoadFG_CSVAddsEveryLineAsARowAndSplitsAtEveryComma)
{
    // The line ends are mixed on purpose: CR LF after most lines and a bare LF after the A1 line;
    // both have to end a line.
    writeBytes(QStringLiteral("menu.csv"),
               platform::Cp950::encode(QStringLiteral("代碼,名稱\r\nA1,\"牛,肉\"\nB2,許功蓋\r\n\r\nC3\r\n")));
    FlexGrid grid;
    designGrid(grid);
    grid.AddItem(QStringLiteral("old"));
    long count = 0;
    ASSERT_TRUE(basADOFG::LoadFG_CSV(path(QStringLiteral("menu.csv")), &grid, &count));
    // The lines are the heading, A1, B2, the empty one and C3. The line end after C3 doesn't start
    // a sixth.
    EXPECT_EQ(count, 5) << "the heading line and the empty line count";
    EXPECT_EQ(grid.Cols(), 2) << "from the first line";
    // The grid's own heading plus five lines. The "old" row is gone, and the file's heading line
    // is now ordinary row 1.
    ASSERT_EQ(grid.Rows(), 6);
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{QStringLiteral("代碼"), QStringLiteral("名稱")}));
    // The line splits into three pieces at its two commas, and the third finds no column in a grid
    // of two.
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{QStringLiteral("A1"), QStringLiteral("\"牛")})) << "quotes mean nothing";
    EXPECT_EQ(rowTexts(grid, 3), (QStringList{QStringLiteral("B2"), QStringLiteral("許功蓋")}));
    // A line with fewer pieces than columns leaves the remaining cells empty.
    EXPECT_EQ(rowTexts(grid, 5), (QStringList{QStringLiteral("C3"), QString()}));
    EXPECT_FALSE(grid.RowData(2).isValid()) << "file rows are not marked";

    EXPECT_FALSE(basADOFG::LoadFG_CSV(path(QStringLiteral("missing.csv")), &grid, &count));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("(LoadFG_CSV)")));
    // A missing file must not leave painting switched off either.
    EXPECT_TRUE(grid.Redraw());
}

// An edit grid: a heading and five loaded rows numbered 1..5 in column 0.
class EditGridTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // FGDelItem takes its message for an already deleted row from these texts.
        ASSERT_TRUE(testsupport::openMessageTexts(folder.path(), {{QStringLiteral("ErrorFGDelItem"), QStringLiteral("此筆資料已刪除!")}}));
        designGrid(grid);
        for (int number = 1; number <= 5; ++number) {
            // Tabs separate the cells. Both %1 get the same number, and the final tab leaves the
            // remark empty.
            grid.AddItem(QStringLiteral("%1\t品項%1\t").arg(number));
            grid.setRowData(number, basADOFG::RowLoaded);
        }
    }

    void TearDown() override
    {
        basBase::gIniFile.clear();
        ProgramFolderTest::TearDown();
    }

    // Gives each data row as number and mark, hidden rows included; "2:-1" is a row numbered 2
    // that is marked deleted.
    QStringList numbers() const
    {
        QStringList texts;
        for (int row = 1; row < grid.Rows(); ++row)
            texts << grid.TextMatrix(row, 0) + u':' + grid.RowData(row).toString();
        return texts;
    }

    FlexGrid grid;
};

TEST_F(EditGridTest, ANewRowIsNumberedAfterTheRowsNotDeleted)
{
    // Four of the five rows still count, so the next number is 5 although a row numbered 5 exists.
    grid.setRowData(3, basADOFG::RowDeleted);
    QVariant numberCol = 0;
    basADOFG::FGAddItem(&grid, numberCol);
    ASSERT_EQ(grid.Rows(), 7);
    EXPECT_EQ(grid.TextMatrix(6, 0), QStringLiteral("5"));
    EXPECT_EQ(grid.RowData(6).toInt(), basADOFG::RowAdded);
    EXPECT_EQ(grid.Row(), 6);

    numberCol = 2;
    basADOFG::FGAddItem(&grid, numberCol);
    // Five rows count now, the four loaded ones and the one just added, so this row gets 6, and
    // only in the column asked for.
    EXPECT_EQ(rowTexts(grid, 7), (QStringList{QString(), QString(), QStringLiteral("6")}));
    numberCol = -1;
    basADOFG::FGAddItem(&grid, numberCol);
    // A negative value names no column; the value itself ends up as text in the first cell.
    EXPECT_EQ(rowTexts(grid, 8), (QStringList{QStringLiteral("-1"), QString(), QString()}));
}

TEST_F(EditGridTest, DeletingHidesLoadedRowsRemovesAddedOnesAndRenumbers)
{
    QVariant numberCol = 0;
    basADOFG::FGAddItem(&grid, numberCol);  // row 6, number 6
    grid.setRow(2);
    basADOFG::FGDelItem(&grid, 0);
    EXPECT_EQ(grid.Rows(), 7) << "a loaded row stays for the later store";
    EXPECT_TRUE(grid.isRowHidden(2));
    // Row 2 keeps its number with the deleted mark -1. The loaded rows below it move up by one,
    // and their mark goes from 9 to 2 because their number changed. The added row also gets a new
    // number, 6 to 5, but keeps its mark 1, as it is still new to the database.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("1:9"), QStringLiteral("2:-1"), QStringLiteral("2:2"), QStringLiteral("3:2"),
                                      QStringLiteral("4:2"), QStringLiteral("5:1")}));
    EXPECT_EQ(grid.Row(), 3) << "the next row not deleted";

    grid.setRow(6);
    basADOFG::FGDelItem(&grid, 0);
    // It was never stored, so there is nothing to delete later and the row needn't be kept.
    EXPECT_EQ(grid.Rows(), 6) << "an added row goes at once";

    grid.setRow(2);
    basADOFG::FGDelItem(&grid, 0);
    // A second delete of the same row only shows the message; the rows and the current row stay as
    // they are.
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("此筆資料已刪除!")});
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(grid.Row(), 2);

    grid.setRow(3);
    basADOFG::FGDelItem(&grid, -1);  // no number column: nothing renumbered
    EXPECT_EQ(grid.RowData(3).toInt(), basADOFG::RowDeleted);
    // Renumbering would have made this 2, since row 3 above it has just been deleted.
    EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("3"));
    EXPECT_EQ(grid.Row(), 3) << "without a number column the routine ends before moving the current row";
    EXPECT_TRUE(grid.Redraw());
}

TEST_F(EditGridTest, AfterDeletingTheLastRowsTheCurrentRowMovesUp)
{
    grid.setRow(5);
    basADOFG::FGDelItem(&grid, 0);
    EXPECT_EQ(grid.Row(), 4) << "no row below: the first one upwards";
    // Goes from the bottom up. Loaded rows are hidden and not removed, so the row numbers used
    // here stay valid throughout.
    for (int row = 4; row >= 1; --row) {
        grid.setRow(row);
        basADOFG::FGDelItem(&grid, 0);
    }
    EXPECT_EQ(grid.Row(), 0) << "every row deleted: row 0";
}

}  // namespace
