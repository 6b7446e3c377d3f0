// The kitchen display's pick window frmPickF1: a list the caller filled or a
// record set's first field, picked by a touch (also a double touch) on a row;
// touches that pick nothing; and the ways out.
#include <AdoRecordset.h>
#include <Databases.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <basADODB.h>
#include <frmPickF1.h>

#include <gtest/gtest.h>

using platform::FlexGrid;
using testsupport::press;

namespace {

// Runs the modal pick window with handlers queued in windowActions before each PickList or
// PickItem call, then checks the Boolean answer and the caller's item text. PickList shows the
// rows the caller has put into the shared instance's grid, while PickItem fills them from a record
// set. Because that instance keeps its rows between calls, each test starts by unloading it.
class PickF1Test : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        frmPickF1::instance().Unload();
    }

    // As the order screen fills the list before each use.
    static void fillTableKinds()
    {
        FlexGrid* list = frmPickF1::instance().fgCode;
        // Emptied first, since rows from an earlier use would otherwise stay above the new ones.
        // The first text added becomes row 0 and the second row 1.
        list->setRows(0);
        list->AddItem(QStringLiteral("外帶"));
        list->AddItem(QStringLiteral("內用"));
    }

    static FlexGrid* grid(QWidget* window) { return testsupport::control<FlexGrid>(window, QStringLiteral("fgCode")); }
};

TEST_P(PickF1Test, ATouchOnARowPicksItsText)
{
    fillTableKinds();
    windowActions.push_back([](QWidget* window) {
        testsupport::saveScreenshot(window, QStringLiteral("frmPickF1"));
        testsupport::touchCell(grid(window), 1);
    });
    QString item = QStringLiteral("kept");
    ASSERT_TRUE(frmPickF1::instance().PickList(item));
    EXPECT_EQ(item, QStringLiteral("內用"));

    // The touch goes to row 0 this time, so the answer cannot be a leftover of the first pick.
    windowActions.push_back([](QWidget* window) { testsupport::doubleTouchCell(grid(window), 0); });
    ASSERT_TRUE(frmPickF1::instance().PickList(item)) << "the same rows show again without a refill";
    EXPECT_EQ(item, QStringLiteral("外帶")) << "a double touch picks once";
    // Two calls, two windows: the second half of the double touch opened nothing more.
    EXPECT_EQ(shownWindows.size(), 2);
}

TEST_P(PickF1Test, TouchesBesideTheRowsPickNothingAndEveryWayOutAnswersNo)
{
    fillTableKinds();
    bool upAfterMiss = false;
    windowActions.push_back([&](QWidget* window) {
        testsupport::touchBelowRows(grid(window));  // no current row yet, and no row under the touch
        // Noted inside the handler, because the window is closed by the time PickList returns.
        upAfterMiss = window->isVisible();
        press(window, QStringLiteral("cmdCancel"));
    });
    QString item = QStringLiteral("kept");
    EXPECT_FALSE(frmPickF1::instance().PickList(item));
    EXPECT_TRUE(upAfterMiss);

    windowActions.push_back([](QWidget* window) { testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); });
    EXPECT_FALSE(frmPickF1::instance().PickList(item));
    windowActions.push_back([](QWidget* window) { window->close(); });
    EXPECT_FALSE(frmPickF1::instance().PickList(item));
    // One check covers all three ways out: cancel, Escape and the close box each had the chance to
    // overwrite the text.
    EXPECT_EQ(item, QStringLiteral("kept"));
    EXPECT_EQ(frmPickF1::instance().fgCode->Rows(), 0) << "the close box unloaded it: loaded again with an empty list";
}

TEST_P(PickF1Test, AHeadingGivenOverwritesRowZero)
{
    fillTableKinds();
    QString rowZero;
    windowActions.push_back([&](QWidget* window) {
        // The heading replaces the first row and does not push the list down: 外帶 is lost and 內用 is
        // still row 1. A caller that passes a heading has to keep row 0 free for it.
        rowZero = grid(window)->TextMatrix(0, 0);
        testsupport::touchCell(grid(window), 1);
    });
    QString item;
    ASSERT_TRUE(frmPickF1::instance().PickList(item, QStringLiteral("桌別")));
    EXPECT_EQ(rowZero, QStringLiteral("桌別"));
    EXPECT_EQ(item, QStringLiteral("內用"));
}

TEST_P(PickF1Test, PickItemListsTheFirstFieldAndAnEmptyRecordSetShowsNothing)
{
    // The condition is false for every row, which gives a record set that has its field but no
    // records.
    platform::AdoRecordset none = basADODB::gCnn.execute(QStringLiteral("SELECT 'x' AS Item WHERE 1 = 0"));
    QString item = QStringLiteral("kept");
    EXPECT_FALSE(frmPickF1::instance().PickItem(none, item));
    // No handler is queued for this call, so the window must not come up at all.
    EXPECT_TRUE(shownWindows.isEmpty());

    // Sorting by N fixes the Null as the second record, which is row 1 in the grid.
    platform::AdoRecordset records = basADODB::gCnn.execute(
        QStringLiteral("SELECT '牛肉麵' AS Item, 1 AS N UNION ALL SELECT NULL, 2 UNION ALL SELECT '滷肉飯', 3 ORDER BY N"));
    int rowsShown = 0;
    windowActions.push_back([&](QWidget* window) {
        rowsShown = grid(window)->Rows();
        testsupport::touchCell(grid(window), 1);
    });
    ASSERT_TRUE(frmPickF1::instance().PickItem(records, item));
    EXPECT_EQ(rowsShown, 3);
    EXPECT_EQ(item, QString()) << "a Null shows as an empty row and picks as an empty text";
    // Filling the list reads the record set to its end; a caller who wants the records again must
    // move back first.
    EXPECT_TRUE(records.eof());
}

// The TEST_P cases run only for the engines listed here.
INSTANTIATE_TEST_SUITE_P(SQLite, PickF1Test, ::testing::Values(testsupport::Engine::SQLite), testsupport::engineName);

}  // namespace
