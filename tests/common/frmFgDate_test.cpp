// The touch calendar frmFgDate: the month layout (weeks from Sunday, five or
// six week rows), picking a day by touch, the month arrows, what stays from
// one use to the next, and the ways out.
#include <FlexGrid.h>
#include <FormActions.h>
#include <TestSupport.h>
#include <Twips.h>
#include <frmFgDate.h>

#include <QLabel>
#include <gtest/gtest.h>

using platform::FlexGrid;
using testsupport::press;

namespace {

class CalendarTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();  // today is 2024/03/05
        // The calendar is a shared instance that remembers its last date, so without this a test
        // would open where the one before it left off.
        frmFgDate::instance().Unload();
    }

    static FlexGrid* grid(QWidget* window) { return testsupport::control<FlexGrid>(window, QStringLiteral("fgCal")); }
    static QString label(QWidget* window, const char* name)
    {
        return testsupport::control<QLabel>(window, QString::fromLatin1(name))->text();
    }

    // The cell of a day in the shown month.
    static std::pair<int, int> cellOf(FlexGrid* grid, int day)
    {
        // Starts at row 1 because row 0 holds the names of the weekdays. A day that is not on the
        // grid gives -1 for both values, which the layout test uses to show that a day is absent.
        for (int row = 1; row < grid->Rows(); ++row)
            for (int col = 0; col < 7; ++col)
                if (grid->TextMatrix(row, col) == QString::number(day))
                    return {row, col};
        return {-1, -1};
    }
};

TEST_F(CalendarTest, TheMonthLayoutStartsOnSundayAndUsesFiveOrSixWeeks)
{
    // The last cell follows from the first: add the last day less 1 to firstCol, then divide by 7.
    // The quotient plus 1 is the row and the remainder is the column. June 2024 gives 6 + 29 = 35,
    // so row 6, column 0; February 2024 gives 4 + 28 = 32, so row 5, column 4.
    const struct {
        int year, month;
        int firstCol;     // column of day 1 (row 1)
        int lastDay, lastRow, lastCol;
    } months[] = {
        {2024, 9, 0, 30, 5, 1},   // starts on Sunday
        {2024, 6, 6, 30, 6, 0},   // starts on Saturday: day 2 in row 2, column 0; 30 days reach row 6
        {2024, 3, 5, 31, 6, 0},   // 31 days from Friday reach row 6
        {2024, 2, 4, 29, 5, 4},   // a leap February
        {2023, 2, 3, 28, 5, 2},
    };
    frmFgDate& calendar = frmFgDate::instance();
    // The same grid is filled again for every month, without showing the window. Days of the month
    // before would show up in the checks if DoCalendar left them standing, such as a 30 when
    // February follows March.
    FlexGrid* cal = calendar.fgCal;
    for (const auto& m : months) {
        calendar.DoCalendar(QDate(m.year, m.month, 1));
        const QString which = QStringLiteral("%1/%2").arg(m.year).arg(m.month);
        EXPECT_EQ(cal->TextMatrix(1, m.firstCol), QStringLiteral("1")) << which.toStdString();
        // A month that starts on Sunday has no cell to the left of day 1.
        if (m.firstCol > 0) {
            EXPECT_EQ(cal->TextMatrix(1, m.firstCol - 1), QString()) << "cells before day 1 stay empty";
        }
        EXPECT_EQ(cellOf(cal, m.lastDay), std::make_pair(m.lastRow, m.lastCol)) << which.toStdString();
        EXPECT_EQ(cellOf(cal, m.lastDay + 1).first, -1) << "no day after the last";
        // The height below the heading is shared by five or six weeks. All six rows get that
        // height, so in a month of five weeks the sixth row lies below the visible part of the
        // grid.
        const int weeks = m.lastRow == 6 ? 6 : 5;
        const int expected = (platform::Twips::height(cal) - cal->RowHeight(0)) / weeks;
        // One pixel in twips is allowed as the difference, which absorbs rounding of the row
        // heights.
        for (int row = 1; row <= 6; ++row)
            EXPECT_NEAR(cal->RowHeight(row), expected, platform::Twips::kPerPixel) << which.toStdString();
        EXPECT_EQ(calendar.Label1->text(), QStringLiteral("%1年 %2月").arg(m.year).arg(m.month));
    }
    // 1 June 2024 is a Saturday, so the 2nd has to move on to the first column of the next row.
    calendar.DoCalendar(QDate(2024, 6, 1));
    EXPECT_EQ(cal->TextMatrix(2, 0), QStringLiteral("2"));
    const QStringList heading = {QStringLiteral("週日"), QStringLiteral("週一"), QStringLiteral("週二"), QStringLiteral("週三"),
                                 QStringLiteral("週四"), QStringLiteral("週五"), QStringLiteral("週六")};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(cal->TextMatrix(0, col), heading[col]);
}

TEST_F(CalendarTest, ATouchOnADayPicksIt)
{
    QString openedOn, marked;
    // The opening state is read first, because the touch on a day ends the calendar. No button is
    // pressed afterwards: PickDate returns true through the touch alone.
    windowActions.push_back([&](QWidget* window) {
        FlexGrid* cal = grid(window);
        openedOn = label(window, "lblDate");
        // The marked day is the grid's current cell.
        marked = cal->TextMatrix(cal->Row(), cal->Col());
        testsupport::saveScreenshot(window, QStringLiteral("frmFgDate"));
        // March 2024 starts in column 5, so the 20th has the index 5 + 19 = 24 and lies in row 4,
        // column 3.
        const auto [row, col] = cellOf(cal, 20);
        testsupport::touchCell(cal, row, col);
    });
    EXPECT_TRUE(frmFgDate::instance().PickDate(QStringLiteral("2024/03/05")));
    EXPECT_EQ(openedOn, QStringLiteral("2024/03/05"));
    EXPECT_EQ(marked, QStringLiteral("5")) << "the given day is marked";
    EXPECT_EQ(frmFgDate::instance().DATEPICKED.toDate(), QDate(2024, 3, 20));
    EXPECT_EQ(frmFgDate::instance().lblDate->text(), QStringLiteral("2024/03/20"));
}

TEST_F(CalendarTest, TheHeadingAndEmptyCellsPickNothingAndLeavingKeepsTheLastPick)
{
    // A date far from the shown month, so that any pick made by mistake would be noticed.
    frmFgDate::instance().DATEPICKED = QDate(2020, 1, 1);
    bool upAfterTouches = false;
    windowActions.push_back([&](QWidget* window) {
        FlexGrid* cal = grid(window);
        testsupport::touchCell(cal, 0, 3);   // the heading
        testsupport::touchCell(cal, 1, 0);   // March 2024 starts on Friday: an empty cell
        // Read before cmdExit: still being visible shows that neither touch was taken as a pick.
        upAfterTouches = window->isVisible();
        press(window, QStringLiteral("cmdExit"));
    });
    EXPECT_FALSE(frmFgDate::instance().PickDate(QDate(2024, 3, 9)));
    EXPECT_TRUE(upAfterTouches);
    EXPECT_EQ(frmFgDate::instance().DATEPICKED.toDate(), QDate(2020, 1, 1));

    // Here Esc ends the calendar, and it counts as leaving without a pick.
    windowActions.push_back([](QWidget* window) { testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); });
    EXPECT_FALSE(frmFgDate::instance().PickDate()) << "Esc presses 離開";
}

// 31 January goes to 29 February, then back to 29 January and 29 December. The day cut down in the
// short month is not restored, or the last date would be 31 December.
TEST_F(CalendarTest, TheArrowsMoveByCalendarMonthsAndTheNextUseOpensWhereTheLastLeft)
{
    QStringList dates;
    windowActions.push_back([&](QWidget* window) {
        press(window, QStringLiteral("imgNext"));
        dates << label(window, "lblDate") << label(window, "Label1");
        press(window, QStringLiteral("imgPrev"));
        press(window, QStringLiteral("imgPrev"));
        dates << label(window, "lblDate");
        press(window, QStringLiteral("cmdExit"));
    });
    EXPECT_FALSE(frmFgDate::instance().PickDate(QStringLiteral("2024/01/31")));
    EXPECT_EQ(dates, (QStringList{QStringLiteral("2024/02/29"), QStringLiteral("2024年 2月"), QStringLiteral("2023/12/29")}))
        << "31 January forward is the last day of February";

    QString reopened, markedDay;
    // The calendar was left with cmdExit and nothing was picked, yet the month and day reached
    // with the arrows are still there.
    windowActions.push_back([&](QWidget* window) {
        reopened = label(window, "lblDate");
        markedDay = grid(window)->TextMatrix(grid(window)->Row(), grid(window)->Col());
        press(window, QStringLiteral("cmdExit"));
    });
    frmFgDate::instance().PickDate();
    EXPECT_EQ(reopened, QStringLiteral("2023/12/29")) << "without a date it opens as the last use left it";
    EXPECT_EQ(markedDay, QStringLiteral("29"));

    // The last use stood on 29 December 2023, so opening on today shows that an unreadable text is
    // not treated like a missing date.
    windowActions.push_back([&](QWidget* window) {
        reopened = label(window, "lblDate");
        press(window, QStringLiteral("cmdExit"));
    });
    frmFgDate::instance().PickDate(QStringLiteral("abc"));
    EXPECT_EQ(reopened, QStringLiteral("2024/03/05")) << "a text that is no date opens on today";
}

// Closing the window differs from cmdExit: both make PickDate return false, but here the date is
// lost. Otherwise the second use would open on 2025/07/04.
TEST_F(CalendarTest, TheCloseBoxUnloadsAndTheNextUseOpensOnToday)
{
    windowActions.push_back([](QWidget* window) { window->close(); });
    EXPECT_FALSE(frmFgDate::instance().PickDate(QDate(2025, 7, 4)));
    QString reopened;
    windowActions.push_back([&](QWidget* window) {
        reopened = label(window, "lblDate");
        press(window, QStringLiteral("cmdExit"));
    });
    frmFgDate::instance().PickDate();
    EXPECT_EQ(reopened, QStringLiteral("2024/03/05"));
}

}  // namespace
