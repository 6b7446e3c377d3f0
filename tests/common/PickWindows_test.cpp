// The library's pick windows frmPickF2, frmCode and frmCombo on a store
// database of either engine: lists from the caller, a record set, a query,
// the table list and a table's fields; picks by touch and by Enter; touches
// that pick nothing; and the ways out.
#include <AdoRecordset.h>
#include <Databases.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <basADODB.h>
#include <frmCode.h>
#include <frmCombo.h>
#include <frmPickF2.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

using platform::FlexGrid;
using testsupport::press;
using testsupport::touchCell;

namespace {

// Each test queues its touches in windowActions before the call that shows the window, as the
// window is up only during that call. The two text boxes stand for the caller's own, into which
// ShowPick writes.
class PickTest : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function. Without this
        // check the inserts below would run on a store that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The windows are single instances that keep their rows and headings, so a test would
        // otherwise start with the list of the one before it, possibly from the other engine.
        frmPickF2::instance().Unload();
        frmCode::instance().Unload();
        frmCombo::instance().Unload();
        const QString insert = QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('PRN', ?, ?, ?)");
        // With the ordering in codes() the row number equals n: row 0 is the heading, row 1 is P1
        // and row 5 is P5. The touches in the tests count on this.
        for (int n = 1; n <= 5; ++n)
            basADODB::gCnn.execute(insert, {QStringLiteral("P%1").arg(n), QStringLiteral("出單機%1號").arg(n), QStringLiteral("r%1").arg(n)});
    }

    static QString codes(const QString& fields = QStringLiteral("Code, Dscp"))
    {
        // Limited to the inserted type, so other codes in the table cannot shift the rows. The
        // text ends with ORDER BY because some tests append a LIMIT to it.
        return QStringLiteral("SELECT ") + fields + QStringLiteral(" FROM xxCODE WHERE CodeType = 'PRN' ORDER BY Code");
    }

    static FlexGrid* grid(QWidget* window) { return testsupport::control<FlexGrid>(window, QStringLiteral("fgCode")); }

    QLineEdit code, description;
};

// ---------------------------------------------------------------------------
// frmPickF2
// ---------------------------------------------------------------------------

TEST_P(PickTest, PickListShowsTheCallersRowsAndGivesBackTheTouchedOne)
{
    frmPickF2& pick = frmPickF2::instance();
    // PickList shows what the grid already holds, so the caller fills it first: one row is left
    // for the heading, and a tab in each item separates code from description.
    pick.fgCode->setRows(1);
    pick.fgCode->AddItem(QStringLiteral("POS\tPOS資料上傳"));
    pick.fgCode->AddItem(QStringLiteral("HQ\t總部資料交換"));
    QRect frame;
    windowActions.push_back([&](QWidget* window) {
        // Taken inside the action, while the window is up. The touch that follows picks the row
        // and ends the call.
        frame = window->frameGeometry();
        testsupport::saveScreenshot(window, QStringLiteral("frmPickF2"));
        touchCell(grid(window), 2, 1);
    });
    ASSERT_TRUE(pick.PickList(QStringLiteral("類型"), QStringLiteral("說明")));
    EXPECT_EQ(pick.PickCode.toString(), QStringLiteral("HQ"));
    EXPECT_EQ(pick.PickDscp.toString(), QStringLiteral("總部資料交換"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame.right(), screen.right());

    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdCancel")); });
    EXPECT_FALSE(pick.PickList());
    EXPECT_EQ(pick.PickCode.toString(), QString()) << "emptied by the call";
    EXPECT_EQ(pick.fgCode->TextMatrix(0, 0), QStringLiteral("類型")) << "the heading given before stays";

    windowActions.push_back([](QWidget* window) { testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); });
    EXPECT_FALSE(pick.PickList());
}

TEST_P(PickTest, AHeadingTouchPicksNothingAndEnterPicksTheCurrentRow)
{
    frmPickF2& pick = frmPickF2::instance();
    bool upAfterHeading = false;
    windowActions.push_back([&](QWidget* window) {
        touchCell(grid(window), 0, 0);
        upAfterHeading = window->isVisible();
        grid(window)->setFocus();
        // The heading touch leaves row 0 current, so two Downs reach row 2 and Enter picks P2. Had
        // the heading touch picked something, the window would already be gone and upAfterHeading
        // False.
        testsupport::typeKey(window, Qt::Key_Down);
        testsupport::typeKey(window, Qt::Key_Down);
        testsupport::typeKey(window, Qt::Key_Return, QStringLiteral("\r"));
    });
    platform::AdoRecordset records = basADODB::gCnn.execute(codes());
    // An empty QVariant for the first heading gives the default one, while the second heading is
    // taken as passed.
    ASSERT_TRUE(pick.PickRST(records, QVariant(), QStringLiteral("印表機")));
    EXPECT_TRUE(upAfterHeading);
    EXPECT_EQ(pick.PickCode.toString(), QStringLiteral("P2"));
    EXPECT_EQ(pick.fgCode->TextMatrix(0, 0), QStringLiteral("代碼")) << "PickRST writes its headings first";
    EXPECT_EQ(pick.fgCode->TextMatrix(0, 1), QStringLiteral("印表機"));

    // The window closed by its close box answers no.
    pick.fgCode->setRows(1);
    pick.fgCode->AddItem(QStringLiteral("A\ta"));
    windowActions.push_back([](QWidget* window) { window->close(); });
    EXPECT_FALSE(frmPickF2::instance().PickList());
}

TEST_P(PickTest, ShowPickWritesTheTextBoxesAndShowsAnEmptyListToo)
{
    frmPickF2& pick = frmPickF2::instance();
    windowActions.push_back([](QWidget* window) { touchCell(grid(window), 4, 0); });
    // Three fields are asked for on purpose: the grid stays at two columns, and the pick fills
    // only the code and description boxes.
    ASSERT_TRUE(pick.ShowPick(codes(QStringLiteral("Code, Dscp, Remark")), &code, &description));
    EXPECT_EQ(code.text(), QStringLiteral("P4"));
    EXPECT_EQ(description.text(), QStringLiteral("出單機4號"));
    EXPECT_EQ(pick.fgCode->Cols(), 2) << "a third field finds no column";

    int rowsShown = -1;
    windowActions.push_back([&](QWidget* window) {
        rowsShown = grid(window)->Rows();
        press(window, QStringLiteral("cmdCancel"));
    });
    // Unlike frmCode, this window comes up even without rows, so it needs an action that closes
    // it. Cancelling answers False and leaves the box at the P4 picked before.
    EXPECT_FALSE(pick.ShowPick(codes() + QStringLiteral(" LIMIT 0"), &code, nullptr));
    EXPECT_EQ(rowsShown, 1) << "only the heading";
    EXPECT_EQ(code.text(), QStringLiteral("P4"));

    long count = 0;
    EXPECT_TRUE(pick.FGLoad_NoRedraw(pick.fgCode, codes(), &count));
    // The count includes the heading row: five codes and one heading make 6.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(pick.fgCode->RowData(5).toInt(), 9);
    // A query that fails answers False and leaves the count at its old value, so a caller must
    // look at the result before using it. The report names the routine and the SQL.
    EXPECT_FALSE(pick.FGLoad_NoRedraw(pick.fgCode, QStringLiteral("SELECT * FROM NoSuchTable"), &count));
    EXPECT_EQ(count, 6) << "untouched";
    ASSERT_FALSE(shownMessages.isEmpty());
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:SELECT * FROM NoSuchTable")));
}

// ---------------------------------------------------------------------------
// frmCode
// ---------------------------------------------------------------------------

TEST_P(PickTest, TheCodeWindowWritesAPickStraightIntoTheTextBoxes)
{
    windowActions.push_back([](QWidget* window) {
        testsupport::saveScreenshot(window, QStringLiteral("frmCode"));
        touchCell(grid(window), 3, 0);
    });
    // The answer here says that the window was shown, not that something was picked. A caller can
    // tell a pick only by the text boxes, as the Esc case below shows.
    EXPECT_TRUE(frmCode::instance().ShowPick(codes(), &code, &description, QStringLiteral("機號")));
    EXPECT_EQ(code.text(), QStringLiteral("P3"));
    EXPECT_EQ(description.text(), QStringLiteral("出單機3號"));
    EXPECT_EQ(frmCode::instance().fgCode->TextMatrix(0, 0), QStringLiteral("機號"));

    code.setText(QStringLiteral("before"));
    windowActions.push_back([](QWidget* window) { testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); });
    EXPECT_TRUE(frmCode::instance().ShowPick(codes(), &code, nullptr)) << "shown counts, picked or not";
    EXPECT_EQ(code.text(), QStringLiteral("before"));

    // No action is queued for the next call: with no rows the window must not come up at all,
    // which the unchanged count of shown windows proves.
    const int windowsBefore = int(shownWindows.size());
    EXPECT_FALSE(frmCode::instance().ShowPick(codes() + QStringLiteral(" LIMIT 0"), &code, nullptr));
    EXPECT_EQ(shownWindows.size(), windowsBefore) << "no rows: not shown";
}

// ---------------------------------------------------------------------------
// frmCombo
// ---------------------------------------------------------------------------

TEST_P(PickTest, PickItemPicksOnlyRowsThatWereTouched)
{
    bool upAfterMisses = false;
    windowActions.push_back([&](QWidget* window) {
        // Row 0 is the heading, so nothing is current at first. The two touches that follow, on
        // the heading and below the last row, must leave the window up without an answer.
        EXPECT_EQ(grid(window)->Row(), 0) << "no item preselected";
        touchCell(grid(window), 0, 0);
        testsupport::touchBelowRows(grid(window));
        upAfterMisses = window->isVisible();
        testsupport::saveScreenshot(window, QStringLiteral("frmCombo"));
        // The touch lands on the description column, yet the item given back is the code of that
        // row, P5.
        touchCell(grid(window), 5, 1);
    });
    QString item = QStringLiteral("kept");
    ASSERT_TRUE(frmCombo::instance().PickItem(codes(), item));
    EXPECT_TRUE(upAfterMisses);
    EXPECT_EQ(item, QStringLiteral("P5"));

    windowActions.push_back([](QWidget* window) { press(window, QStringLiteral("cmdCancel")); });
    EXPECT_FALSE(frmCombo::instance().PickItem(codes(), item));
    windowActions.push_back([](QWidget* window) { testsupport::typeKey(window, Qt::Key_Escape, QStringLiteral("\x1b")); });
    // SelectItem takes no query and shows the rows PickItem loaded. Both ways out leave the
    // caller's item as the last pick set it.
    EXPECT_FALSE(frmCombo::instance().SelectItem(item));
    EXPECT_EQ(item, QStringLiteral("P5"));
}

TEST_P(PickTest, PickRSTThenSelectItemShowTheSameRowsAgain)
{
    platform::AdoRecordset records = basADODB::gCnn.execute(codes());
    QString item, description2 = QStringLiteral("kept");
    windowActions.push_back([](QWidget* window) { touchCell(grid(window), 1, 0); });
    // Loading reads the record set to its end, so the later calls cannot get their rows from it.
    // They show what the grid kept, which is why this call has to come first.
    ASSERT_TRUE(frmCombo::instance().PickRST(records, item));
    EXPECT_EQ(item, QStringLiteral("P1"));
    EXPECT_TRUE(records.eof());

    windowActions.push_back([](QWidget* window) { touchCell(grid(window), 2, 0); });
    ASSERT_TRUE(frmCombo::instance().SelectItem(item));
    EXPECT_EQ(item, QStringLiteral("P2"));

    windowActions.push_back([](QWidget* window) { touchCell(grid(window), 3, 0); });
    ASSERT_TRUE(frmCombo::instance().ShowPick(QString(), &code, &description, QStringLiteral("代號")));
    EXPECT_EQ(code.text(), QStringLiteral("P3")) << "an empty query keeps the list";
    EXPECT_EQ(description.text(), QStringLiteral("出單機3號"));
}

TEST_P(PickTest, PickTableListsOnlyBaseTables)
{
    // The view gives the list something it has to leave out; without it the check on OpenItems
    // would pass for a list that shows views too.
    basADODB::gCnn.execute(QStringLiteral("CREATE VIEW OpenItems AS SELECT * FROM ORDERI WHERE OPDate IS NULL"));
    QStringList listed;
    windowActions.push_back([&](QWidget* window) {
        FlexGrid* list = grid(window);
        for (int row = 1; row < list->Rows(); ++row)
            listed << list->TextMatrix(row, 0);
        EXPECT_EQ(list->TextMatrix(0, 0), QStringLiteral("資料表"));
        EXPECT_TRUE(list->ColHidden(1));
        // listed starts at grid row 1, hence the + 1. A missing name gives -1 and so row 0, the
        // heading, where a touch picks nothing.
        touchCell(list, int(listed.indexOf(QStringLiteral("ORDERH"))) + 1, 0);
    });
    // The old message must be emptied by a successful call, so a caller can take any text in it as
    // a failure of this call.
    QString item, message = QStringLiteral("old");
    platform::AdoConnection nothing;
    ASSERT_TRUE(frmCombo::instance().PickTable(item, message, &nothing));
    EXPECT_EQ(item, QStringLiteral("ORDERH"));
    EXPECT_EQ(message, QString());
    EXPECT_TRUE(nothing.sameObject(basADODB::gCnn)) << "a Nothing connection receives the program's";
    EXPECT_TRUE(listed.contains(QStringLiteral("xxCODE")));
    EXPECT_FALSE(listed.contains(QStringLiteral("OpenItems"), Qt::CaseInsensitive)) << "views are left out";
    EXPECT_FALSE(listed.filter(QStringLiteral("sqlite_")).size()) << "and the engine's own tables";
}

TEST_P(PickTest, PickFieldListsTheFieldsOfAKnownTableOnly)
{
    QString item = QStringLiteral("kept"), message;
    // The second and third names would each be working SQL if pasted behind a SELECT * FROM. All
    // three must be turned down as unknown tables, with the reason in message instead of an error
    // box and with item left alone.
    for (const char* name : {"NoSuchTable", "xxCODE; DROP TABLE xxPARAM", "xxCODE WHERE 1=1 --"}) {
        EXPECT_FALSE(frmCombo::instance().PickField(QString::fromLatin1(name), item, message));
        EXPECT_EQ(message, QStringLiteral("資料表輸入錯誤")) << name;
    }
    EXPECT_TRUE(shownWindows.isEmpty());
    EXPECT_TRUE(shownMessages.isEmpty()) << "a table that cannot be read is no error report";
    // xxPARAM still having its columns shows that the DROP in the second name was not carried out.
    EXPECT_FALSE(basADODB::gCnn.tableColumns(QStringLiteral("xxPARAM")).isEmpty()) << "nothing ran";

    QStringList listed;
    windowActions.push_back([&](QWidget* window) {
        FlexGrid* list = grid(window);
        for (int row = 1; row < list->Rows(); ++row)
            listed << list->TextMatrix(row, 0);
        touchCell(list, int(listed.indexOf(QStringLiteral("Dscp"))) + 1, 0);
    });
    // The table is found whatever the case of its name, and the fields come in the order of the
    // table, not sorted by name.
    ASSERT_TRUE(frmCombo::instance().PickField(QStringLiteral("xxcode"), item, message));
    EXPECT_EQ(item, QStringLiteral("Dscp"));
    EXPECT_EQ(message, QString());
    EXPECT_EQ(listed.mid(0, 4), (QStringList{QStringLiteral("RNo"), QStringLiteral("CodeType"), QStringLiteral("Code"), QStringLiteral("Dscp")}));
}

TEST_P(PickTest, TheBottomKeyPagesDownAndBackToTheFirstRow)
{
    // The numbers are padded to two digits, P06 to P20, and join P1 to P5: 20 codes and the
    // heading make the 21 rows checked below.
    for (int n = 6; n <= 20; ++n)
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PRN', ?, 'x')"),
                               {QStringLiteral("P%1").arg(n, 2, 10, QLatin1Char('0'))});
    QList<int> tops;
    windowActions.push_back([&](QWidget* window) {
        FlexGrid* list = grid(window);
        EXPECT_EQ(list->Rows(), 21);
        tops << list->TopRow();
        // The list starts at row 1, so returning to 1 ends the loop only after the first touch.
        // The limit of six touches keeps the test from running on if the key never leads back.
        for (int touch = 0; touch < 6 && (tops.size() < 2 || tops.last() != 1); ++touch) {
            press(window, QStringLiteral("cmdBottom"));
            tops << list->TopRow();
        }
        press(window, QStringLiteral("cmdCancel"));
    });
    QString item;
    frmCombo::instance().PickItem(codes(), item);
    // Three entries are the least a full round can have: the start, one page down and the return.
    ASSERT_GE(tops.size(), 3);
    EXPECT_EQ(tops.first(), 1);
    EXPECT_EQ(tops[1], 8) << "seven rows down";
    EXPECT_EQ(tops.last(), 1) << "back to the first row once the last is in view";
    // The last entry is left out, as it is the jump back. For tops of 1, 8, 14, 1 the loop checks
    // 8 against 1 and 14 against 8, then stops.
    for (int step = 1; step + 1 < tops.size(); ++step)
        EXPECT_GT(tops[step], tops[step - 1]);
}

// Every TEST_P above runs once for each engine, so the SQL in these tests has to be accepted by
// both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, PickTest,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
