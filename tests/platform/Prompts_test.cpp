/*
 * Answers message boxes and modal windows from installed handlers, so that no user is needed.
 * MsgBox passes its arguments on as a request and returns what the handler returns. ShowModal
 * shows the window and lets the modal handler work it; a window still open afterwards is closed
 * and handed to the unanswered handler.
 */
#include <Prompts.h>

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class PromptsTest : public ::testing::Test {
protected:
    // The handlers hold references to locals of a test's body, so one left installed would write
    // to dead variables in a later test.
    void TearDown() override { platform::clearPromptHandlers(); }
};

TEST_F(PromptsTest, MessageBoxesGoToTheHandlerWithButtonsIconAndTitle)
{
    platform::MessageRequest seen;
    platform::setMessageHandler([&](const platform::MessageRequest& request) {
        seen = request;
        return int(platform::vbNo);
    });
    int answer = platform::MsgBox(QStringLiteral("確定日結?"), platform::vbYesNo | platform::vbQuestion, QStringLiteral("ZAN"));
    EXPECT_EQ(answer, platform::vbNo);
    EXPECT_EQ(seen.prompt, QStringLiteral("確定日結?"));
    // Both values travel in one flags argument, and buttons() and icon() take them apart again.
    EXPECT_EQ(seen.buttons(), platform::vbYesNo);
    EXPECT_EQ(seen.icon(), platform::vbQuestion);
    EXPECT_EQ(seen.title, QStringLiteral("ZAN"));

    platform::MsgBox(QStringLiteral("x"));
    EXPECT_EQ(seen.title, QStringLiteral("TestProgram")) << "an empty title shows the program's title";
}

TEST_F(PromptsTest, AModalWindowIsWorkedThroughItsOwnControls)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmSure"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // Hiding ends the modal run here, so the click leaves ShowModal no open window to deal with.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::hide);

    bool visibleWhenHandled = false;
    platform::setModalHandler([&](QWidget* window) {
        visibleWhenHandled = window->isVisible();
        window->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    platform::ShowModal(&dialog);
    EXPECT_TRUE(visibleWhenHandled);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PromptsTest, AnUnansweredModalWindowIsClosedAndReported)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmKeyIn"));
    QString reported;
    platform::setModalHandler([](QWidget*) {});
    platform::setUnansweredHandler([&](QWidget* window) { reported = window->objectName(); });
    platform::ShowModal(&dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(reported, QStringLiteral("frmKeyIn"));
}

}  // namespace
