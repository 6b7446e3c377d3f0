// The POS link status button and the settings access of the order screen:
// the administrator password, the paused and disabled screen around the
// settings window, and the kitchen prep mode reloaded afterwards.
#include "OrderScreenFixture.h"

#include <FormActions.h>
#include <OrderScreenActions.h>
#include <bmMain.h>

#include <QLineEdit>
#include <gtest/gtest.h>

using testsupport::answerConfirmBox;
using testsupport::press;
using zantest::OrderScreenTest;

namespace {

// Each test scripts the windows it expects by queueing handlers in windowActions before the click
// that opens them; the handlers leave what they saw in the fields below for the test to check.
class ScreenAccessTest : public OrderScreenTest {
protected:
    void SetUp() override
    {
        OrderScreenTest::SetUp();
        // AdminPWD is static and outlives the fixture, so TearDown clears it to keep the password
        // from reaching later tests.
        ZAN::bmMain::AdminPWD = QStringLiteral("1234");
    }
    void TearDown() override
    {
        ZAN::bmMain::AdminPWD.clear();
        OrderScreenTest::TearDown();
    }
    std::function<void(QWidget*)> typePassword(const QString& password)
    {
        // The password is captured by value because the handler runs later, when the click opens
        // the keyboard; caption and echo mode are read before Enter is pressed.
        return [this, password](QWidget* window) {
            keyboardCaption = window->windowTitle();
            testsupport::typeText(window, password);
            masked = testsupport::control<QLineEdit>(window, QStringLiteral("txtDisp"))->echoMode() ==
                     QLineEdit::Password;
            press(window, QStringLiteral("cmdEnter"));
        };
    }

    ZAN::OrderScreenActions actions{screen};
    QStringList asked;
    QString keyboardCaption;
    bool masked = false;
};

TEST_P(ScreenAccessTest, ThePosLinkButtonShowsTheStatusOfTheLastRefresh)
{
    screen.posStatus = QStringLiteral("資料庫連線:ERROR\r\nPOS2:/srv/pos2\r\n");
    QString title;
    // The title is taken before answerConfirmBox answers the box. As title starts out empty, it is
    // the text in asked that proves the box was shown.
    windowActions.push_back([&](QWidget* window) {
        title = window->windowTitle();
        answerConfirmBox(asked)(window);
    });
    actions.cmdPOSMsg_Click();
    EXPECT_EQ(asked, QStringList{screen.posStatus});
    EXPECT_EQ(title, QString());
    EXPECT_TRUE(screen.events.isEmpty());
}

TEST_P(ScreenAccessTest, TheSettingsWindowOpensPausedAndTheNewPrepModeTakesEffectAtOnce)
{
    int opened = 0;
    bool pausedInside = false;
    double leftGiven = 0;
    QString markOnlyToWrite = QStringLiteral("MarkOnly=Y");
    // Stands in for the settings window and writes the INI while it is open, so a mark read before
    // it opened would miss the change.
    actions.showSettingsWindow = [&](bool appStart, double left) {
        ++opened;
        EXPECT_FALSE(appStart);
        leftGiven = left;
        pausedInside = screen.pollHeld && !screen.enabled;
        writeIni({markOnlyToWrite});
    };

    // Handlers are queued in the order the windows appear: first the keyboard, then the message
    // box.
    windowActions.push_back(typePassword(QStringLiteral("0000")));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdSetting_Click();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("密碼錯誤")});
    EXPECT_TRUE(screen.autoConnect) << "a wrong password leaves the screen as it was";
    EXPECT_TRUE(screen.events.isEmpty());

    windowActions.push_back(typePassword(QStringLiteral("1234")));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdSetting_Click();
    EXPECT_EQ(keyboardCaption, QStringLiteral("請輸入管理密碼"));
    EXPECT_TRUE(masked);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(pausedInside);
    EXPECT_EQ(leftGiven, 2500);
    // asked keeps growing across the visits, with the wrong password's message still first, so
    // only the last entry is compared.
    EXPECT_EQ(asked.last(), QStringLiteral("修改設定後需重新啟動本程序才會生效!"));
    EXPECT_FALSE(screen.autoConnect);
    EXPECT_EQ(screen.mark, QStringLiteral("Y"));
    EXPECT_EQ(screen.stations, QStringLiteral("'K'"));
    // The order matters: the screen is disabled before the poll is held, and enabled again only
    // after the poll is released.
    EXPECT_EQ(screen.events, (QStringList{QStringLiteral("disable"), QStringLiteral("hold"),
                                          QStringLiteral("release on"), QStringLiteral("enable")}));

    // Prep mode off: the station filter stays until the next start; a poll
    // that was off stays off.
    screen.events.clear();
    screen.pollOn = false;
    markOnlyToWrite = QStringLiteral("MarkOnly=N");
    windowActions.push_back(typePassword(QStringLiteral("1234")));
    windowActions.push_back(answerConfirmBox(asked));
    actions.cmdSetting_Click();
    EXPECT_EQ(screen.mark, QStringLiteral("N"));
    EXPECT_EQ(screen.stations, QStringLiteral("'K'"));
    // With the events cleared, index 2 is again the release, after disable and hold; value() gives
    // an empty string if fewer were recorded, failing the check without an out-of-range access.
    EXPECT_EQ(screen.events.value(2), QStringLiteral("release off"));
    EXPECT_FALSE(screen.pollOn);
    EXPECT_TRUE(screen.enabled);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScreenAccessTest, ::testing::Values(testsupport::Engine::SQLite),
                         testsupport::engineName);

}  // namespace
