// The timed message box frmMsg: it closes on the tick that ends its seconds,
// at once on a typed key or a touch, and ShowGo returns while the box is up
// and keeps keys away during its first second. The timer's handler is called
// by the test, never waited for.
#include <FormActions.h>
#include <TestSupport.h>
#include <basBase.h>
#include <frmMsg.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::press;
using testsupport::typeKey;

namespace {

class MsgTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Gives each test a freshly loaded box, with no text or running timer from the one before.
        frmMsg::instance().Unload();
    }
    // ShowGo returns with the box still up, so a test that stops early could leave it open. The
    // name is global and has to be cleared as well.
    void TearDown() override
    {
        frmMsg::instance().Unload();
        basBase::gCustName.clear();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(MsgTest, TheBoxClosesOnTheTickThatEndsItsSeconds)
{
    // Without a value the box stays for 3 ticks. 0 closes on the first tick just as 1 does, since
    // a box can only close when a tick comes, and the text 2 is read as a number.
    const struct {
        QVariant seconds;
        int closingTick;
    } cases[] = {{QVariant(), 3}, {5, 5}, {0, 1}, {1, 1}, {QStringLiteral("2"), 2}};
    for (const auto& c : cases) {
        int closedOnTick = 0;
        windowActions.push_back([&](QWidget* window) {
            auto* box = static_cast<frmMsg*>(window);
            // These checks run while ShowMsg is still waiting, so the timer must have been started
            // before the box was shown.
            EXPECT_TRUE(box->Timer1->isActive());
            EXPECT_EQ(box->Timer1->interval(), 1000);
            // With 5 seconds, ticks 1 to 4 leave the box visible and tick 5 hides it, which ends
            // the loop with closedOnTick at 5. The limit of 10 keeps a box that never closes from
            // looping forever.
            for (int tick = 1; tick <= 10 && window->isVisible(); ++tick) {
                box->Timer1_Timer();
                closedOnTick = tick;
            }
            EXPECT_FALSE(box->Timer1->isActive());
        });
        frmMsg::instance().ShowMsg(QStringLiteral("已出菜"), c.seconds);
        EXPECT_EQ(closedOnTick, c.closingTick) << c.seconds.toString().toStdString();
    }
}

TEST_F(MsgTest, AnyTypedKeyOrTouchClosesTheBoxAtOnce)
{
    using Close = std::function<void(QWidget*)>;
    // The ways cover a letter, a digit, Enter, Esc, the button, the text area and the frame around
    // it. The touch on the text goes to the viewport, the child widget that receives the mouse in
    // a QPlainTextEdit.
    const Close ways[] = {
        [](QWidget* window) { typeKey(window, Qt::Key_A, QStringLiteral("a")); },
        [](QWidget* window) { typeKey(window, Qt::Key_5, QStringLiteral("5")); },
        [](QWidget* window) { typeKey(window, Qt::Key_Return, QStringLiteral("\r")); },
        [](QWidget* window) { typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); },
        [](QWidget* window) { press(window, QStringLiteral("cmdExit")); },
        [](QWidget* window) { press(window->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->viewport()); },
        [](QWidget* window) { press(window->findChild<QWidget*>(QStringLiteral("Frame1"))); },
    };
    for (const Close& way : ways) {
        // A QPointer becomes null when its object is deleted. It shows that the box still exists
        // when ShowMsg returns, which the checks after it rely on.
        QPointer<frmMsg> box = &frmMsg::instance();
        windowActions.push_back(way);
        // 60 seconds are far longer than the test takes, so it is the key or the touch that closes
        // the box and not the timer.
        box->ShowMsg(QStringLiteral("訊息"), 60);
        ASSERT_FALSE(box.isNull());
        EXPECT_FALSE(box->isVisible());
        EXPECT_TRUE(box->isUnloaded()) << "every way of closing unloads the box";
        EXPECT_FALSE(box->Timer1->isActive());
    }
}

TEST_F(MsgTest, TheBoxShowsTheInstallationsNameAndTheMessageAndLoadsAfreshEachTime)
{
    // Set before the box is first used, so that the name is there when the box loads.
    basBase::gCustName = QStringLiteral("好味餐廳 信義店");
    QString name, message;
    windowActions.push_back([&](QWidget* window) {
        name = window->findChild<QLabel*>(QStringLiteral("lblCustName"))->text();
        message = window->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->toPlainText();
        testsupport::saveScreenshot(window, QStringLiteral("frmMsg"));
        press(window, QStringLiteral("cmdExit"));
    });
    frmMsg* first = &frmMsg::instance();
    first->ShowMsg(QStringLiteral("桌號 12 的牛肉麵已出菜\r\n請送餐"));
    EXPECT_EQ(name, QStringLiteral("好味餐廳 信義店"));
    // The text control keeps lines as separate blocks and joins them with a single line feed, so
    // the CR of the message is gone.
    EXPECT_EQ(message, QStringLiteral("桌號 12 的牛肉麵已出菜\n請送餐"));
    // Closing unloaded the first box, so instance() makes another one, and its text starts empty.
    EXPECT_NE(&frmMsg::instance(), first) << "the next use loads a new box";
    EXPECT_EQ(frmMsg::instance().txtMsg->toPlainText(), QString());
}

TEST_F(MsgTest, ShowGoReturnsAtOnceAndTakesNoKeysDuringItsFirstSecond)
{
    frmMsg& box = frmMsg::instance();
    // No window action is queued, because the box does not wait for an answer. 4 seconds leave
    // room for one tick that enables the box without closing it.
    box.ShowGo(QStringLiteral("請注意"), 4);
    EXPECT_TRUE(box.isVisible()) << "the caller goes on while the box is up";
    EXPECT_TRUE(shownWindows.isEmpty()) << "not shown modally";
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // The box is disabled as a whole, and that is what keeps the key below from closing it.
    EXPECT_FALSE(box.isEnabled());
    typeKey(&box, Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(box.isVisible()) << "a key in the first second does nothing";

    // The first tick stands for the end of the first second. After it the same key closes and
    // unloads the box.
    box.Timer1_Timer();
    EXPECT_TRUE(box.isEnabled());
    typeKey(&box, Qt::Key_A, QStringLiteral("a"));
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(box.isUnloaded());
}

// The seconds are converted before the box appears, so a bad value leaves no window open and no
// timer running.
TEST_F(MsgTest, SecondsThatAreNoNumberReportTheErrorAndShowNoBox)
{
    frmMsg::instance().ShowMsg(QStringLiteral("x"), QStringLiteral("abc"));
    EXPECT_TRUE(shownWindows.isEmpty());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("frmMsg_ShowMsg")));
    EXPECT_FALSE(frmMsg::instance().Timer1->isActive());
}

}  // namespace
