// The served-orders list and the pre-order list, opened from the order
// screen's tool bar on both engines: what they list, taking a serve mark
// back, releasing a pre-order, the refusals, and the poll held while a list
// is open.
#include "OrderScreenFixture.h"

#include <FlexGrid.h>
#include <FormActions.h>
#include <OrderScreenActions.h>
#include <VbRuntime.h>
#include <fmOrderList11.h>
#include <fmOrderListZAN.h>

#include <gtest/gtest.h>

using testsupport::answerConfirmBox;
using testsupport::press;
using testsupport::touchCell;
using zantest::OrderScreenTest;

namespace {

// Joins the cells of each row with "|" so that a whole grid compares as one list of strings. Row 0
// is the heading, so entry n of the result is grid row n, the same number touchCell takes.
QStringList gridRows(const platform::FlexGrid* grid)
{
    QStringList rows;
    for (int row = 0; row < grid->Rows(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->Cols(); ++col)
            cells << grid->TextMatrix(row, col);
        rows << cells.join(u'|');
    }
    return rows;
}

// Gives a moment on 2024/03/05, the day addItem puts an order on unless the case names another, so
// only the hour and minute decide whether a serve time falls within the last hour.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second));
}

class OrderListsTest : public OrderScreenTest {
protected:
    // Works on the base fixture's screen, which is constructed before this member. What the clicks
    // do to the screen is read back from screen.events, refills and headerMessages.
    ZAN::OrderScreenActions actions{screen};
    // The texts of the question and refusal boxes, collected over all openings within one test.
    // Checks after a second opening therefore look at the size or the last entry.
    QStringList asked;
};

TEST_P(OrderListsTest, TheServedListShowsTheLastHourAndTakesAGroupsServeMarkBack)
{
    const QString third = QStringLiteral("內用3號-3");
    addItem({.key = QStringLiteral("內用1號-1"), .time = QStringLiteral("11:50:00"), .qty = 2, .served = at(13, 35, 9),
             .ksMark = QStringLiteral("13:30:00"), .remark = QStringLiteral("小辣")});
    // Has no KSMark and is listed all the same: the serve time decides, not the mark.
    addItem({.key = QStringLiteral("內用2號-2"), .item = QStringLiteral("炒飯"), .served = at(13, 40)});
    const long tea = addItem({.key = third, .item = QStringLiteral("紅茶"), .station = QStringLiteral("B"),
                              .served = at(13, 45), .ksMark = QStringLiteral("13:44:00")});
    // Shares key and order time with the tea but was served at 12:30, outside the hour. The list
    // leaves it out, yet taking the group's mark back has to reach it.
    const long earlier = addItem({.key = third, .served = at(12, 30), .ksMark = QStringLiteral("12:29:00")});
    // UpdDate 2001/01/01 stands for prepared, not for a serve time, so this row stays off the list
    // although its KSMark of 13:50 is recent.
    addItem({.key = QStringLiteral("內用4號-4"), .served = QDate(2001, 1, 1), .ksMark = QStringLiteral("13:50:00")});
    addItem({.key = QStringLiteral("內用5號-5")});
    addItem({.key = QStringLiteral("內用6號-6"), .kport = QStringLiteral("補單"), .served = at(13, 50)});

    QStringList listed;
    bool heldWhileOpen = false;
    // Window actions are queued in the order the windows open: the list first, then the question
    // that pressing cmdUnMark raises from inside it. Both have to be queued before the click that
    // opens the list.
    windowActions.push_back([&](QWidget* window) {
        heldWhileOpen = screen.pollHeld;
        auto* grid = ZAN::fmOrderListZAN::instance().fgOrderList;
        listed = gridRows(grid);
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_fmOrderListZAN"));
        // Grid row 3 is the tea. Its time cell is blank because it repeats the 12:00:00 of the row
        // above, and touching such a row is what brings up the question.
        touchCell(grid, 3, 1);
        press(window, QStringLiteral("cmdUnMark"));
    });
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdQryItemDel_Click();

    EXPECT_EQ(listed, (QStringList{QStringLiteral("入單時間|桌次|菜式名稱|數量|備註|出餐時間"),
                                   QStringLiteral("11:50:00|內用1號-1|牛肉麵|2|小辣|2024/03/05 13:35:09"),
                                   QStringLiteral("12:00:00|內用2號-2|炒飯|1||2024/03/05 13:40:00"),
                                   QStringLiteral("|內用3號-3|紅茶|1||2024/03/05 13:45:00")}));
    EXPECT_TRUE(heldWhileOpen);
    // The question names the order time 12:00:00 although the touched row's cell is blank.
    EXPECT_EQ(asked, QStringList{QStringLiteral("確定要將[內用3號-3]在12:00:00入單的點餐資料回復為未出餐狀態?")});
    for (long rno : {tea, earlier}) {
        EXPECT_FALSE(vb::IsDate(item(rno).served)) << "every open row of the group, also served before the hour";
        EXPECT_EQ(item(rno).ksMark, QString());
    }
    EXPECT_EQ(ZAN::fmOrderListZAN::instance().PROCMSG, QStringLiteral("UNMARK:內用3號-3"));
    // The refill comes between hold and release, so the screen is filled again before the poll may
    // run.
    EXPECT_EQ(screen.events, (QStringList{QStringLiteral("hold"), QStringLiteral("refill"), QStringLiteral("release on")}));

    // A row that shows its own time goes back without a question.
    windowActions.push_back([&](QWidget* window) {
        // With the third order back to unserved, row 1 is still 內用1號-1, whose 11:50:00 is printed
        // in its own cell.
        touchCell(ZAN::fmOrderListZAN::instance().fgOrderList, 1, 2);
        press(window, QStringLiteral("cmdUnMark"));
    });
    actions.cmdQryItemDel_Click();
    EXPECT_EQ(ZAN::fmOrderListZAN::instance().PROCMSG, QStringLiteral("UNMARK:內用1號-1"));
    EXPECT_EQ(asked.size(), 1);
}

TEST_P(OrderListsTest, TheServedListRefusesInPrepModeAndWithoutAChosenRowAndClosesOnTheStarKey)
{
    const long row = addItem({.key = QStringLiteral("內用1號-1"), .served = at(13, 35)});
    writeIni({QStringLiteral("MarkOnly=Y")});
    // No row is touched, so both refusals would apply. The box names the mode, which shows that
    // the mode is checked before the chosen row.
    windowActions.push_back([&](QWidget* window) {
        press(window, QStringLiteral("cmdUnMark"));
        ASSERT_TRUE(window->isVisible()) << "a refusal leaves the list open";
        testsupport::typeKey(window, Qt::Key_Asterisk, QStringLiteral("*"), Qt::KeypadModifier);
    });
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdQryItemDel_Click();

    // Writes ZAN.INI again without MarkOnly. The same press now gets as far as the check for a
    // chosen row.
    writeIni();
    windowActions.push_back([&](QWidget* window) {
        press(window, QStringLiteral("cmdUnMark"));
        press(window, QStringLiteral("cmdExit"));
    });
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdQryItemDel_Click();

    EXPECT_EQ(asked, (QStringList{QStringLiteral("本模式不支援本功能"), QStringLiteral("先選擇要取消的桌次")}));
    EXPECT_TRUE(vb::IsDate(item(row).served));
    // A refused request changes no row, so the screen is not filled again.
    EXPECT_EQ(screen.refills, 0);
    EXPECT_TRUE(screen.headerMessages.isEmpty());
}

TEST_P(OrderListsTest, EmptyListsAreNotShownAndTheHeaderSaysSo)
{
    addItem({.key = QStringLiteral("內用1號-1"), .served = at(12, 0)});  // served more than an hour ago
    addItem({.key = QStringLiteral("內用2號-2"), .time = QStringLiteral("10:00:00"), .orderDate = QDate(2024, 3, 6)});
    actions.cmdQryItemDel_Click();
    actions.cmdQryPreOrder_Click();
    // No window action is queued in this test: an empty list has to be noticed before its window
    // is shown.
    EXPECT_TRUE(shownWindows.isEmpty());
    EXPECT_EQ(screen.headerMessages,
              (QStringList{QStringLiteral("沒有1小時內已出餐資料"), QStringLiteral("沒有預點資料")}))
        << "tomorrow's 10:00 is compared as a time of day and is not listed";
    // The poll is held and released even when no window opens, and without a refill, since no row
    // changed.
    EXPECT_EQ(screen.events, (QStringList{QStringLiteral("hold"), QStringLiteral("release on"),
                                          QStringLiteral("hold"), QStringLiteral("release on")}));
}

TEST_P(OrderListsTest, ThePreOrderListReleasesAGroupToTheCurrentMinute)
{
    const QString evening = QStringLiteral("外帶7號-7");
    const long first = addItem({.key = evening, .time = QStringLiteral("18:30:00")});
    const long second = addItem({.key = evening, .time = QStringLiteral("18:30:00"), .item = QStringLiteral("燙青菜"),
                                 .remark = QStringLiteral("不要蒜")});
    // Due tomorrow, but 19:00 lies after the current 14:05 as a time of day, so the list has it.
    const long later = addItem({.key = QStringLiteral("外帶8號-8"), .time = QStringLiteral("19:00:00"), .qty = 3,
                                .orderDate = QDate(2024, 3, 6)});
    // Its 20:00 is later than now, but the order date has passed, which keeps it off the list. The
    // next row is of today but was already due at 13:00.
    addItem({.key = QStringLiteral("外帶9號-9"), .time = QStringLiteral("20:00:00"), .orderDate = QDate(2024, 3, 4)});
    addItem({.key = QStringLiteral("外帶10號-10"), .time = QStringLiteral("13:00:00")});

    QStringList listed;
    bool heldWhileOpen = false;
    windowActions.push_back([&](QWidget* window) {
        heldWhileOpen = screen.pollHeld;
        auto* grid = ZAN::fmOrderList11::instance().fgOrderList;
        listed = gridRows(grid);
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_fmOrderList11"));
        // Row 2 is the order's second item, with a blank time cell. Releasing it has to change the
        // first item too, as they share key and time.
        touchCell(grid, 2, 2);
        press(window, QStringLiteral("cmdUnSetTime"));
    });
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdQryPreOrder_Click();

    EXPECT_EQ(listed, (QStringList{QStringLiteral("預訂時間|桌次|菜式名稱|數量|備   註"),
                                   QStringLiteral("18:30:00|外帶7號-7|牛肉麵|1|"),
                                   QStringLiteral("|外帶7號-7|燙青菜|1|不要蒜"),
                                   QStringLiteral("19:00:00|外帶8號-8|牛肉麵|3|")}));
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_EQ(asked, QStringList{QStringLiteral("確定要將[外帶7號-7]預點資料18:30:00的出餐時間重設?")});
    // The new time is the current hour and minute with the seconds set to zero, and both items of
    // the key get it.
    EXPECT_EQ(item(first).time, QStringLiteral("14:05:00"));
    EXPECT_EQ(item(second).time, QStringLiteral("14:05:00"));
    EXPECT_EQ(item(later).time, QStringLiteral("19:00:00"));
    EXPECT_EQ(ZAN::fmOrderList11::instance().PROCMSG, QStringLiteral("RESET_TIME:外帶7號-7"));
    EXPECT_EQ(screen.refills, 1);

    writeIni({QStringLiteral("MarkOnly=Y")});
    windowActions.push_back([&](QWidget* window) {
        // 外帶7號-7 is no longer a pre-order after its release, so row 1 is now 外帶8號-8, the only one
        // left.
        touchCell(ZAN::fmOrderList11::instance().fgOrderList, 1, 2);
        press(window, QStringLiteral("cmdUnSetTime"));
        press(window, QStringLiteral("cmdExit"));
    });
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdQryPreOrder_Click();
    EXPECT_EQ(asked.last(), QStringLiteral("本模式不支援本功能"));
    EXPECT_EQ(item(later).time, QStringLiteral("19:00:00"));
    // The refused opening leaves PROCMSG empty; the RESET_TIME text of the opening before must not
    // survive into it.
    EXPECT_EQ(ZAN::fmOrderList11::instance().PROCMSG, QString());
    EXPECT_EQ(screen.refills, 1);
}

// Runs each of the tests above once per engine, with the engine's name in the test name.
INSTANTIATE_TEST_SUITE_P(Engines, OrderListsTest,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
