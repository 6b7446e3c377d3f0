/*
 * Exercises a spreadsheet-like grid on a shown widget: rows and their data, sizes in twips,
 * colours, saving, mouse and keyboard, scrolling and the fitting of texts and columns. Each test
 * starts from the fixture's fresh grid of three columns with one fixed heading row, and usually
 * adds rows before it acts. Input goes through synthetic events sent to the viewport or the grid,
 * and results are read back from the cells, from signals or from pixels. Where layout decides the
 * outcome, pending events are processed before anything is measured.
 */
#include <AppError.h>
#include <Cp950.h>
#include <FlexGrid.h>
#include <Twips.h>
#include <VbColor.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <TestSupport.h>

using platform::FlexGrid;

namespace {

// A grid on screen (offscreen platform) with a heading row and rows of items.
class FlexGridTest : public ::testing::Test {
protected:
    // The columns exist before the format string gives them headings and alignments: ^ centred, <
    // left, > right. Showing the grid and processing events settles the layout, so that positions
    // in pixels can be used at once.
    void SetUp() override
    {
        grid.resize(320, 200);
        grid.setCols(3);
        grid.setRows(1);
        grid.setFixedRows(1);
        grid.setFormatString(QStringLiteral("^數量|<品名|>價格"));
        grid.show();
        QApplication::processEvents();
    }

    // Both %1 take the row's number and %2 ten times it: on a grid with only its heading, row 2
    // gets "2", "菜2" and "20". Tests rely on that match between row number and text.
    void addRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            grid.AddItem(QStringLiteral("%1\t菜%1\t%2\t").arg(i).arg(i * 10));
    }

    // The point is in viewport coordinates, so it belongs to events sent to grid.viewport(), and
    // it must be asked for again after scrolling or resizing.
    QPoint cellCentre(int row, int col) const
    {
        return QPoint(grid.columnViewportPosition(col) + grid.columnWidth(col) / 2,
                      grid.rowViewportPosition(row) + grid.rowHeight(row) / 2);
    }

    static void mouse(QWidget* target, QEvent::Type type, const QPoint& at)
    {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    static void click(QWidget* target, const QPoint& at)
    {
        mouse(target, QEvent::MouseButtonPress, at);
        mouse(target, QEvent::MouseButtonRelease, at);
    }

    // Follows Qt's order for a real double click: press, release, double click, release. The
    // leading click is what lets a test see one Click before the DblClick.
    static void doubleClick(QWidget* target, const QPoint& at)
    {
        click(target, at);
        mouse(target, QEvent::MouseButtonDblClick, at);
        mouse(target, QEvent::MouseButtonRelease, at);
    }

    FlexGrid grid;
};

TEST_F(FlexGridTest, AddItemSplitsTabSeparatedTextIntoCellsAndInsertsAtAnIndex)
{
    grid.AddItem(QStringLiteral("2\t牛肉麵\t150\t"));       // a loader's line ends with a tab
    grid.AddItem(QStringLiteral("1\t\t\textra\tparts"));     // empty cells; parts beyond Cols dropped
    grid.AddItem(QStringLiteral("0\t許功蓋"), 1);              // inserted before row 1
    // The last item went in at row 1 and pushed the two earlier ones down, so the first column now
    // reads 0, 2, 1 under the heading.
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("品名")) << "the heading stays";
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("許功蓋"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QString());
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("牛肉麵"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("150"));
    EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.TextMatrix(3, 1), QString());

    grid.setClipSeparators(QStringLiteral("|;"));
    grid.AddItem(QStringLiteral("a|b\tc|d"));
    EXPECT_EQ(grid.TextMatrix(4, 1), QStringLiteral("b\tc")) << "the clip separator replaces the tab";
}

TEST_F(FlexGridTest, RowDataTravelsWithItsRowAndRemoveItemTakesTheCurrentRow)
{
    addRows(3);
    for (int row = 1; row <= 3; ++row)
        grid.setRowData(row, row * 100);
    EXPECT_FALSE(grid.RowData(0).isValid()) << "a row never marked holds Empty";

    // The marks 100, 200, 300 move down with their rows to 2, 3 and 4. Removing row 2 below then
    // takes 菜1 with its 100, and 菜2 with its 200 moves up into its place.
    grid.AddItem(QStringLiteral("new"), 1);
    EXPECT_FALSE(grid.RowData(1).isValid());
    EXPECT_EQ(grid.RowData(2).toInt(), 100);

    grid.setRow(2);
    grid.RemoveItem();
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("菜2"));
    EXPECT_EQ(grid.RowData(2).toInt(), 200);
    EXPECT_EQ(grid.Row(), 2) << "the row number stays where it was";

    // From here the rows are the heading, "new", 菜2 and 菜3. Taking away row 3 leaves row 2
    // current; taking row 2 itself makes row 1 the last and so the current one.
    grid.RemoveItem(3);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Row(), 2);
    grid.RemoveItem(2);
    EXPECT_EQ(grid.Row(), 1) << "a current row past the end moves to the last row";
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Row(), -1) << "only the heading is left: no current row";
    EXPECT_THROW(grid.RemoveItem(), platform::AppError);
}

TEST_F(FlexGridTest, CuttingRowsKeepsTheHeadingAndDropsTheCurrentRow)
{
    addRows(5);
    grid.setRow(4);
    // Three rows are 0 to 2, so the current row 4 is gone and the last remaining row becomes
    // current.
    grid.setRows(3);
    EXPECT_EQ(grid.Row(), 2);
    grid.setRows(grid.FixedRows());
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("數量"));

    grid.setRows(0);
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.FixedRows(), 0) << "no rows, no fixed rows";
    grid.AddItem(QStringLiteral("x"));
    EXPECT_EQ(grid.Row(), -1) << "adding rows makes none current";
    EXPECT_FALSE(grid.isFixedCell(0, 1)) << "an item added to an emptied grid is no heading";
    // One row is left at this point; fixing two makes the grid grow to hold them.
    grid.setFixedRows(2);
    EXPECT_EQ(grid.Rows(), 2);
}

TEST_F(FlexGridTest, WidthsAndHeightsAreInTwipsAndATinyRowIsHidden)
{
    addRows(3);
    // Fifteen twips make a pixel here: 3150 / 15 = 210.
    grid.setColWidth(1, 3150);
    EXPECT_EQ(grid.columnWidth(1), 210);
    EXPECT_EQ(grid.ColWidth(1), 3150);
    // Ten twips are less than a pixel, yet the column keeps one pixel and is not hidden; a row
    // that small, below, is hidden and reports height 0.
    grid.setColWidth(2, 10);  // the order grids' data columns: practically invisible
    EXPECT_EQ(grid.columnWidth(2), 1);

    grid.setRowHeight(2, 600);
    EXPECT_EQ(grid.RowHeight(2), 600);
    grid.setRowHeight(2, 1);  // a deleted row of an edit grid
    EXPECT_TRUE(grid.isRowHidden(2));
    EXPECT_EQ(grid.RowHeight(2), 0);
    EXPECT_EQ(grid.RowPos(3), grid.RowPos(2)) << "the hidden row takes no room";
    grid.setRowHeight(2, 300);
    EXPECT_FALSE(grid.isRowHidden(2));
    EXPECT_EQ(grid.RowPos(3) - grid.RowPos(2), 300);
}

TEST_F(FlexGridTest, HiddenColumnsKeepTheirTextsAndSave)
{
    addRows(1);
    grid.setColHidden(2, true);
    EXPECT_TRUE(grid.ColHidden(2));
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("10"));
    grid.AutoSize(0, 2);
    EXPECT_TRUE(grid.isColumnHidden(2)) << "sizing leaves a hidden column hidden";
    grid.setColHidden(2, false);
    // Qt reports width 0 for a hidden column, so a positive width shows that a usable one came
    // back.
    EXPECT_GT(grid.columnWidth(2), 0);
}

TEST_F(FlexGridTest, CellColoursAndBoldCoverTheirRangeOnly)
{
    addRows(3);
    // With the top bit set the value names a system colour, here the button face, instead of
    // holding red, green and blue bytes.
    const QColor mark = platform::VbColor::toColor(0x8000000F);
    const QColor red = platform::VbColor::toColor(0x000000FF);
    EXPECT_FALSE(grid.CellBackColor(1, 0).isValid()) << "no colour of its own";
    // A range is first row, first column, last row, last column, with both ends included: this one
    // is the whole of row 2, the next two are columns 0 and 1 of row 3.
    grid.setCellBackColor(2, 0, 2, 2, mark);
    grid.setCellForeColor(3, 0, 3, 1, red);
    grid.setCellFontBold(3, 0, 3, 1, true);
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(grid.CellBackColor(2, col), mark);
        EXPECT_FALSE(grid.CellBackColor(1, col).isValid());
    }
    EXPECT_EQ(red, QColor(255, 0, 0));
    EXPECT_EQ(grid.CellForeColor(3, 1), red);
    EXPECT_FALSE(grid.CellForeColor(3, 2).isValid());
    EXPECT_TRUE(grid.CellFontBold(3, 0));
    EXPECT_FALSE(grid.CellFontBold(3, 2));

    grid.setFontSize(14);  // a font change keeps the bold marks
    EXPECT_TRUE(grid.CellFontBold(3, 1));
    EXPECT_DOUBLE_EQ(grid.FontSize(), 14);
    // Row 9 does not exist in a grid of four rows: the far corner of a range must be valid too,
    // not just its start.
    EXPECT_THROW(grid.setCellBackColor(0, 0, 9, 0, mark), platform::AppError);
}

TEST_F(FlexGridTest, SaveGridWritesCommaTextInCp950AndReplacesTheFile)
{
    grid.AddItem(QStringLiteral("1\t許功蓋, 大碗\t\"特\"價"));
    grid.AddItem(QStringLiteral("2\t餐\t"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grid.csv"));
    {
        // The block closes this file before the grid saves, so the old bytes are on disk by then.
        // They are longer than the new text, so a save that did not cut the file would leave a
        // tail and fail the comparison.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new one ........................................");
    }
    grid.SaveGrid(path, FlexGrid::flexFileCommaText);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A field with a comma or a quote is put in quotes and its own quotes are doubled; others stay
    // bare. The empty price of the second item still leaves its comma, and the heading is saved
    // like a row.
    EXPECT_EQ(saved.readAll(), platform::Cp950::encode(QStringLiteral(
                                   "數量,品名,價格\r\n1,\"許功蓋, 大碗\",\"\"\"特\"\"價\"\r\n2,餐,\r\n")));

    grid.SaveGrid(path, FlexGrid::flexFileTabText);
    saved.seek(0);
    saved.close();
    // Opened again by name, so that the read sees the file now at the path, whether it was
    // rewritten or replaced.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith(platform::Cp950::encode(QStringLiteral("數量\t品名\t價格\r\n"))));
    EXPECT_THROW(grid.SaveGrid(folder.filePath(QStringLiteral("no/such/folder.csv")), FlexGrid::flexFileCommaText),
                 platform::AppError);
}

TEST_F(FlexGridTest, AClickMakesTheTouchedRowCurrentAndADoubleClickFollowsOneClick)
{
    addRows(3);
    QStringList events;
    // The rows are read while the signal is being handled, so "Click 2/2" also proves that the
    // current row is set before Click goes out.
    QObject::connect(&grid, &FlexGrid::Click, [&] { events << QStringLiteral("Click %1/%2").arg(grid.Row()).arg(grid.MouseRow()); });
    QObject::connect(&grid, &FlexGrid::DblClick, [&] { events << QStringLiteral("DblClick %1").arg(grid.Row()); });

    click(grid.viewport(), cellCentre(2, 1));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);

    click(grid.viewport(), QPoint(10, grid.rowViewportPosition(3) + grid.rowHeight(3) + 20));
    EXPECT_EQ(grid.Row(), 2) << "a click below the last row leaves the current row";
    EXPECT_EQ(grid.MouseRow(), -1);

    doubleClick(grid.viewport(), cellCentre(3, 0));
    // The click on the empty area is still reported, with mouse row -1 and the current row
    // unchanged; the double click adds one Click and one DblClick, not two Clicks.
    EXPECT_EQ(events, (QStringList{QStringLiteral("Click 2/2"), QStringLiteral("Click 2/-1"), QStringLiteral("Click 3/3"),
                                   QStringLiteral("DblClick 3")}));
}

TEST_F(FlexGridTest, TheHeadingStaysInPlaceWhileRowsScrollUnderIt)
{
    addRows(40);
    // The fixed row is shown by a table view of its own, a child of the grid, which is why a click
    // on the heading below goes to that view's viewport and not to the grid's.
    auto* heading = grid.findChild<QTableView*>();
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->isVisible());
    EXPECT_EQ(heading->height(), grid.rowHeight(0));
    EXPECT_EQ(grid.TopRow(), 1);

    grid.setTopRow(20);
    QApplication::processEvents();
    EXPECT_EQ(grid.TopRow(), 20);
    EXPECT_EQ(grid.rowViewportPosition(20), grid.rowHeight(0)) << "row 20 right under the heading";

    QStringList clicks;
    QObject::connect(&grid, &FlexGrid::Click, [&] { clicks << QStringLiteral("%1/%2").arg(grid.MouseRow()).arg(grid.Row()); });
    click(heading->viewport(), QPoint(5, heading->height() / 2));
    EXPECT_EQ(clicks, QStringList{QStringLiteral("0/-1")}) << "a click on the heading is a click on row 0, no current row";

    // Asking for the last row on top cannot be met, since that would leave empty room below it:
    // the bar stops at its maximum with the last row in view.
    grid.setTopRow(grid.Rows() - 1);
    QApplication::processEvents();
    EXPECT_LT(grid.TopRow(), grid.Rows() - 1) << "scrolling stops when the last row is in view";
    EXPECT_GE(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
    testsupport::saveScreenshot(&grid, QStringLiteral("FlexGrid_scrolled"));
}

TEST_F(FlexGridTest, KeyDownReportsTheOriginalsKeyCodeAndCanTakeTheKey)
{
    addRows(3);
    grid.setRow(1);
    QList<int> codes;
    // The key code arrives by reference, so a handler can change it; setting 0 is how it takes the
    // key. It is recorded first, so 13 still appears in the list.
    QObject::connect(&grid, &FlexGrid::KeyDown, [&](int& keyCode, int) {
        codes << keyCode;
        if (keyCode == 13)
            keyCode = 0;
    });
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&grid, &down);
    EXPECT_EQ(grid.Row(), 2) << "arrows move the current row";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&grid, &enter);
    // The keypad modifier matters: it tells the keypad's star, code 106, from a star typed on the
    // main keys.
    QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier);
    QApplication::sendEvent(&grid, &star);
    EXPECT_EQ(codes, (QList<int>{40, 13, 106}));
}

TEST_F(FlexGridTest, AutoSizeFitsTheLongestTextAndFormatStringAligns)
{
    grid.AddItem(QStringLiteral("1\t一二三四五六七八九十一二三四五\t5"));
    // 150 twips are 10 pixels, far too narrow for the text, so AutoSize has to widen the column to
    // pass.
    grid.setColWidth(1, 150);
    grid.AutoSize(0, 1);
    EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(QStringLiteral("一二三四五六七八九十一二三四五")));
    EXPECT_EQ(grid.ColAlignment(0), FlexGrid::flexAlignCenterCenter);
    EXPECT_EQ(grid.ColAlignment(1), FlexGrid::flexAlignLeftCenter);
    EXPECT_EQ(grid.ColAlignment(2), FlexGrid::flexAlignRightCenter);
    EXPECT_EQ(grid.cellAlignment(1, 0, QString()), Qt::AlignHCenter | Qt::AlignVCenter);
    // Under the general alignment the text of each cell decides its side; under the centred column
    // checked above the text plays no part.
    grid.setColAlignment(1, FlexGrid::flexAlignGeneral);
    EXPECT_EQ(grid.cellAlignment(1, 1, QStringLiteral("12.5")), Qt::AlignRight | Qt::AlignVCenter) << "numbers right";
    EXPECT_EQ(grid.cellAlignment(1, 1, QStringLiteral("菜")), Qt::AlignLeft | Qt::AlignVCenter) << "texts left";
    testsupport::saveScreenshot(&grid, QStringLiteral("FlexGrid_autosize"));
}

// Prepared rows are painted in the button face's grey: the area below the
// rows is the darker grey of the application workspace, so they stand out.
TEST_F(FlexGridTest, RowsInTheButtonFacesGreyStandOutFromTheEmptyArea)
{
    addRows(2);
    grid.setCellBackColor(1, 0, 2, 2, platform::VbColor::toColor(0x8000000F));
    QApplication::processEvents();
    const QImage shown = grid.viewport()->grab().toImage();
    // Sampled a third of a column right of the centre, away from the short left-aligned text, so
    // that the background is read and not a glyph. The second sample lies 5 pixels above the
    // viewport's lower edge, under the rows.
    const QColor row = shown.pixelColor(cellCentre(1, 1) + QPoint(grid.columnWidth(1) / 3, 0));
    const QColor empty = shown.pixelColor(QPoint(grid.viewport()->width() / 2, grid.viewport()->height() - 5));
    EXPECT_GE(row.lightness() - empty.lightness(), 40)
        << "row " << row.name().toStdString() << ", empty area " << empty.name().toStdString();
}

// The installed faces are not the designed ones to the pixel: a time or a
// heading a little wider than its column is drawn smaller, never cut.
TEST_F(FlexGridTest, TextsWiderThanTheirColumnAreDrawnSmallerAndWhole)
{
    grid.setFontSize(12);
    grid.AddItem(QStringLiteral("1	13:45	10"));
    grid.setTextMatrix(0, 1, QStringLiteral("點菜時間"));
    struct Case {
        int row;
        int widthTwips;
        bool smaller;
    } const cases[] = {{1, 1500, false}, {1, 560, true}, {0, 1500, false}, {0, 800, true}};
    // The widths 1500, 560 and 800 twips are about 100, 37 and 53 pixels. At the widest both texts
    // keep the grid's font; at the narrower ones the drawn font must shrink until the text fits
    // with 2 pixels to spare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthTwips);
        grid.setColWidth(1, c.widthTwips);
        const QFont drawn = grid.cellFont(c.row, 1);
        EXPECT_EQ(QFontInfo(drawn).pixelSize() < QFontInfo(grid.font()).pixelSize(), c.smaller);
        EXPECT_LE(QFontMetrics(drawn).horizontalAdvance(grid.TextMatrix(c.row, 1)), grid.columnWidth(1) - 2);
    }
}

// A design that gave only some columns a width: the others share what is
// left, so the grid shows every column without a scroll bar; too little
// room for them and they keep their width and the grid scrolls.
TEST_F(FlexGridTest, ColumnsWithoutAWidthShareTheRoomTheOthersLeave)
{
    // Column 0 gets a given width of 100 pixels and column 3 is hidden, so columns 1 and 2 are the
    // ones that share.
    grid.setCols(4);
    addRows(2);
    grid.setColWidth(0, 1500);
    grid.setColHidden(3, true);
    const int standard = grid.columnWidth(1);
    struct Case {
        int gridWidth;
        bool scrolls;
    } const cases[] = {{400, false}, {220, false}, {120, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridWidth);
        grid.resize(c.gridWidth, 200);
        QApplication::processEvents();
        const int room = grid.viewport()->width() - grid.columnWidth(0);
        if (c.scrolls) {
            EXPECT_EQ(grid.columnWidth(1), standard);
            EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
        } else {
            // The standard width is an upper limit, so a wide grid does not stretch the columns.
            // At 220 about 120 pixels are left, some 60 for each; at 120 only about 20 are left,
            // and the branch above expects the standard width and a scroll bar.
            EXPECT_EQ(grid.columnWidth(1), std::min(standard, room / 2));
            EXPECT_EQ(grid.columnWidth(2), grid.columnWidth(1));
            EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
        }
    }
    EXPECT_EQ(grid.ColWidth(0), 1500) << "a given width stays";
}

// A counter's list that keeps its columns in view: whatever the texts,
// nothing lies beyond the grid's width (the vertical bar's room left free
// when the rows need it) and the grid never scrolls sideways; each column
// gives up the same share, so the time and the quantity stay whole beside
// a long dish name, and only a remark longer than twice the room loses its
// end. On a form at twice its design the bars are twice as thick.
TEST_F(FlexGridTest, ColumnsInViewShareTheWidthAndKeepShortTextsWhole)
{
    grid.setCols(4);
    grid.setColumnsInView(true);
    struct Case {
        QString remark;
        int rows;
        bool remarkWhole;
    } const cases[] = {
        {QStringLiteral("少辣"), 2, true},
        {QStringLiteral("不要香菜多加辣醬另外放"), 2, true},
        {QStringLiteral("不要香菜多加辣醬另外放").repeated(4), 2, false},
        {QStringLiteral("不要香菜多加辣醬另外放"), 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remark.size());
        // Cuts away the rows of the case before and keeps the heading, so that row 1 below belongs
        // to this case.
        grid.setRows(1);
        for (int row = 0; row < c.rows; ++row)
            grid.AddItem(QStringLiteral("13:45\t2\t招牌紅燒牛肉麵\t") + c.remark);
        grid.AutoSize(0, 3);
        QApplication::processEvents();
        int right = 0;
        for (int col = 0; col < 4; ++col)
            right += grid.columnWidth(col);
        // The viewport is already narrower by the vertical bar when that is shown, so the 40-row
        // case checks that its room is left free.
        EXPECT_LE(right, grid.viewport()->width());
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        for (int col = 0; col < 4; ++col) {
            const QString text = grid.TextMatrix(1, col);
            const bool whole =
                QFontMetrics(grid.cellFont(1, col)).horizontalAdvance(text) <= grid.columnWidth(col) - 2;
            // Time, quantity and dish name must fit in every case; whether the remark does is set
            // by the case. The 2 pixels are the margin a text needs within its column.
            EXPECT_EQ(whole, col < 3 || c.remarkWhole) << text.toStdString();
        }
    }
    // The last case left 40 items in the grid, so the vertical bar is in use and its width can be
    // measured; a case with few rows put last would take that away.
    const int extent = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid.setDesignScale(2);
    QApplication::processEvents();
    EXPECT_NEAR(grid.verticalScrollBar()->width(), 2 * extent, 1);
}

TEST_F(FlexGridTest, CellsOutsideTheGridAreRefusedWithTheControlsError)
{
    try {
        // FAIL returns from the test and does not throw, so the catch below sees nothing but the
        // grid's own error.
        grid.TextMatrix(5, 0);
        FAIL() << "no error";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.number(), 381);
    }
    // The grid holds one row and three columns here, so column 3, insert index 7 and row 2 are all
    // past the end.
    EXPECT_THROW(grid.setTextMatrix(0, 3, QString()), platform::AppError);
    EXPECT_THROW(grid.AddItem(QString(), 7), platform::AppError);
    EXPECT_THROW(grid.setRow(2), platform::AppError);
}

}  // namespace
