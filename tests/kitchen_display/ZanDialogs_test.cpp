// The kitchen display's own builds of the library's number pad, keyboard and
// confirm box (namespace ZAN): what differs from the library's, worked on
// the windows' own keys.
#include <AdoRecordset.h>
#include <Databases.h>
#include <ElasticPanel.h>
#include <FormActions.h>
#include <Twips.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <basADODB.h>
#include "kitchen_display/KeyboardSevenColumns.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <QPushButton>
#include <gtest/gtest.h>

using platform::Twips::toPixels;
using testsupport::control;
using testsupport::press;
using testsupport::typeKey;

namespace {

// The three boxes are single objects reached through instance(), so what one test leaves in them
// would meet the next. Each test queues in windowActions what a person would do, then makes the
// call that shows the box and checks what it returned.
class ZanDialogTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; then each box is unloaded, so that no caption, typed text or
        // option button of an earlier test is still there.
        StoreDatabaseTest::SetUp();
        ZAN::frmNumKey::instance().Unload();
        ZAN::frmANumKey::instance().Unload();
        ZAN::frmSure::instance().Unload();
    }
};

TEST_P(ZanDialogTest, TheNumberPadTakesDigitsAndDoubleZeroOnly)
{
    QString typed, status;
    QColor colour;
    // Queued before ShowInput2 because that call returns only once the box is answered. Status and
    // colour are copied out here, while the window is open, and compared after the call.
    windowActions.push_back([&](QWidget* window) {
        status = control<platform::ElasticPanel>(window, QStringLiteral("elaMsg"))->Caption();
        colour = platform::WidgetColor::backColor(window);
        // The keys add up to the answer: cmdNum1 gives "1", cmdNum10 gives "00", the period and
        // the minus add nothing, and 5 ends it as "1005".
        press(window, QStringLiteral("cmdNum1"));
        press(window, QStringLiteral("cmdNum10"));
        typeKey(window, Qt::Key_Period, QStringLiteral("."));
        typeKey(window, Qt::Key_Minus, QStringLiteral("-"));
        typeKey(window, Qt::Key_5, QStringLiteral("5"));
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_frmNumKey"));
        press(window, QStringLiteral("cmdEnter"));
    });
    ASSERT_TRUE(ZAN::frmNumKey::instance().ShowInput2(typed, QStringLiteral("輸入客數")));
    EXPECT_EQ(typed, QStringLiteral("1005")) << "a typed \".\" or \"-\" does nothing";
    EXPECT_EQ(status, QStringLiteral("輸入客數")) << "the instruction reads in the window, not only in its title";
    EXPECT_EQ(colour, platform::VbColor::toColor(0x00C0C0C0)) << "the guest-count prompt keeps the grey window";
    EXPECT_EQ(ZAN::frmNumKey::instance().windowTitle(), QStringLiteral("輸入客數"));
    // findChild gives null when no child has the name, so this proves the two keys are left out of
    // this pad, not merely hidden or disabled.
    EXPECT_EQ(ZAN::frmNumKey::instance().findChild<QWidget*>(QStringLiteral("cmdDot")), nullptr);
    EXPECT_EQ(ZAN::frmNumKey::instance().findChild<QWidget*>(QStringLiteral("cmdNeg")), nullptr);

    // The pad opens on "12". The clearing key has to empty it first, or the 7 would be added and
    // the answer would read "127". Return then answers as cmdEnter does.
    windowActions.push_back([](QWidget* window) {
        typeKey(window, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);  // the keypad's decimal key clears
        typeKey(window, Qt::Key_7, QStringLiteral("7"));
        typeKey(window, Qt::Key_Return, QStringLiteral("\r"));
    });
    ASSERT_TRUE(ZAN::frmNumKey::instance().ShowInput(typed, QStringLiteral("12")));
    EXPECT_EQ(typed, QStringLiteral("7"));

    // Leaving by cmdExit must return false and leave the caller's string alone: it still holds the
    // "7" of the call before.
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    EXPECT_FALSE(ZAN::frmNumKey::instance().EnterPWD(typed));
    EXPECT_EQ(typed, QStringLiteral("7"));
}

TEST_P(ZanDialogTest, TheKeyboardHasBackslashAndCommaKeysAndNoPlus)
{
    QString typed;
    windowActions.push_back([](QWidget* window) {
        // Pressed in this order the keys give K, backslash, P, comma and 2. The letters follow the
        // alphabet (11 is K, 16 is P), while 31 and 32 are the two signs this keyboard has of its
        // own.
        for (const char* key : {"cmdAlpha11", "cmdAlpha31", "cmdAlpha16", "cmdAlpha32", "cmdNum2"})
            press(window, QString::fromLatin1(key));
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_frmANumKey"));
        press(window, QStringLiteral("cmdEnter"));
    });
    ASSERT_TRUE(ZAN::frmANumKey::instance().ShowInput(typed));
    EXPECT_EQ(typed, QStringLiteral("K\\P,2"));
    // The search goes by what the buttons read, not by their object names, so a plus key under any
    // name would be found.
    for (QPushButton* key : ZAN::frmANumKey::instance().findChildren<QPushButton*>())
        EXPECT_NE(key->text(), QStringLiteral("+"));

    // A card reader types like a keyboard: ";" opens the track, "?" closes it and the carriage
    // return answers. Only the digits between may reach the caller.
    windowActions.push_back([](QWidget* window) { testsupport::typeText(window, QStringLiteral(";8812?\r")); });
    ASSERT_TRUE(ZAN::frmANumKey::instance().ShowInput2(typed, QStringLiteral("請刷卡")));
    EXPECT_EQ(typed, QStringLiteral("8812")) << "the card-track rule as the library's";
}

// What the confirm box showed.
struct Bar {
    bool optionShown = false, cancelShown = false;
    // Places are in pixels within each button's parent, so the tests turn their sums in twips into
    // pixels before comparing.
    int optionLeft = 0, okLeft = 0, cancelLeft = 0;
    int messageHeight = 0, upperHeight = 0, listHeight = 0;
};

// Call it only from a window action, while the box is open: isVisible() is false for every child
// of a hidden window, so a later reading would show no buttons at all.
Bar barOf(QWidget* window)
{
    Bar bar;
    auto* option = control(window, QStringLiteral("cmdOption"));
    bar.optionShown = option->isVisible();
    bar.optionLeft = option->x();
    bar.okLeft = control(window, QStringLiteral("cmdOK"))->x();
    auto* cancel = control(window, QStringLiteral("cmdCancel"));
    bar.cancelShown = cancel->isVisible();
    bar.cancelLeft = cancel->x();
    bar.messageHeight = control(window, QStringLiteral("ela1"))->height();
    bar.upperHeight = control(window, QStringLiteral("vsElastic2"))->height();
    bar.listHeight = control(window, QStringLiteral("elaList"))->height();
    return bar;
}

// The box has three answers but returns only true or false. OK and the option button both return
// true, and BUTTONOPTION tells them apart, so a caller has to read it after the call.
TEST_P(ZanDialogTest, TheConfirmBoxsOptionButtonStandsAtTheLeftAndAnswersThroughBUTTONOPTION)
{
    ZAN::frmSure& box = ZAN::frmSure::instance();
    Bar seen;
    windowActions.push_back([&](QWidget* window) {
        seen = barOf(window);
        press(window, QStringLiteral("cmdOK"));
    });
    // The eighth argument is the option button's caption; an empty one keeps the button out of
    // sight.
    EXPECT_TRUE(box.SHOWMSG(QStringLiteral("確定要出菜嗎?"), QVariant(), QVariant(), nullptr, QVariant(), QVariant(), false, QString()));
    EXPECT_FALSE(seen.optionShown);
    // Without the option: the library's two buttons, OK 1440 and cancel 1380 wide.
    EXPECT_EQ(seen.okLeft, toPixels((6195 - 1440 - 1380) / 3.0));
    // The width left over is shared as three equal gaps: (6195 - 1440 - 1380) / 3 = 1125 twips, so
    // OK stands at 1125 and cancel at 2 * 1125 + 1440 = 3690.
    EXPECT_EQ(seen.cancelLeft, toPixels(2 * ((6195 - 1440 - 1380) / 3.0) + 1440));
    EXPECT_FALSE(box.BUTTONOPTION);

    windowActions.push_back([&](QWidget* window) {
        seen = barOf(window);
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_frmSure_option"));
        press(window, QStringLiteral("cmdOption"));
    });
    EXPECT_TRUE(box.SHOWMSG(QStringLiteral("桌號已變更"), QVariant(), QStringLiteral("Y"), nullptr, QVariant(), QVariant(), false,
                            QStringLiteral("補印")));
    EXPECT_TRUE(box.BUTTONOPTION);
    EXPECT_TRUE(seen.optionShown);
    EXPECT_TRUE(seen.cancelShown);
    // The floor is taken before the division, so the gap keeps its fraction: 2405 / 3 = 801.67
    // twips. The option button stands at 10, OK at about 1771.67 and cancel at about 4013.33;
    // rounding the gap itself could move a button by a pixel.
    const double gap = std::floor(6195.0 - 1440 - 1380 - 960 - 10) / 3;
    EXPECT_EQ(seen.optionLeft, toPixels(10));
    EXPECT_EQ(seen.okLeft, toPixels(10 + gap + 960));
    EXPECT_EQ(seen.cancelLeft, toPixels(10 + 2 * gap + 960 + 1440));
    EXPECT_EQ(box.cmdOption->text(), QStringLiteral("補印"));

    // BUTTONOPTION is still true from the question before, so this fails if the box carries an old
    // answer over into a new question.
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdOK")); });
    EXPECT_TRUE(box.SHOWMSG(QStringLiteral("x"), QVariant(), QVariant(), nullptr, QVariant(), QVariant(), false, QStringLiteral("補印")));
    EXPECT_FALSE(box.BUTTONOPTION) << "OK after the option button";
    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdCancel")); });
    EXPECT_FALSE(box.SHOWMSG(QStringLiteral("x"), QVariant(), QVariant(), nullptr, QVariant(), QVariant(), false, QStringLiteral("補印")));
}

// The order screen's questions ("確定要清除這張單嗎?") are answered by Esc as
// by their cancel button.
TEST_P(ZanDialogTest, EscAnswersTheConfirmBoxAsItsCancelButton)
{
    // Starts as true so that the test fails, instead of passing unnoticed, if the action never
    // runs.
    bool shownAfterEsc = true;
    windowActions.push_back([&](QWidget* window) {
        typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b"));
        shownAfterEsc = window->isVisible();
        // If Esc did not close the box, OK does, so the call returns and the test fails on its
        // checks instead of waiting for ever.
        if (shownAfterEsc)
            press(window, QStringLiteral("cmdOK"));
    });
    EXPECT_FALSE(ZAN::frmSure::instance().SHOWMSG(QStringLiteral("外帶12號-1\r\n確定要清除這張單嗎?"), QStringLiteral("訊息視窗")));
    EXPECT_FALSE(shownAfterEsc);
}

TEST_P(ZanDialogTest, TheMessagePanelGivesWayToTheList)
{
    ZAN::frmSure& box = ZAN::frmSure::instance();
    // A row made of constants gives the box a list to show without any order in the store.
    platform::AdoRecordset records = basADODB::gCnn.execute(QStringLiteral("SELECT '5' AS TableNo, '牛肉麵' AS ItemName"));
    Bar withList, withoutList;
    windowActions.push_back([&](QWidget* window) {
        withList = barOf(window);
        testsupport::saveScreenshot(window, QStringLiteral("ZAN_frmSure_list"));
        press(window, QStringLiteral("cmdOK"));
    });
    box.SHOWMSG(QStringLiteral("以下品項要出菜嗎?"), QVariant(), QVariant(), &records);
    box.ClearMsgFrom();
    windowActions.push_back([&](QWidget* window) {
        withoutList = barOf(window);
        press(window, QStringLiteral("cmdOK"));
    });
    // No records are passed this time, so the message should take the room the list had.
    box.SHOWMSG(QStringLiteral("確定?"));
    const int upper = platform::Twips::height(box.vsElastic2);
    // With a list the message is 1590 twips shorter; the 100 comes off in both cases. The heights
    // were read in whole pixels, so turning them back into twips may miss by up to one pixel,
    // which is the tolerance.
    EXPECT_NEAR(platform::Twips::fromPixels(withList.messageHeight), upper - 1590 - 100, platform::Twips::kPerPixel);
    EXPECT_NEAR(platform::Twips::fromPixels(withoutList.messageHeight), upper - 100, platform::Twips::kPerPixel);
}

INSTANTIATE_TEST_SUITE_P(SQLite, ZanDialogTest, ::testing::Values(testsupport::Engine::SQLite), testsupport::engineName);

}  // namespace
