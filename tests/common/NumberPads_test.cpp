// The library's number pads frmNumKey and frmNumKey2: their keys, typed keys,
// what each method sets and keeps, OK and the ways out; each worked by
// touching the pad's own keys or typing while it is up.
#include <ElasticPanel.h>
#include <FormActions.h>
#include <TestSupport.h>
#include <Twips.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <frmNumKey.h>
#include <frmNumKey2.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

using testsupport::control;
using testsupport::press;
using testsupport::typeKey;

namespace {

// What the pad showed when it came up, and its display when it closed.
struct Seen {
    // shownDisplay comes from displayText(), what the eye sees, so it holds stars while the
    // display masks its text. The text() of the same box is plain throughout.
    QString caption, status, shownDisplay, display;
    bool negShown = false;
    QColor windowColour, displayColour;
    QRect frame;
};

// Each test queues its steps with work() before it calls a pad's method, because the pad is up
// only inside that call and the queued steps are what closes it. One work() serves one showing of
// a pad, in the order they were queued.
class NumberPadTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Both pads are single instances that outlive a test. Unloading them drops the caption,
        // window colour and "-" key an earlier test left, which the tests below show to survive
        // from one call to the next.
        frmNumKey::instance().Unload();
        frmNumKey2::instance().Unload();
    }

    // Works the next pad: notes what it shows, runs the steps, notes the display.
    void work(const std::function<void(QWidget*)>& steps, const QString& screenshot = QString())
    {
        // steps and screenshot are captured by value: the action runs when the pad comes up, after
        // work() has returned and its parameters are gone.
        windowActions.push_back([this, steps, screenshot](QWidget* window) {
            Seen now;
            auto* display = control<QLineEdit>(window, QStringLiteral("txtDisp"));
            now.caption = window->windowTitle();
            now.status = control<platform::ElasticPanel>(window, QStringLiteral("elaMsg"))->Caption();
            now.shownDisplay = display->displayText();
            // Looked up with findChild rather than control because the narrow pad has no cmdNeg.
            // The null then counts as not shown.
            auto* neg = window->findChild<QWidget*>(QStringLiteral("cmdNeg"));
            now.negShown = neg && neg->isVisible();
            now.windowColour = platform::WidgetColor::backColor(window);
            now.displayColour = platform::WidgetColor::backColor(display);
            now.frame = window->frameGeometry();
            steps(window);
            if (!screenshot.isEmpty())
                testsupport::saveScreenshot(window, screenshot);
            now.display = display->text();
            // Noted after the steps, so once a pad's method has returned seen.back() is the pad
            // that call showed, and the size of seen counts the pads worked so far.
            seen.push_back(now);
        });
    }

    static void touchKeys(QWidget* window, const QStringList& names)
    {
        for (const QString& name : names)
            press(window, name);
    }

    // Colours are written as VB writes them, 0x00BBGGRR with blue in the high byte: 0x00C00000 has
    // only blue, 0x00FFFFC0 has full blue and green with less red, a pale cyan. Read as RGB, the
    // expected values would be wrong.
    static QColor colour(qint64 value) { return platform::VbColor::toColor(value); }

    std::vector<Seen> seen;
};

TEST_F(NumberPadTest, DigitKeysFillTheDisplayAndOkGivesItBack)
{
    QString typed = QStringLiteral("unchanged");
    work([](QWidget* window) {
        // Starting from the default "7", the keys give "71", "712", then "71200", as cmdNum10 is
        // the "00" key on this pad. Two points and the 5 make "71200..5", and cmdBack then takes
        // the 5 off again.
        touchKeys(window, {QStringLiteral("cmdNum1"), QStringLiteral("cmdNum2"), QStringLiteral("cmdNum10"),
                           QStringLiteral("cmdDot"), QStringLiteral("cmdDot"), QStringLiteral("cmdNum5")});
        EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>(QStringLiteral("cmdEnter"))) << "a digit moves the focus to 確定";
        press(window, QStringLiteral("cmdBack"));
        press(window, QStringLiteral("cmdEnter"));
    }, QStringLiteral("frmNumKey_ShowInput"));
    EXPECT_TRUE(frmNumKey::instance().ShowInput(typed, 7));
    EXPECT_EQ(typed, QStringLiteral("71200..")) << "nothing typed is checked";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, QStringLiteral("數字輸入視窗"));
    EXPECT_EQ(seen[0].status, QStringLiteral("請輸入數字.."));
    EXPECT_EQ(seen[0].shownDisplay, QStringLiteral("7")) << "the default starts the display";
    EXPECT_FALSE(seen[0].negShown);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(seen[0].frame.right(), screen.right()) << "at the bottom right of the screen";
    // The pad stops 375 twips above the screen's bottom edge, 25 pixels at the usual 15 twips a
    // pixel. Both sides are QRect::bottom() values, which lie one pixel inside the rectangle, so
    // that offset cancels out.
    EXPECT_EQ(seen[0].frame.bottom(), screen.bottom() - platform::Twips::toPixels(375));
}

TEST_F(NumberPadTest, LeavingOrEscGivesFalseAndKeepsTheCallersText)
{
    using Leave = std::function<void(QWidget*)>;
    // Both ways out must answer alike; each runs with "98" already on the display, so a text
    // passed back by mistake would replace "before".
    const Leave ways[] = {
        [](QWidget* window) { press(window, QStringLiteral("cmdExit")); },
        [](QWidget* window) { typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); },
    };
    for (const Leave& leave : ways) {
        QString typed = QStringLiteral("before");
        // Capturing leave by reference holds here only because the steps run inside the ShowInput
        // call of the same pass of the loop.
        work([&](QWidget* window) {
            touchKeys(window, {QStringLiteral("cmdNum9"), QStringLiteral("cmdNum8")});
            leave(window);
        });
        EXPECT_FALSE(frmNumKey::instance().ShowInput(typed));
        EXPECT_EQ(typed, QStringLiteral("before"));
    }
    // OK on an untouched pad is still an answer: the caller's text becomes empty instead of
    // staying "before", and the cancelled "98" does not come back.
    QString typed = QStringLiteral("before");
    work([](QWidget* window) { press(window, QStringLiteral("cmdEnter")); });
    EXPECT_TRUE(frmNumKey::instance().ShowInput(typed)) << "an earlier cancel never counts";
    EXPECT_EQ(typed, QString());
}

TEST_F(NumberPadTest, TheSignKeyTurnsTheSignAndATypedMinusIsAppended)
{
    // The sign key works on the text, not on a number: a leading "-" is taken off, otherwise one
    // is put in front. An empty display therefore becomes a lone "-", which OK gives back as it
    // stands.
    const struct {
        const char *start, *after;
    } cases[] = {{"-12", "12"}, {"12", "-12"}, {"", "-"}};
    for (const auto& c : cases) {
        QString typed;
        work([](QWidget* window) {
            press(window, QStringLiteral("cmdNeg"));
            press(window, QStringLiteral("cmdEnter"));
        });
        // The third argument brings up the "-" key. Its state stays with the loaded pad, and the
        // calls after this loop depend on that.
        EXPECT_TRUE(frmNumKey::instance().ShowInput(typed, QString::fromLatin1(c.start), true));
        EXPECT_EQ(typed, QString::fromLatin1(c.after)) << c.start;
    }
    EXPECT_TRUE(seen.back().negShown);

    // ShowInput2 and EnterPWD leave the "-" key as it was; ShowInput without it hides it.
    QString typed;
    work([](QWidget* window) {
        // A typed minus goes to the end of the text, unlike the sign key: "12" becomes "12-", not
        // "-12".
        typeKey(window, Qt::Key_Minus, QStringLiteral("-"));
        press(window, QStringLiteral("cmdEnter"));
    });
    EXPECT_TRUE(frmNumKey::instance().ShowInput2(typed, QStringLiteral("請輸入金額"), 12));
    EXPECT_EQ(typed, QStringLiteral("12-"));
    EXPECT_TRUE(seen.back().negShown);
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    frmNumKey::instance().EnterPWD(typed);
    EXPECT_TRUE(seen.back().negShown);
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    // Leaving out the third argument hides the key again, so this call must come after the two
    // that are expected to keep it.
    frmNumKey::instance().ShowInput(typed);
    EXPECT_FALSE(seen.back().negShown);
}

TEST_F(NumberPadTest, TheGuestCountPromptTurnsTheWindowDarkBlueUntilAnotherPromptComes)
{
    QString typed;
    auto ok = [](QWidget* window) { press(window, QStringLiteral("cmdEnter")); };
    // The order of the four calls matters, since the window colour carries over: the guest count
    // prompt sets it, ShowInput must leave it alone, and only the next ShowInput2 with another
    // prompt changes it back.
    work(ok, QStringLiteral("frmNumKey_guests"));
    frmNumKey::instance().ShowInput2(typed, QStringLiteral("輸入客數"));
    work(ok);
    frmNumKey::instance().ShowInput(typed);
    work(ok);
    // An empty string as default is allowed and starts an empty display; it is not the null value
    // that the last test of this file expects to be refused.
    frmNumKey::instance().ShowInput2(typed, QStringLiteral("請輸入間隔秒數"), QString());
    work(ok);
    frmNumKey::instance().ShowInput2(typed, QString());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].windowColour, colour(0x00C00000));
    EXPECT_EQ(seen[0].caption, QStringLiteral("輸入客數"));
    EXPECT_EQ(seen[0].status, QStringLiteral("輸入客數"));
    EXPECT_EQ(seen[1].windowColour, colour(0x00C00000)) << "ShowInput keeps the colour the last prompt chose";
    EXPECT_EQ(seen[2].windowColour, colour(0x00C0C0C0));
    EXPECT_EQ(seen[2].caption, QStringLiteral("請輸入間隔秒數"));
    EXPECT_EQ(seen[3].caption, QStringLiteral("數字輸入視窗")) << "an empty prompt gives the defaults";
    EXPECT_EQ(seen[3].status, QStringLiteral("數字輸入視窗"));
}

TEST_F(NumberPadTest, PasswordEntryShowsStarsAndGivesThePlainText)
{
    QString typed;
    // The 4 is added to the default "123", so OK gives "1234" although the display showed only
    // stars.
    work([](QWidget* window) {
        press(window, QStringLiteral("cmdNum4"));
        press(window, QStringLiteral("cmdEnter"));
    }, QStringLiteral("frmNumKey_EnterPWD"));
    EXPECT_TRUE(frmNumKey::instance().EnterPWD(typed, QStringLiteral("123")));
    EXPECT_EQ(typed, QStringLiteral("1234"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].shownDisplay, QStringLiteral("***"));
    EXPECT_EQ(seen[0].caption, QStringLiteral("密碼輸入視窗"));
    EXPECT_EQ(seen[0].status, QStringLiteral("請輸入密碼"));
    EXPECT_EQ(seen[0].displayColour, colour(0x00FFFFC0)) << "pale cyan while the password is typed";
    // Read from the pad itself after the call, because seen holds only what the display looked
    // like when the pad came up.
    EXPECT_EQ(platform::WidgetColor::backColor(frmNumKey::instance().txtDisp), colour(0x0080FFFF)) << "pale yellow again";

    work([](QWidget* window) { press(window, QStringLiteral("cmdEnter")); });
    frmNumKey::instance().ShowInput(typed, QStringLiteral("123"));
    EXPECT_EQ(seen.back().shownDisplay, QStringLiteral("123")) << "the next prompt shows the digits";
}

TEST_F(NumberPadTest, TypedKeysOfTheFullPad)
{
    QString typed;
    // Backspace on the empty display changes nothing, then 1 and the keypad's point give "1.". The
    // letters n and a together add one more point; 110 is also the character code of n. The 2 goes
    // in and out again, and the 3 ends it as "1..3".
    work([](QWidget* window) {
        typeKey(window, Qt::Key_Backspace, QStringLiteral("\b"));  // nothing to remove
        typeKey(window, Qt::Key_1, QStringLiteral("1"));
        typeKey(window, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);  // key-down 110 nothing, "." appended
        typeKey(window, Qt::Key_N, QStringLiteral("n"));
        typeKey(window, Qt::Key_A, QStringLiteral("a"));
        typeKey(window, Qt::Key_2, QStringLiteral("2"));
        typeKey(window, Qt::Key_Backspace, QStringLiteral("\b"));
        typeKey(window, Qt::Key_3, QStringLiteral("3"));
        typeKey(window, Qt::Key_Return, QStringLiteral("\r"));
    });
    EXPECT_TRUE(frmNumKey::instance().ShowInput(typed));
    EXPECT_EQ(typed, QStringLiteral("1..3"));

    work([](QWidget* window) {
        typeKey(window, Qt::Key_Delete);
        press(window, QStringLiteral("cmdNum5"));
        // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so OK by
        // keyboard is tried with each of them in this test.
        typeKey(window, Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    });
    EXPECT_TRUE(frmNumKey::instance().ShowInput(typed, QStringLiteral("999")));
    EXPECT_EQ(typed, QStringLiteral("5")) << "Delete empties the display";
}

TEST_F(NumberPadTest, TheNarrowPadTakesAPointOnlyFromItsKey)
{
    QString typed;
    work([](QWidget* window) {
        press(window, QStringLiteral("cmdNum3"));
        // On the narrow pad cmdNum10 is the decimal point, while on the full pad the same name is
        // the "00" key.
        press(window, QStringLiteral("cmdNum10"));
        press(window, QStringLiteral("cmdNum5"));
        typeKey(window, Qt::Key_Period, QStringLiteral("."));
        typeKey(window, Qt::Key_Minus, QStringLiteral("-"));
        press(window, QStringLiteral("cmdEnter"));
    }, QStringLiteral("frmNumKey2_ShowInput"));
    EXPECT_TRUE(frmNumKey2::instance().ShowInput(typed));
    EXPECT_EQ(typed, QStringLiteral("3.5")) << "typed \".\" and \"-\" do nothing";
    EXPECT_EQ(seen.back().status, QStringLiteral("數字輸入視窗"));
    EXPECT_EQ(frmNumKey2::instance().findChild<QWidget*>(QStringLiteral("cmdNeg")), nullptr);

    work([](QWidget* window) {
        // The same keystroke appends a point on the full pad. Here it empties the default "42", so
        // the 7 typed next stands alone.
        typeKey(window, Qt::Key_Period, QStringLiteral("."), Qt::KeypadModifier);  // the keypad's decimal key clears
        typeKey(window, Qt::Key_7, QStringLiteral("7"));
        press(window, QStringLiteral("cmdEnter"));
    });
    EXPECT_TRUE(frmNumKey2::instance().ShowInput(typed, QStringLiteral("42")));
    EXPECT_EQ(typed, QStringLiteral("7"));
}

TEST_F(NumberPadTest, TheNarrowPadKeepsItsCaptionUntilItsCloseBoxUnloadsIt)
{
    QString typed = QStringLiteral("kept");
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    // An empty prompt differs between the pads: here only the status line falls back to the
    // default text, whereas the full pad uses the default for its caption as well.
    frmNumKey2::instance().ShowInput2(typed, QString());
    EXPECT_EQ(seen.back().caption, QString()) << "an empty prompt is the caption too";
    EXPECT_EQ(seen.back().status, QStringLiteral("數字輸入視窗"));
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    frmNumKey2::instance().ShowInput2(typed, QStringLiteral("請輸入份數"));
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    frmNumKey2::instance().ShowInput(typed);
    EXPECT_EQ(seen.back().caption, QStringLiteral("請輸入份數")) << "ShowInput keeps the last prompt's caption";

    // cmdExit in the steps above left the pad loaded, and so its caption stayed. The close box
    // answers False too and drops the typed 1, but also unloads the pad, which the last call of
    // this test shows.
    work([](QWidget* window) {
        press(window, QStringLiteral("cmdNum1"));
        window->close();
    });
    EXPECT_FALSE(frmNumKey2::instance().EnterPWD(typed));
    EXPECT_EQ(typed, QStringLiteral("kept"));
    EXPECT_EQ(seen.back().status, QStringLiteral("請輸入密碼"));
    work([](QWidget* window) { press(window, QStringLiteral("cmdExit")); });
    frmNumKey2::instance().ShowInput(typed);
    EXPECT_EQ(seen.back().caption, QStringLiteral("數字輸入視窗")) << "loaded again with its designed caption";
}

TEST_F(NumberPadTest, ANullDefaultReportsTheErrorAndShowsNoPad)
{
    QString typed = QStringLiteral("kept");
    // A QVariant made from a type alone is null in Qt 6, while one holding an empty QString is
    // not. No steps are queued, as each method must report the error and return False before any
    // pad comes up.
    EXPECT_FALSE(frmNumKey::instance().ShowInput(typed, QVariant(QMetaType(QMetaType::QString))));
    EXPECT_FALSE(frmNumKey2::instance().EnterPWD(typed, QVariant(QMetaType(QMetaType::Int))));
    EXPECT_EQ(typed, QStringLiteral("kept"));
    EXPECT_TRUE(shownWindows.isEmpty());
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("frmNumKey_ShowInput")));
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("frmNumKey2_EnterPWD")));
}

}  // namespace
