// The library's touch keyboard frmANumKey: its keys, typing on a keyboard or
// a card reader, the card-track rule of ShowInput2, password entry, and the
// ways out; each worked on the keyboard's own keys while it is up.
#include <ElasticPanel.h>
#include <FormActions.h>
#include <TestSupport.h>
#include <frmANumKey.h>

#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

using testsupport::control;
using testsupport::press;
using testsupport::typeKey;
using testsupport::typeText;

namespace {

// What the keyboard looked like while it was up, kept so that the test can check it after the call
// has returned.
struct Seen {
    QString caption, status, shownDisplay;
    bool stillUpAfterEsc = false;
};

class KeyboardTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The keyboard is one shared instance, so it is unloaded to keep the text or mode of an
        // earlier test out of this one.
        frmANumKey::instance().Unload();
    }

    // Queues the steps for the next keyboard that opens, so it must be called before ShowInput,
    // ShowInput2 or EnterPWD. Caption and status are read before the steps and the display after
    // them, just before the keyboard is confirmed.
    void work(const std::function<void(QWidget*)>& steps, const QString& screenshot = QString())
    {
        // The steps and the screenshot name are copied because the action runs after work has
        // returned. References held inside the steps must still be valid at that time.
        windowActions.push_back([this, steps, screenshot](QWidget* window) {
            Seen now;
            now.caption = window->windowTitle();
            now.status = control<platform::ElasticPanel>(window, QStringLiteral("elaMsg"))->Caption();
            steps(window);
            now.shownDisplay = control<QLineEdit>(window, QStringLiteral("txtDisp"))->displayText();
            if (!screenshot.isEmpty())
                testsupport::saveScreenshot(window, screenshot);
            seen.push_back(now);
            // The prompt returns only when the keyboard is left, so it is confirmed here unless
            // the steps have closed it already.
            if (window->isVisible())
                press(window, QStringLiteral("cmdEnter"));
        });
    }

    std::vector<Seen> seen;
};

// The letter keys are numbered by their place in the alphabet: cmdAlpha16, 15 and 19 write POS,
// and cmdAlpha26 writes Z.
TEST_F(KeyboardTest, LetterAndDigitKeysWriteTheDisplay)
{
    QString typed;
    work([](QWidget* window) {
        for (const char* key : {"cmdAlpha16", "cmdAlpha15", "cmdAlpha19", "cmdAlpha30", "cmdNum1", "cmdNum10",
                                "cmdAlpha31", "cmdAlpha28", "cmdAlpha27", "cmdAlpha29"})
            press(window, QString::fromLatin1(key));
        press(window, QStringLiteral("cmdBack"));
    }, QStringLiteral("frmANumKey_ShowInput"));
    EXPECT_TRUE(frmANumKey::instance().ShowInput(typed));
    EXPECT_EQ(typed, QStringLiteral("POS-100+/%"));
    EXPECT_EQ(seen.back().caption, QStringLiteral("英文數字輸入視窗"));
    // ShowInput takes no header, so the caption is the default one and the status line stays
    // empty.
    EXPECT_EQ(seen.back().status, QString());

    work([](QWidget* window) {
        // cmdDel empties the whole display: if it took off one character, ABC would end as ABZ and
        // not as Z.
        press(window, QStringLiteral("cmdDel"));
        press(window, QStringLiteral("cmdAlpha26"));
    });
    // The same variable is passed again. Its old content does not reach the display, and the new
    // result replaces it.
    EXPECT_TRUE(frmANumKey::instance().ShowInput(typed, QStringLiteral("ABC")));
    EXPECT_EQ(typed, QStringLiteral("Z"));
}

TEST_F(KeyboardTest, AKeyWritesAtTheEndWhereverTheCaretWasAndTypingKeepsItsCase)
{
    QString typed;
    int caretAfterKey = -1;
    work([&](QWidget* window) {
        auto* display = control<QLineEdit>(window, QStringLiteral("txtDisp"));
        EXPECT_EQ(window->focusWidget(), display) << "the display has the focus";
        // The caret is put before the given text on purpose. The A still lands behind srv, which
        // moves the caret to 4, and the typed xy follows it in lower case.
        display->setCursorPosition(0);
        press(window, QStringLiteral("cmdAlpha1"));
        // Has to be read before typing, which moves the caret on to 6.
        caretAfterKey = display->cursorPosition();
        typeText(window, QStringLiteral("xy"));
    });
    // The header given here serves twice, as the window's caption and as the text of the status
    // line.
    EXPECT_TRUE(frmANumKey::instance().ShowInput2(typed, QStringLiteral("請輸入POS主機名稱"), QStringLiteral("srv")));
    EXPECT_EQ(typed, QStringLiteral("srvAxy"));
    EXPECT_EQ(caretAfterKey, 4);
    EXPECT_EQ(seen.back().caption, QStringLiteral("請輸入POS主機名稱"));
    EXPECT_EQ(seen.back().status, QStringLiteral("請輸入POS主機名稱"));
}

TEST_F(KeyboardTest, TheCardTrackRuleTakesTheSentinelsOffOnlyAWholeTrack)
{
    // The rule needs the leading semicolon, the closing question mark and at least one character
    // between them. ;5? is the shortest text that qualifies, while ;? and the half tracks come
    // back as they were typed.
    const struct {
        const char *swiped, *expected;
    } cases[] = {
        {";1234567890?", "1234567890"}, {";?", ";?"}, {";123", ";123"}, {"123?", "123?"}, {";5?", "5"},
    };
    for (const auto& c : cases) {
        QString typed;
        // A card reader types the track and ends with Enter, which confirms.
        windowActions.push_back([&](QWidget* window) { typeText(window, QString::fromLatin1(c.swiped) + u'\r'); });
        EXPECT_TRUE(frmANumKey::instance().ShowInput2(typed, QString()));
        EXPECT_EQ(typed, QString::fromLatin1(c.expected)) << c.swiped;
    }

    // The other two entry points get a text that would qualify, so the unchanged result shows that
    // they skip the rule, not that the text fails it.
    QString typed;
    windowActions.push_back([](QWidget* window) { typeText(window, QStringLiteral(";77?\r")); });
    EXPECT_TRUE(frmANumKey::instance().ShowInput(typed));
    EXPECT_EQ(typed, QStringLiteral(";77?")) << "only ShowInput2 applies the rule";
    windowActions.push_back([](QWidget* window) { typeText(window, QStringLiteral(";77?\r")); });
    EXPECT_TRUE(frmANumKey::instance().EnterPWD(typed));
    EXPECT_EQ(typed, QStringLiteral(";77?"));
}

// The stars are only on the display: displayText gives *** while the caller receives Ab1.
TEST_F(KeyboardTest, PasswordEntryShowsStarsAndAnEmptyHeaderGivesTheDefaultCaption)
{
    QString typed;
    work([](QWidget* window) { typeText(window, QStringLiteral("Ab1")); }, QStringLiteral("frmANumKey_EnterPWD"));
    EXPECT_TRUE(frmANumKey::instance().EnterPWD(typed));
    EXPECT_EQ(typed, QStringLiteral("Ab1"));
    EXPECT_EQ(seen.back().shownDisplay, QStringLiteral("***"));
    EXPECT_EQ(seen.back().caption, QStringLiteral("密碼輸入視窗"));
    EXPECT_EQ(seen.back().status, QStringLiteral("請輸入密碼.."));

    // Even without steps, work records the window and confirms it. The keyboard is not unloaded
    // between the two prompts, so this one would still show stars if the password mode stayed on.
    work([](QWidget*) {});
    EXPECT_TRUE(frmANumKey::instance().ShowInput2(typed, QString(), QStringLiteral("x")));
    EXPECT_EQ(seen.back().shownDisplay, QStringLiteral("x")) << "the next prompt shows the text";
    EXPECT_EQ(seen.back().caption, QStringLiteral("英文數字輸入視窗"));
    EXPECT_EQ(seen.back().status, QString());
}

TEST_F(KeyboardTest, EscLeavesTheKeyboardUpAndOnlyLeavingCancels)
{
    QString typed = QStringLiteral("kept");
    bool upAfterEsc = false;
    // Pushed directly and not through work, because the keyboard has to be left with cmdExit and
    // not confirmed.
    windowActions.push_back([&](QWidget* window) {
        typeText(window, QStringLiteral("A1"));
        typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b"));
        // Has to be read before cmdExit, which closes the window in any case.
        upAfterEsc = window->isVisible();
        press(window, QStringLiteral("cmdExit"));
    });
    EXPECT_FALSE(frmANumKey::instance().ShowInput(typed));
    EXPECT_TRUE(upAfterEsc);
    // A cancelled prompt leaves the caller's variable alone, although A1 had been typed.
    EXPECT_EQ(typed, QStringLiteral("kept"));
}

TEST_F(KeyboardTest, ANullHeaderReportsTheErrorAndShowsNoKeyboard)
{
    QString typed = QStringLiteral("kept");
    // A QVariant made from a type alone is null, while one that holds an empty QString is not.
    // That is why the empty header in the password test gives the default caption and this one
    // gives an error.
    EXPECT_FALSE(frmANumKey::instance().ShowInput2(typed, QVariant(QMetaType(QMetaType::QString))));
    EXPECT_EQ(typed, QStringLiteral("kept"));
    // The error comes before the keyboard is shown, so no action is queued for it.
    EXPECT_TRUE(shownWindows.isEmpty());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("frmANumKey_ShowInput2")));
}

}  // namespace
