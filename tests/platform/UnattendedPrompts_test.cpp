// Unattended boxes: inside a service step a box is logged, shown as a notice
// that holds nothing, and answered with its default button at once; a
// person's own question stays with the person; and the system's stop
// signals arrive as events of the event loop.
#include <Prompts.h>
#include <TermSignals.h>
#include <UnattendedNotice.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

class UnattendedPromptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setUnattendedPrompts([this](const QString& text) { logged.append(text); });
        platform::setMessageHandler([this](const platform::MessageRequest& request) {
            asked.append(request.prompt);
            return int(platform::vbCancel);
        });
    }
    void TearDown() override { platform::clearPromptHandlers(); }

    static QList<QMessageBox*> notices()
    {
        QList<QMessageBox*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String(platform::UnattendedNotice::kObjectName) && widget->isVisible())
                open.append(static_cast<QMessageBox*>(widget));
        return open;
    }

    QStringList logged;
    QStringList asked;
};

TEST_F(UnattendedPromptsTest, BoxOfAServiceStepIsLoggedShownAndAnsweredByItsDefaultButton)
{
    struct Case {
        int style;
        int answer;
    };
    const Case cases[] = {
        {platform::vbOKOnly | platform::vbExclamation, platform::vbOK},
        {platform::vbOKCancel, platform::vbOK},
        {platform::vbYesNo | platform::vbDefaultButton2, platform::vbNo},
        {platform::vbYesNoCancel | platform::vbDefaultButton3, platform::vbCancel},
        {platform::vbRetryCancel, platform::vbRetry},
    };
    platform::UnattendedScope step;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        logged.clear();
        const QString text = QStringLiteral("第一行\r\n第二行 %1").arg(c.style);
        EXPECT_EQ(platform::MsgBox(text, c.style), c.answer);
        EXPECT_EQ(logged, QStringList{QStringLiteral("訊息視窗:第一行 第二行 %1").arg(c.style)});
        bool shown = false;
        for (QMessageBox* notice : notices()) {
            if (notice->text() != text)
                continue;
            shown = true;
            EXPECT_FALSE(notice->isModal());
            auto* closeTimer = notice->findChild<QTimer*>(QStringLiteral("closeTimer"));
            ASSERT_NE(closeTimer, nullptr);
            EXPECT_EQ(closeTimer->interval(), 60000);
        }
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(asked.isEmpty()) << "nobody was asked";
}

TEST_F(UnattendedPromptsTest, OnlyServiceStepsOfAnUnattendedProgramGoUnattended)
{
    platform::MsgBox(QStringLiteral("outside a step"));
    {
        platform::UnattendedScope step;
        platform::AttendedScope person;  // the exit button clicked while a step lets events run
        EXPECT_EQ(platform::MsgBox(QStringLiteral("the person's question"), platform::vbOKCancel), platform::vbCancel);
        {
            platform::UnattendedScope tick;  // a tick inside the person's question
            platform::MsgBox(QStringLiteral("the tick's box"));
        }
        platform::MsgBox(QStringLiteral("the person again"));
    }
    platform::setUnattendedPrompts(nullptr);
    {
        platform::UnattendedScope step;
        platform::MsgBox(QStringLiteral("a program with a person at it"));
    }
    EXPECT_EQ(asked, (QStringList{QStringLiteral("outside a step"), QStringLiteral("the person's question"),
                                  QStringLiteral("the person again"), QStringLiteral("a program with a person at it")}));
    EXPECT_EQ(logged, QStringList{QStringLiteral("訊息視窗:the tick's box")});
    EXPECT_TRUE(notices().isEmpty()) << "turning the mode off closes the notices";
}

TEST_F(UnattendedPromptsTest, SameBoxAgainRestartsItsNoticeAndTheOpenNoticesAreBounded)
{
    platform::UnattendedScope step;
    for (int i = 0; i < 3; ++i)
        platform::MsgBox(QStringLiteral("same"));
    EXPECT_EQ(notices().size(), 1);
    for (int i = 0; i < 20; ++i)
        platform::MsgBox(QStringLiteral("box %1").arg(i));
    EXPECT_LE(notices().size(), 5);
    EXPECT_EQ(logged.size(), 23) << "the log holds every box";

    platform::MessageRequest entry;
    entry.prompt = QStringLiteral("an error entry");
    entry.logged = true;
    platform::MsgBox(entry);
    EXPECT_EQ(logged.size(), 23) << "already in a log";
}

TEST_F(UnattendedPromptsTest, ModalWindowOfAServiceStepIsNeitherShownNorAnswered)
{
    QDialog question;
    question.setObjectName(QStringLiteral("frmSure"));
    question.setWindowTitle(QStringLiteral("訊息視窗"));
    question.show();  // someone's question already open
    bool handled = false;
    platform::setModalHandler([&](QWidget*) { handled = true; });
    {
        platform::UnattendedScope step;
        platform::ShowModal(&question);
    }
    EXPECT_FALSE(handled);
    EXPECT_TRUE(question.isVisible()) << "the open question stays";
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("frmSure")));
}

TEST(TermSignals, StopSignalsArriveOnTheEventLoop)
{
    ::signal(SIGHUP, SIG_DFL);  // as a program starts (a test run under nohup ignores it)
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QList<int> heard;
        {
            platform::TermSignalWatcher watcher([&](int number) { heard.append(number); });
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_TRUE(heard.isEmpty()) << "not inside the signal handler";
            QDeadlineTimer bound(5000);
            while (heard.isEmpty() && !bound.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_EQ(heard, QList<int>{signal});
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "the former handler is back";
    }
    EXPECT_EQ(platform::TermSignalWatcher::signalName(SIGTERM), QStringLiteral("SIGTERM"));
    EXPECT_EQ(platform::TermSignalWatcher::signalName(SIGHUP), QStringLiteral("SIGHUP"));
}

// A program ends once: a hang-up followed by more stops (the terminal's
// SIGHUP, then a SIGTERM and a second SIGHUP) passes on the first alone,
// whether the others come before the first is taken or while it ends.
TEST(TermSignals, OnlyTheFirstStopIsPassedOn)
{
    ::signal(SIGHUP, SIG_DFL);
    QList<int> heard;
    platform::TermSignalWatcher watcher([&](int number) {
        heard.append(number);
        ::raise(SIGTERM);  // while the end runs
    });
    for (int signal : {SIGHUP, SIGTERM, SIGHUP})
        ASSERT_EQ(::raise(signal), 0);
    QDeadlineTimer bound(5000);
    while (heard.isEmpty() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Each signal is in the pipe as raise() returns: one more pass of the
    // event loop would pass on any that was not dropped.
    QCoreApplication::processEvents();
    ASSERT_EQ(::raise(SIGINT), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QList<int>{SIGHUP});
}

}  // namespace
