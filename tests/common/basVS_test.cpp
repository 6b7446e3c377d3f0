#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <Prompts.h>
#include <TestSupport.h>
#include <basVS.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace {

class DispElaMsgTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        elaMsg.setObjectName(QStringLiteral("elaMsg"));
        elaMsg.resize(400, 40);
        elaMsg.show();
        platform::setBeepHandler([this] { beeps << QStringLiteral("beep %1 %2").arg(elaMsg.Caption()).arg(elaMsg.FloodPercent()); });
    }

    platform::ElasticPanel elaMsg;
    QStringList beeps;
};

TEST_F(DispElaMsgTest, ShowsTheMessageFilledBeepsWaitsAndEmptiesTheFill)
{
    QStringList pumped;
    QTimer::singleShot(0, [&] { pumped << QStringLiteral("%1 %2 after %3 beeps").arg(elaMsg.Caption()).arg(elaMsg.FloodPercent()).arg(beeps.size()); });
    QElapsedTimer timer;
    timer.start();
    basVS::DispElaMsg(&elaMsg, QStringLiteral("連線成功"));
    EXPECT_GE(timer.elapsed(), 200) << "the status line stays filled for 0.2 s";
    EXPECT_EQ(pumped, QStringList{QStringLiteral("連線成功 100 after 0 beeps")}) << "the event pump runs once before the beeps";
    EXPECT_EQ(beeps, (QStringList{QStringLiteral("beep 連線成功 100"), QStringLiteral("beep 連線成功 100")}));
    EXPECT_EQ(elaMsg.FloodPercent(), 0);
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("連線成功")) << "the caption stays";
    testsupport::saveScreenshot(&elaMsg, QStringLiteral("DispElaMsg"));
}

TEST_F(DispElaMsgTest, TheBeepCountIsRoundedToAWholeNumber)
{
    const struct {
        QVariant count;
        qsizetype beeps;
    } cases[] = {{0, 0}, {-3, 0}, {2.5, 2}, {QStringLiteral(" 3 "), 3}};
    for (const auto& row : cases) {
        beeps.clear();
        elaMsg.setFloodPercent(50);
        basVS::DispElaMsg(&elaMsg, 50, row.count);
        EXPECT_EQ(beeps.size(), row.beeps) << row.count.toString().toStdString();
        EXPECT_EQ(elaMsg.FloodPercent(), 0) << "the fill is emptied even without a beep";
        EXPECT_EQ(elaMsg.Caption(), QStringLiteral("50"));
    }
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(DispElaMsgTest, ABadCountOrPanelIsReportedAndWhatWasDoneStays)
{
    basVS::DispElaMsg(&elaMsg, QStringLiteral("*** Server ShutDown ***"), QStringLiteral("兩"));
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("*** Server ShutDown ***"));
    EXPECT_EQ(elaMsg.FloodPercent(), 100) << "the panel can remain filled";
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(DispElaMsg)")));
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("代碼: 13")));

    QLabel notAPanel;
    basVS::DispElaMsg(&notAPanel, QStringLiteral("x"));
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("代碼: 438")));
}

}  // namespace
