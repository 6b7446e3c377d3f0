// The library's confirm box: buttons and captions per call, the list of a
// record set turned on its side, the short window, the close box, and the
// list built line by line; each answered by touching the box's own buttons.
#include <AdoRecordset.h>
#include <Databases.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <Twips.h>
#include <basADODB.h>
#include <frmSure.h>

#include <QPushButton>
#include <gtest/gtest.h>

using platform::Twips::toPixels;
using testsupport::control;
using testsupport::press;

namespace {

// What the box showed when it came up.
struct Seen {
    // Positions and heights are in pixels, so tests convert the form's twips with toPixels before
    // comparing.
    QString title, message, okCaption, cancelCaption;
    bool cancelShown = false, listShown = false, messageShown = false;
    int okLeft = 0, cancelLeft = 0, clientHeight = 0;
};

// Runs with a store database because ShowMsg can take a record set. The box is shared and keeps
// its list between calls, so tests that depend on a fresh one rely on the unload in SetUp.
class SureTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        frmSure::instance().Unload();  // each test starts with a newly loaded box
    }

    // Notes what the next box shows, then touches one of its buttons (or
    // its close box when buttonName is empty).
    void answerWith(const QString& buttonName, const QString& screenshot = QString())
    {
        // The step runs later, inside ShowMsg while the box is up, so the two names are captured
        // by value: the caller's strings may be gone by then.
        windowActions.push_back([this, buttonName, screenshot](QWidget* window) {
            Seen now;
            now.title = window->windowTitle();
            now.message = control<platform::ElasticPanel>(window, QStringLiteral("elaMsg"))->Caption();
            auto* ok = control<QPushButton>(window, QStringLiteral("cmdOK"));
            auto* cancel = control<QPushButton>(window, QStringLiteral("cmdCancel"));
            now.okCaption = ok->text();
            now.cancelCaption = cancel->text();
            now.cancelShown = cancel->isVisible();
            now.okLeft = ok->x();
            now.cancelLeft = cancel->x();
            now.listShown = control(window, QStringLiteral("elaList"))->isVisible();
            now.messageShown = control(window, QStringLiteral("ela1"))->isVisible();
            now.clientHeight = window->height();
            // Noted before the button is touched, because afterwards the box is hidden and
            // isVisible would give false for its controls.
            seen.push_back(now);
            if (!screenshot.isEmpty())
                testsupport::saveScreenshot(window, screenshot);
            if (buttonName.isEmpty())
                window->close();
            else
                press(window, buttonName);
        });
    }

    platform::AdoRecordset query(const QString& sql) { return basADODB::gCnn.execute(sql); }

    std::vector<Seen> seen;
};

TEST_P(SureTest, OkAndCancelAnswerWithTheCallersCaptionsAndThreeEqualGaps)
{
    answerWith(QStringLiteral("cmdOK"), QStringLiteral("frmSure_question"));
    EXPECT_TRUE(frmSure::instance().ShowMsg(QStringLiteral("!!! 請注意 !!!\r\n本程式結束後, 資料不會傳送到後台系統!\r\n確定要離開嗎?")));
    answerWith(QStringLiteral("cmdCancel"));
    // The arguments are message, title, return mode, record set, OK caption and cancel caption.
    // The first call leaves out all but the message and so gets the default title and captions.
    EXPECT_FALSE(frmSure::instance().ShowMsg(QStringLiteral("正在進行資料讀寫中"), QStringLiteral("服務"), QStringLiteral("Y"),
                                             nullptr, QStringLiteral("繼續"), QStringLiteral("強制停止")));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, QStringLiteral("訊息視窗"));
    EXPECT_EQ(seen[0].okCaption, QStringLiteral("確定"));
    EXPECT_EQ(seen[0].cancelCaption, QStringLiteral("取消"));
    EXPECT_TRUE(seen[0].cancelShown);
    // Bar 6195, buttons 1875 each: gaps of (6195 - 3750) / 3 = 815 twips.
    EXPECT_EQ(seen[0].okLeft, toPixels(815));
    // The cancel button stands after two gaps and one button: 2 * 815 + 1875 = 3505 twips.
    EXPECT_EQ(seen[0].cancelLeft, toPixels(2 * 815 + 1875));
    // The tall window has a client height of 5910 - 510 = 5400 twips.
    EXPECT_EQ(seen[0].clientHeight, toPixels(5910 - 510)) << "the tall window";
    EXPECT_TRUE(seen[0].messageShown);
    EXPECT_FALSE(seen[0].listShown);
    EXPECT_EQ(seen[1].title, QStringLiteral("服務"));
    EXPECT_EQ(seen[1].okCaption, QStringLiteral("繼續"));
    EXPECT_EQ(seen[1].cancelCaption, QStringLiteral("強制停止"));
}

TEST_P(SureTest, ReturnModeNInAnyCaseAsksForAnAcknowledgementOnly)
{
    // Only N, in either case, drops the cancel button; an empty or unknown mode still shows it.
    const struct {
        const char* mode;
        bool cancelShown;
    } cases[] = {{"N", false}, {"n", false}, {"Y", true}, {"", true}, {"x", true}};
    for (const auto& c : cases) {
        answerWith(QStringLiteral("cmdOK"));
        EXPECT_TRUE(frmSure::instance().ShowMsg(QStringLiteral("訊息"), QVariant(), QString::fromLatin1(c.mode)));
        EXPECT_EQ(seen.back().cancelShown, c.cancelShown) << c.mode;
        if (!c.cancelShown) {
            // Left edge (6195 - 1875) / 2 = 2160 twips, compared with 815 when both buttons show.
            EXPECT_EQ(seen.back().okLeft, toPixels((6195 - 1875) / 2.0)) << "OK alone is centred";
        }
    }
}

// Esc answers as the cancel button does where the box shows one; a box
// that asks only for an acknowledgement stays until its OK is touched.
TEST_P(SureTest, EscAnswersAsTheCancelButtonWhereTheBoxShowsOne)
{
    const struct {
        const char* mode;
        bool closedByEsc;
    } cases[] = {{"Y", true}, {"N", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Starts as true so that the Y case fails if the queued step does not run.
        bool shownAfterEsc = true;
        windowActions.push_back([&](QWidget* window) {
            testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b"));
            shownAfterEsc = window->isVisible();
            // With mode N the box is still waiting after Esc, and ShowMsg would not return unless
            // OK were pressed here.
            if (shownAfterEsc)
                press(window, QStringLiteral("cmdOK"));
        });
        const bool answer = frmSure::instance().ShowMsg(QStringLiteral("確定要離開嗎?"), QVariant(), QString::fromLatin1(c.mode));
        EXPECT_EQ(shownAfterEsc, !c.closedByEsc);
        // Y closes on Esc and gives false; N ignores Esc and gives true from the OK pressed in the
        // step. Both answers are therefore the opposite of closedByEsc.
        EXPECT_EQ(answer, !c.closedByEsc) << "Esc is the cancel's answer; the acknowledgement its OK's";
        // This sets Esc apart from the close box, which unloads the window and with it the list.
        EXPECT_FALSE(frmSure::instance().isUnloaded()) << "Esc hides the box as its buttons do";
    }
}

TEST_P(SureTest, ARecordSetShowsTurnedOnItsSideAndStaysForTheNextCall)
{
    // Two records of three fields, one of them NULL. The characters 許功蓋 are the well-known ones
    // whose second byte in code page 950 is a backslash.
    platform::AdoRecordset records = query(QStringLiteral(
        "SELECT 'A01' AS Code, '牛肉麵' AS ItemName, NULL AS Remark UNION ALL SELECT 'A02', '許功蓋', '不要蔥'"));
    answerWith(QStringLiteral("cmdOK"), QStringLiteral("frmSure_list"));
    EXPECT_TRUE(frmSure::instance().ShowMsg(QStringLiteral("這筆資料已被修改, 要覆蓋嗎?"), QVariant(), QVariant(), &records));
    EXPECT_TRUE(records.eof()) << "read to its end";
    EXPECT_TRUE(records.isOpen()) << "and left open";

    platform::FlexGrid* grid = frmSure::instance().fgList;
    // One row per field and not per record. The columns are the field name plus one for each of
    // the two records, which also makes three.
    ASSERT_EQ(grid->Rows(), 3);
    ASSERT_EQ(grid->Cols(), 3);
    // The field names stand in the fixed first column, so they stay in sight while the records
    // scroll sideways.
    EXPECT_EQ(grid->FixedCols(), 1);
    // The NULL remark of the first record becomes an empty text in the grid.
    const QString expected[3][3] = {{QStringLiteral("Code"), QStringLiteral("A01"), QStringLiteral("A02")},
                                    {QStringLiteral("ItemName"), QStringLiteral("牛肉麵"), QStringLiteral("許功蓋")},
                                    {QStringLiteral("Remark"), QString(), QStringLiteral("不要蔥")}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(grid->TextMatrix(row, col), expected[row][col]) << row << "," << col;
    EXPECT_TRUE(seen.back().listShown);

    // No record set is passed this time. The buttons merely hide the box, so the grid still holds
    // the earlier rows and the list shows again.
    answerWith(QStringLiteral("cmdCancel"));
    EXPECT_FALSE(frmSure::instance().ShowMsg(QStringLiteral("下一個問題")));
    EXPECT_TRUE(seen.back().listShown) << "the list of the last record set shows again";
    EXPECT_EQ(grid->TextMatrix(1, 2), QStringLiteral("許功蓋"));

    // A message of blanks hides the message panel: only the list shows.
    answerWith(QStringLiteral("cmdOK"));
    frmSure::instance().ShowMsg(QStringLiteral("   "));
    EXPECT_FALSE(seen.back().messageShown);
    EXPECT_TRUE(seen.back().listShown);
}

TEST_P(SureTest, AnEmptyRecordSetLeavesTheListHiddenAndTheShortSizeApplies)
{
    // The query has a column but no records, so there is nothing to turn on its side and the list
    // panel stays hidden.
    platform::AdoRecordset none = query(QStringLiteral("SELECT 1 AS A WHERE 1 = 0"));
    answerWith(QStringLiteral("cmdOK"), QStringLiteral("frmSure_short"));
    // The last argument asks for the short window, with a client height of 4200 - 510 = 3690
    // twips.
    frmSure::instance().ShowMsg(QStringLiteral("已完成"), QVariant(), QStringLiteral("N"), &none, QVariant(), QVariant(), true);
    EXPECT_FALSE(seen.back().listShown);
    EXPECT_EQ(seen.back().clientHeight, toPixels(4200 - 510));
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_EQ(frmSure::instance().elaSure->geometry().bottom() + 1, seen.back().clientHeight) << "the bar at the bottom edge";

    // The same call without the last argument is tall again, so the size is chosen per call and
    // does not stick.
    answerWith(QStringLiteral("cmdOK"));
    frmSure::instance().ShowMsg(QStringLiteral("已完成"), QVariant(), QStringLiteral("N"), &none);
    EXPECT_EQ(seen.back().clientHeight, toPixels(5910 - 510));
}

TEST_P(SureTest, TheCloseBoxAnswersNoAndUnloadsTheBox)
{
    // Leaves a yes behind, so that the no from the close box below cannot come from an unused
    // default.
    answerWith(QStringLiteral("cmdOK"));
    EXPECT_TRUE(frmSure::instance().ShowMsg(QStringLiteral("第一次")));
    // Puts a row into the list; without it the empty grid at the end would prove nothing about the
    // unload.
    frmSure::instance().AddLine(QStringLiteral("名稱\t值"));
    // An empty button name makes the step close the window instead of pressing a button.
    answerWith(QString());
    EXPECT_FALSE(frmSure::instance().ShowMsg(QStringLiteral("第二次"))) << "an earlier OK never counts";
    EXPECT_EQ(frmSure::instance().fgList->Rows(), 0) << "the next use loads a new box with an empty list";
}

TEST_P(SureTest, AListBuiltLineByLineShowsWithoutARecordSet)
{
    frmSure& box = frmSure::instance();
    box.ClearMsgFrom();
    // The first argument sets the fixed columns, as the check on FixedCols below shows.
    box.SetList(1, 0, 14);
    // Tabs part the cells, and the line's cell count becomes the grid's column count, here three.
    box.AddLine(QStringLiteral("桌號\t品名\t數量"));
    box.AddLine(QStringLiteral("5\t牛肉麵\t2"));
    EXPECT_EQ(box.fgList->FixedCols(), 1);
    EXPECT_EQ(box.fgList->Cols(), 3);
    answerWith(QStringLiteral("cmdOK"));
    EXPECT_TRUE(box.ShowMsg(QStringLiteral("出菜")));
    // Rows put in by hand are enough: the list shows when the grid has more than one column,
    // whether or not a record set was passed.
    EXPECT_TRUE(seen.back().listShown);
    EXPECT_EQ(box.fgList->TextMatrix(1, 1), QStringLiteral("牛肉麵"));

    box.AddLine(QStringLiteral("one cell"));
    EXPECT_EQ(box.fgList->Cols(), 1) << "AddLine sets the column count, also lower";
    answerWith(QStringLiteral("cmdOK"));
    box.ShowMsg(QStringLiteral("x"));
    EXPECT_FALSE(seen.back().listShown) << "one column is no list";
}

TEST_P(SureTest, ANullMessageReportsTheErrorAndShowsNoBox)
{
    // A null of type string, which is not the same as an empty text. Reading it raises error 94,
    // Visual Basic's "Invalid use of Null"; ShowMsg reports that and gives false. No answer is
    // queued because no box may come up.
    EXPECT_FALSE(frmSure::instance().ShowMsg(QVariant(QMetaType(QMetaType::QString))));
    EXPECT_TRUE(shownWindows.isEmpty());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("frmSure_ShowMsg")));
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("94")));
}

INSTANTIATE_TEST_SUITE_P(SQLite, SureTest, ::testing::Values(testsupport::Engine::SQLite), testsupport::engineName);

}  // namespace
