// The order screen's actions on whole orders: the table button's mark (with
// and without kitchen prep mode), the pick-up time change, the move to
// another table and the item-wide mark of the header, on both engines,
// worked through the real confirm box, number pad and pick window.
#include "OrderScreenFixture.h"

#include <FlexGrid.h>
#include <FormActions.h>
#include <OrderChanges.h>
#include <OrderScreenActions.h>
#include <VbRuntime.h>
#include <frmPickF1.h>

#include <gtest/gtest.h>

using testsupport::answerConfirmBox;
using testsupport::press;
using zantest::ItemRow;
using zantest::OrderScreenTest;

namespace {

// A value that vb::IsDate rejects becomes an invalid QDate, which equals no real date, so a
// comparison with kPrepared fails instead of converting something that is no date.
QDate dateOf(const QVariant& value)
{
    return vb::IsDate(value) ? vb::CDate(value).date() : QDate();
}

// The placeholder date of a row that is greyed but not served. Prep mode and the header mark must
// leave exactly this date, while serving must leave a later one.
const QDate kPrepared(2001, 1, 1);

// The base class builds the screen before the actions that refer to it. A test sets the screen's
// fields and the rows, queues one window action for each window it expects, and only then clicks.
class OrderActionsTest : public OrderScreenTest {
protected:
    // Works on the fixture's screen itself, so a key, time or mark changed between two clicks
    // counts for the next click.
    ZAN::OrderScreenActions actions{screen};
    // Gathers the text of each box answered through answerConfirmBox, in the order shown, so one
    // comparison checks both wording and sequence.
    QStringList asked;
};

// The first row matches the click in every respect. Each of the others differs in one: station, an
// earlier mark, order time or order key.
TEST_P(OrderActionsTest, InKitchenPrepModeTheTableButtonGreysOnlyTheGroupsNewKitchenRows)
{
    screen.mark = QStringLiteral("Y");
    // The inner quotes belong to the value, since the station list is written as SQL text.
    screen.stations = QStringLiteral("'K'");
    const long kitchen = addItem({.key = QStringLiteral("內用3號-37")});
    const long beverage = addItem({.key = QStringLiteral("內用3號-37"), .item = QStringLiteral("紅茶"),
                                   .station = QStringLiteral("B")});
    // Already greyed at 11:00:00, so a click that overwrote marks would show here as 14:05:09.
    const long marked = addItem({.key = QStringLiteral("內用3號-37"), .served = QDate(2001, 1, 1),
                                 .ksMark = QStringLiteral("11:00:00")});
    const long laterAddition = addItem({.key = QStringLiteral("內用3號-37"), .time = QStringLiteral("12:30:00")});
    const long otherOrder = addItem({.key = QStringLiteral("內用4號-38")});
    showInPanel0(QStringLiteral("內用3號-37"), QStringLiteral("12:00:00"));

    // Queued before the click because the box opens and is answered inside that call; the checks
    // below run after it has returned.
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdOrderPID_Click(0);

    EXPECT_EQ(asked, QStringList{QStringLiteral("內用3號-37\r\n確定要整筆劃單(反灰)嗎?")});
    EXPECT_EQ(dateOf(item(kitchen).served), kPrepared);
    EXPECT_EQ(item(kitchen).ksMark, QStringLiteral("14:05:09"));
    EXPECT_FALSE(item(beverage).served.isValid() && !item(beverage).served.isNull()) << "beverage rows stay new";
    EXPECT_EQ(item(marked).ksMark, QStringLiteral("11:00:00")) << "a row marked before keeps its time";
    EXPECT_FALSE(vb::IsDate(item(laterAddition).served)) << "another order time is another group";
    EXPECT_FALSE(vb::IsDate(item(otherOrder).served));
    EXPECT_EQ(screen.refills, 1);
}

// Serving takes in rows that were only greyed. The fresh row gets both a date and a mark, while
// the prepared one trades its placeholder date for a real one and keeps its mark of 11:00:00.
TEST_P(OrderActionsTest, InNormalModeTheTableButtonServesTheWholeGroup)
{
    const long fresh = addItem({.key = QStringLiteral("外帶1號-5")});
    const long prepared = addItem({.key = QStringLiteral("外帶1號-5"), .served = QDate(2001, 1, 1),
                                   .ksMark = QStringLiteral("11:00:00")});
    const long laterAddition = addItem({.key = QStringLiteral("外帶1號-5"), .time = QStringLiteral("12:30:00")});
    showInPanel0(QStringLiteral("外帶1號-5"), QStringLiteral("12:00:00"));

    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdOrderPID_Click(0);

    EXPECT_EQ(asked, QStringList{QStringLiteral("外帶1號-5\r\n確定要清除這張單嗎?")});
    EXPECT_EQ(item(fresh).ksMark, QStringLiteral("14:05:09"));
    EXPECT_EQ(item(prepared).ksMark, QStringLiteral("11:00:00"));
    // For the prepared row, a date later than 1 January 2001 proves that the placeholder was
    // replaced and not merely left in place.
    for (long rno : {fresh, prepared}) {
        EXPECT_TRUE(vb::IsDate(item(rno).served));
        EXPECT_GT(dateOf(item(rno).served), kPrepared) << "served at the store's time";
    }
    EXPECT_FALSE(vb::IsDate(item(laterAddition).served));
    // Three rows were added and two served, so only the addition of 12:30:00 may still be open and
    // unserved.
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL AND UpdDate IS NULL")), 1);
}

TEST_P(OrderActionsTest, AButtonOfAnotherPanelOrACancelledQuestionChangesNothing)
{
    const long row = addItem({.key = QStringLiteral("內用3號-37")});
    showInPanel0(QStringLiteral("內用3號-37"), QStringLiteral("12:00:00"));
    // Panel 1 gets the same key and time as panel 0, so its buttons would find real rows; only the
    // check of the panel can stop them.
    screen.keys[1] = screen.keys[0];
    screen.times[1] = screen.times[0];

    actions.cmdOrderPID_Click(1);
    actions.cmdOrderTime_Click(1);
    EXPECT_TRUE(shownWindows.isEmpty()) << "only the panel touched last acts";

    // The false answers the question with a refusal, after which neither date nor mark may be
    // written and no refill may follow.
    windowActions.push_back(answerConfirmBox(asked, false));
    actions.cmdOrderPID_Click(0);
    EXPECT_FALSE(vb::IsDate(item(row).served));
    EXPECT_EQ(item(row).ksMark, QString());
    EXPECT_EQ(screen.refills, 0);
}

// Both texts are read as UTF-8, and an empty stored text stands for a refusal.
struct TimeCase {
    const char* typed;
    const char* stored;  // "" when refused
};

// Needs no screen or database rows: the function under test is called without an OrderChanges
// object and works on the typed text alone.
class PickupTimeEntry : public ::testing::TestWithParam<TimeCase> {};

TEST_P(PickupTimeEntry, TakesFourDigitsOfAClockTime)
{
    const std::optional<QString> time = ZAN::OrderChanges::PickupTimeFromEntry(QString::fromUtf8(GetParam().typed));
    // value_or turns a refusal into an empty string, which matches the empty text of the refused
    // cases.
    EXPECT_EQ(time.value_or(QString()), QString::fromUtf8(GetParam().stored));
}

// 0000 and 2359 are the ends of the range; 2400 and 1260 go just past the last hour and minute.
// "09:3", "1e10" and " 930" are four characters long but not four digits, so checking the length
// alone, or only converting to a number, would let some of them through.
INSTANTIATE_TEST_SUITE_P(Entries, PickupTimeEntry,
                         ::testing::Values(TimeCase{"0930", "09:30:00"}, TimeCase{"2359", "23:59:00"},
                                           TimeCase{"0000", "00:00:00"}, TimeCase{"2400", ""}, TimeCase{"1260", ""},
                                           TimeCase{"930", ""}, TimeCase{"09:3", ""}, TimeCase{"1e10", ""},
                                           TimeCase{" 930", ""}, TimeCase{"09300", ""}),
                         [](const auto& info) { return "entry" + std::to_string(info.index); });

TEST_P(OrderActionsTest, TheTimeButtonMovesTheGroupToTheTypedPickUpTime)
{
    const long first = addItem({.key = QStringLiteral("外帶1號-5"), .station = QStringLiteral("B")});
    const long second = addItem({.key = QStringLiteral("外帶1號-5")});
    // Same order but another time. The group is key and time together, so this row must stay at
    // 12:30:00.
    const long other = addItem({.key = QStringLiteral("外帶1號-5"), .time = QStringLiteral("12:30:00")});
    showInPanel0(QStringLiteral("外帶1號-5"), QStringLiteral("12:00:00"));
    screen.stations = QStringLiteral("'K'");  // the time change has no station filter

    QString padCaption;
    windowActions.push_back(answerConfirmBox(asked));
    // The caption is read before typing, because confirming the entry finishes with the pad.
    windowActions.push_back([&](QWidget* window) {
        padCaption = window->windowTitle();
        typeAndConfirm(QStringLiteral("1845"))(window);
    });
    actions.cmdOrderTime_Click(0);

    EXPECT_EQ(asked, QStringList{QStringLiteral("外帶1號-5\r\n確定要修改取餐時間?")});
    EXPECT_EQ(padCaption, QStringLiteral("格式:hhmm, 4碼數字"));
    EXPECT_EQ(item(first).time, QStringLiteral("18:45:00"));
    EXPECT_EQ(item(second).time, QStringLiteral("18:45:00"));
    EXPECT_EQ(item(other).time, QStringLiteral("12:30:00"));
    // Two rows moved but the list is filled again once, after the whole change.
    EXPECT_EQ(screen.refills, 1);

    // A wrong time is refused; prep mode refuses before asking; a remark row
    // (row number 0) does nothing at all.
    screen.times[0] = QStringLiteral("18:45:00");
    // The group now stands at 18:45:00, which is why the panel's time was set to that. Three
    // windows follow: the question, the pad with 2400, and the box that reports the wrong format.
    windowActions.push_back(answerConfirmBox(asked));
    windowActions.push_back(typeAndConfirm(QStringLiteral("2400")));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdOrderTime_Click(0);
    EXPECT_EQ(item(first).time, QStringLiteral("18:45:00"));

    screen.mark = QStringLiteral("Y");
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdOrderTime_Click(0);
    screen.mark.clear();
    screen.currentRowNo = 0;
    // Windows of the earlier clicks are counted too, so the click on a remark row is judged by the
    // count not growing.
    const int windowsBefore = int(shownWindows.size());
    actions.cmdOrderTime_Click(0);
    EXPECT_EQ(shownWindows.size(), windowsBefore);
    // Leaves out the first question, checked above. The wrong time adds a question and an error,
    // prep mode adds only its refusal, and the remark row adds nothing.
    EXPECT_EQ(asked.mid(1), (QStringList{QStringLiteral("外帶1號-5\r\n確定要修改取餐時間?"), QStringLiteral("格式錯誤"),
                                         QStringLiteral("本模式不支援本功能")}));
}

TEST_P(OrderActionsTest, TheTableChangeMovesHeadAndEveryOrderTimeToTheNewTable)
{
    addHead(QStringLiteral("內用3號-37"), QStringLiteral("內用3號"), 37);
    const long first = addItem({.key = QStringLiteral("內用3號-37")});
    const long addition = addItem({.key = QStringLiteral("內用3號-37"), .time = QStringLiteral("12:30:00")});
    // Has the order's key but is already closed, so neither move may touch it.
    const long closed = addItem({.key = QStringLiteral("內用3號-37"), .opDate = QDate(2024, 3, 4)});
    showInPanel0(QStringLiteral("內用3號-37"), QStringLiteral("12:00:00"));

    // kindRow is the row touched in the pick window and number is what is typed on the pad; the
    // other fields are what the rows must hold afterwards.
    struct Move {
        int kindRow;
        const char* number;
        const char* table;
        const char* key;
        const char* servType;
    };
    // Row 0 with 12 gives the table 外帶12號, and the order's sequence 37 is kept to make the key
    // 外帶12號-37. Row 1 with 5 then gives 內用5號-37 and must empty the service type that the first
    // move set.
    const Move moves[] = {{0, "12", "外帶12號", "外帶12號-37", "外帶"}, {1, "5", "內用5號", "內用5號-37", ""}};
    for (const Move& move : moves) {
        screen.events.clear();
        bool heldWhileAsking = false;
        // Runs while the pick window is open, so it sees whether the poll is held in the middle of
        // the change.
        windowActions.push_back([&](QWidget* window) {
            heldWhileAsking = screen.pollHeld;
            testsupport::touchCell(frmPickF1::instance().fgCode, move.kindRow);
            (void)window;
        });
        windowActions.push_back(typeAndConfirm(QString::fromUtf8(move.number)));
        actions.cmdTblID_Click();

        const QString key = QString::fromUtf8(move.key);
        EXPECT_TRUE(heldWhileAsking) << "no poll tick inside the change";
        // Unlike the pick-up time, the table belongs to the whole order, so the rows of 12:00:00
        // and 12:30:00 move together.
        for (long rno : {first, addition}) {
            EXPECT_EQ(item(rno).key, key);
            EXPECT_EQ(item(rno).table, QString::fromUtf8(move.table));
            EXPECT_EQ(item(rno).servType, QString::fromUtf8(move.servType));
        }
        EXPECT_EQ(count(QStringLiteral("OPDate IS NULL AND OrderPID = '") + key + u'\'', QStringLiteral("ORDERH")), 1);
        // The refill comes before the release, so the poll resumes on a screen that already shows
        // the new table.
        EXPECT_EQ(screen.events, (QStringList{QStringLiteral("hold"), QStringLiteral("refill"),
                                              QStringLiteral("release on")}));
        // The screen here does not take over the new key by itself. With the old one, the second
        // move would look for an order that no longer exists.
        screen.keys[0] = key;
    }
    EXPECT_EQ(item(closed).key, QStringLiteral("內用3號-37")) << "closed rows keep their key";
}

TEST_P(OrderActionsTest, TheTableChangeRefusesAKeyThatAnOpenOrderHas)
{
    addHead(QStringLiteral("內用3號-37"), QStringLiteral("內用3號"), 37);
    const long moving = addItem({.key = QStringLiteral("內用3號-37")});
    // The order in the way has the very key that the move would produce, 外帶12號-37. It is dated 4
    // March 2024 and blocks the move all the same.
    addHead(QStringLiteral("外帶12號-37"), QStringLiteral("外帶12號"), 37, QDate(2024, 3, 4));
    const long staying = addItem({.key = QStringLiteral("外帶12號-37"), .orderDate = QDate(2024, 3, 4)});
    showInPanel0(QStringLiteral("內用3號-37"), QStringLiteral("12:00:00"));

    windowActions.push_back([](QWidget*) { testsupport::touchCell(frmPickF1::instance().fgCode, 0); });
    windowActions.push_back(typeAndConfirm(QStringLiteral("12")));
    // The third window is the refusal, which comes only after kind and number are known, since
    // they make up the new key.
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdTblID_Click();

    EXPECT_EQ(asked, QStringList{QStringLiteral("此桌號已有未結點單, 不可改為:外帶12號-37")});
    EXPECT_EQ(item(moving).key, QStringLiteral("內用3號-37"));
    EXPECT_EQ(item(staying).key, QStringLiteral("外帶12號-37"));
    EXPECT_EQ(count(QStringLiteral("OrderPID = '內用3號-37'"), QStringLiteral("ORDERH")), 1);
    EXPECT_EQ(screen.refills, 0);
    EXPECT_EQ(screen.events.last(), QStringLiteral("release on"));
}

TEST_P(OrderActionsTest, TheTableChangeStopsAtEachRefusalAndStillResumesThePoll)
{
    addHead(QStringLiteral("內用3號-37"), QStringLiteral("內用3號"), 37);
    const long row = addItem({.key = QStringLiteral("內用3號-37")});
    showInPanel0(QStringLiteral("內用3號-37"), QStringLiteral("12:00:00"));

    // Prep mode as the ini says now, though the screen's flag is older.
    writeIni({QStringLiteral("MarkOnly=y")});
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdTblID_Click();
    // Writes the ini without MarkOnly again; otherwise the attempts below would all stop at the
    // prep mode refusal.
    writeIni();

    // With no panel selected the refusal goes to the header line and opens no window, so no action
    // is queued.
    screen.selected = -1;
    actions.cmdTblID_Click();
    EXPECT_EQ(screen.headerMessages, QStringList{QStringLiteral("請先點選要改的桌號資料")});

    screen.selected = 0;
    // A key without a row in ORDERH, so the change stops before the pick window.
    screen.keys[0] = QStringLiteral("內用9號-99");
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdTblID_Click();

    screen.keys[0] = QStringLiteral("內用3號-37");
    // Cancelling the pick window ends the change, so no action for the number pad may be queued
    // here.
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdCancel")); });
    actions.cmdTblID_Click();
    windowActions.push_back([](QWidget*) { testsupport::touchCell(frmPickF1::instance().fgCode, 1); });
    windowActions.push_back(typeAndConfirm(QString()));
    actions.cmdTblID_Click();

    EXPECT_EQ(asked, (QStringList{QStringLiteral("本模式不支援本功能"), QStringLiteral("無法找到點單工作檔:內用9號-99")}));
    EXPECT_EQ(item(row).key, QStringLiteral("內用3號-37"));
    // Five attempts were made, and each must release what it held, however early it stopped.
    EXPECT_EQ(screen.events.count(QStringLiteral("hold")), 5);
    EXPECT_EQ(screen.events.count(QStringLiteral("release on")), 5);
    EXPECT_TRUE(screen.pollOn);
}

TEST_P(OrderActionsTest, TheHeaderDoubleClickGreysEveryWaitingRowOfTheItem)
{
    screen.mark = QStringLiteral("Y");
    screen.stations = QStringLiteral("'K'");
    // The blanks around the name must not keep it from matching the rows.
    screen.item = QStringLiteral(" 牛肉麵 ");
    screen.caption = QStringLiteral("牛肉麵 內用:2 外帶:1");
    const long now = addItem({.key = QStringLiteral("內用1號-1")});
    // 18:00:00 of 4 March is long due at the test's 14:05:09. The next row has the same time
    // without the earlier date and is not due yet.
    const long yesterdayEvening = addItem(
        {.key = QStringLiteral("內用2號-2"), .time = QStringLiteral("18:00:00"), .orderDate = QDate(2024, 3, 4)});
    const long notYet = addItem({.key = QStringLiteral("內用3號-3"), .time = QStringLiteral("18:00:00")});
    // From here each row breaks one condition of a waiting row: quick-bill table, negative price,
    // supplement port, quantity 0, another station, another item, or served already.
    const long quickBill = addItem({.key = QStringLiteral("快結-4"), .table = QStringLiteral("快結")});
    const long refund = addItem({.key = QStringLiteral("內用5號-5"), .price = -120});
    const long supplement = addItem({.key = QStringLiteral("內用6號-6"), .kport = QStringLiteral("補單")});
    const long none = addItem({.key = QStringLiteral("內用7號-7"), .qty = 0});
    const long bar = addItem({.key = QStringLiteral("內用8號-8"), .station = QStringLiteral("B")});
    const long otherItem = addItem({.key = QStringLiteral("內用9號-9"), .item = QStringLiteral("炒飯")});
    const long servedEarlier = addItem({.key = QStringLiteral("內用10號-10"), .served = QDateTime(QDate(2024, 3, 5), QTime(13, 0)),
                                        .ksMark = QStringLiteral("12:59:00")});

    bool disabledWhileWriting = false;
    windowActions.push_back([&](QWidget* window) {
        answerConfirmBox(asked)(window);
        disabledWhileWriting = !screen.enabled;
    });
    actions.elaHead_DblClick();

    EXPECT_EQ(asked, QStringList{QStringLiteral("牛肉麵 內用:2 外帶:1\r\n確定要全部劃單嗎?")});
    EXPECT_FALSE(disabledWhileWriting) << "the screen is disabled only after the question";
    for (long rno : {now, yesterdayEvening}) {
        EXPECT_EQ(dateOf(item(rno).served), kPrepared) << rno;
        EXPECT_EQ(item(rno).ksMark, QStringLiteral("14:05:09"));
    }
    for (long rno : {notYet, quickBill, refund, supplement, none, bar, otherItem})
        EXPECT_FALSE(vb::IsDate(item(rno).served)) << rno;
    EXPECT_EQ(item(servedEarlier).ksMark, QStringLiteral("12:59:00"));
    // The refill happens while the screen is still disabled, so no touch can reach the old list.
    EXPECT_EQ(screen.events, (QStringList{QStringLiteral("disable"), QStringLiteral("refill"), QStringLiteral("enable")}));

    // Blanks alone count as no item, so the click ends before asking and needs no queued answer.
    screen.item = QStringLiteral("  ");
    actions.elaHead_DblClick();
    EXPECT_EQ(asked.size(), 1) << "without item totals on the header nothing happens";
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderActionsTest,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
