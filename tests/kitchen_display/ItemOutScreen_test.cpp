// The dish-out screen's window on the offscreen platform, on both engines:
// opened for an item of a realistic service, its serving buttons worked
// through the modal seam, the store and the port printer checked after;
// also through a store restart and a replaced store file.
#include "ItemOutFixture.h"
#include "StoreFaults.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <ScreenLayout.h>
#include <TestSupport.h>
#include <Cp950.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>
#include <fmItemOut.h>
#include <frmMsg.h>

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace itemout_test;

QStringList column(const platform::FlexGrid* grid, int col)
{
    QStringList cells;
    for (int row = 1; row < grid->Rows(); ++row)
        cells << grid->TextMatrix(row, col);
    return cells;
}

class ItemOutScreen : public ItemOutTest {
protected:
    void SetUp() override
    {
        ItemOutTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fmItemOut::mOrderListTop = 0;
        fmItemOut::mOtherItemTop = 0;
    }

    // A lunch service: dine-in tables of areas 1 and 3, a take-away order.
    void service()
    {
        const QDateTime now = platform::Clock::now();
        addHead({.key = QStringLiteral("A5-3"), .table = QStringLiteral("A5"), .area = 3, .remark = QStringLiteral("VIP")});
        addHead({.key = QStringLiteral("外帶-0012"), .table = QStringLiteral("外帶"), .area = 90, .tblNo = 0});
        addHead({.key = QStringLiteral("B2-7"), .table = QStringLiteral("B2"), .area = 3});
        addHead({.key = QStringLiteral("C1-2"), .table = QStringLiteral("C1"), .area = 1});
        addTable(QStringLiteral("A5"), 3);
        addTable(QStringLiteral("B2"), 3);
        a5 = addRow({.key = QStringLiteral("A5-3"), .qty = 2, .priceCap = QStringLiteral("大"), .remark = QStringLiteral("少辣")});
        addRow({.key = QStringLiteral("A5-3"), .item = QStringLiteral("燙青菜"), .listNo = 2});
        takeAway = addRow({.key = QStringLiteral("外帶-0012"), .table = QStringLiteral("外帶"), .servType = QStringLiteral("外帶")});
        tea = addRow({.key = QStringLiteral("外帶-0012"), .item = QStringLiteral("紅茶"), .table = QStringLiteral("外帶"),
                      .station = QStringLiteral("B"), .servType = QStringLiteral("外帶"), .listNo = 2});
        b2 = addRow({.key = QStringLiteral("B2-7"), .remark = QStringLiteral("不要蔥")});
        addRow({.key = QStringLiteral("B2-7"), .item = QStringLiteral("滷肉飯"), .listNo = 2});
        c1 = addRow({.key = QStringLiteral("C1-2")});
        addRow({.key = QStringLiteral("C1-2"), .served = now.addSecs(-25 * 60), .time = QStringLiteral("13:20:00")});
        addRow({.key = QStringLiteral("B2-7"), .served = now.addSecs(-70 * 60), .time = QStringLiteral("12:40:00")});
    }

    // Works the shown screen: the steps, then whatever is left closes it.
    void onScreen(std::function<void(fmItemOut&)> steps)
    {
        windowActions.push_back([steps](QWidget* window) {
            steps(*static_cast<fmItemOut*>(window));
            if (window->isVisible())
                testsupport::press(window, QStringLiteral("cmdExit"));
        });
    }
    // Answers the next timed message box, keeping its text.
    void readMessage()
    {
        windowActions.push_front([this](QWidget* box) {
            told << box->findChild<QPlainTextEdit*>()->toPlainText().trimmed();
            static_cast<frmMsg*>(box)->cmdExit_Click();
        });
    }

    // The screen's own each-second try held off: the test says when it
    // comes (tickOnce), so that it never races a touch.
    static void holdStoreTicks(fmItemOut& screen)
    {
        screen.findChild<QTimer*>(QStringLiteral("storeState"))->stop();
    }
    // The screen's own try, its longest pause (10 s) passed.
    static void tickOnce(fmItemOut& screen)
    {
        platform::Clock::advance(11000);
        screen.storeTick();
    }

    // On the shown screen, its own tries held off: the store goes away
    // under it, and `meet`, a touch that works on the store, says so in one
    // box and serves nothing; the store comes back as a restored backup
    // changed by `change` leaves it. An SQLite backup is renamed over the
    // store file and put in with restore-store.sh; a server's sessions are
    // ended as its restart does, and its rows changed meanwhile. Nothing
    // has taken the store up again yet.
    void storeAwayAndBack(fmItemOut& screen, const storefaults::Fill& change, const std::function<void()>& meet)
    {
        holdStoreTicks(screen);
        const QString backup = path(QStringLiteral("backup.db"));
        QString error;
        if (isPostgreSQL()) {
            storefaults::restartStore(GetParam(), database.connectionText);
        } else {
            ASSERT_TRUE(storefaults::makeBackup(database.name, backup, true, change, error)) << error.toStdString();
            ASSERT_TRUE(storefaults::putOver(backup, database.name, storefaults::PutOver::RenamedOver, error))
                << error.toStdString();
        }
        const QByteArray printed = portBytes();
        meet();
        ASSERT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
        EXPECT_TRUE(shownMessages.first().startsWith(QStringLiteral("資料庫連線中斷:")));
        EXPECT_TRUE(screen.elaStore->isVisible());
        EXPECT_EQ(screen.elaStore->Caption(), shownMessages.first());
        EXPECT_EQ(portBytes(), printed);
        if (isPostgreSQL()) {
            platform::AdoConnection store = openAnother();
            if (change)
                change(store);
        } else {
            ASSERT_TRUE(storefaults::restoreStore(database.name, backup, error)) << error.toStdString();
        }
    }

    // On the shown screen: the store goes away and comes back unchanged
    // across the touch, which meets it away and serves nothing; the same
    // touch again.
    void touchAcrossARestore(fmItemOut& screen, const std::function<void()>& touch)
    {
        storeAwayAndBack(screen, {}, [&] {
            touch();
            // Read whole on the smallest kitchen monitor, the restore's way out too.
            testsupport::showMaximizedOn(&screen, QSize(1024, 768));
            EXPECT_TRUE(testsupport::captionsFit(&screen));
            testsupport::saveLayoutShot(&screen, QStringLiteral("fmItemOut-store-away"));
        });
        touch();
        EXPECT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
        EXPECT_FALSE(screen.elaStore->isVisible());
    }

    // The service again from nothing, for the next case of a table, with
    // nothing shown, printed or logged yet.
    void serviceAgain()
    {
        for (const char* table : {"ORDERI", "ORDERH", "TBLINFO"})
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        service();
        shownMessages.clear();
        told.clear();
        writeBytes(QStringLiteral("lpt1.out"), {});
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        basADODB::gGCNT = database.connectionText;
    }
    static void deleteRow(platform::AdoConnection& store, long rno)
    {
        store.execute(QStringLiteral("DELETE FROM ORDERI WHERE RNo = ?"), {qlonglong(rno)});
    }
    // The rows the screen served: these, and no other since servedBefore
    // rows were.
    void expectServedOnly(int servedBefore, const std::vector<long>& served)
    {
        EXPECT_EQ(servedRows(), servedBefore + int(served.size())) << "a row served that was not chosen";
        for (long rno : served)
            EXPECT_FALSE(servedAt(rno).isEmpty()) << rno;
    }
    // The rows served in the store as it is now.
    int servedRows()
    {
        platform::AdoConnection store = openAnother();
        return store.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE UpdDate IS NOT NULL")).value(0).toInt();
    }

    long a5 = 0, takeAway = 0, tea = 0, b2 = 0, c1 = 0;
    QStringList told;
};

TEST_P(ItemOutScreen, OpensWithTheListsAndTheFirstTableSelected)
{
    service();
    onScreen([this](fmItemOut& screen) {
        EXPECT_EQ(screen.windowTitle(), QStringLiteral("牛肉麵"));
        EXPECT_EQ(column(screen.fgOrderList, 1),
                  (QStringList{QStringLiteral("A5"), QStringLiteral("外帶-0012"), QStringLiteral("B2"), QStringLiteral("C1")}));
        EXPECT_EQ(column(screen.fgOrderList, 3).first(), QStringLiteral("[大]少辣"));
        EXPECT_EQ(column(screen.fgOutItem, 1), (QStringList{QStringLiteral("C1"), QStringLiteral("B2")}));
        EXPECT_EQ(column(screen.fgOutItem, 5), (QStringList{QStringLiteral("13:40"), QStringLiteral("12:55")}));
        EXPECT_EQ(screen.elaTable->Caption(), QStringLiteral("A5")) << "selected on opening without the remark";
        EXPECT_FALSE(screen.vsElastic2->isVisible());
        EXPECT_TRUE(screen.cmdItemOut2->isVisible());
        EXPECT_FALSE(screen.cmdBottom->isVisible());

        testsupport::touchCell(screen.fgOrderList, 1);
        EXPECT_EQ(screen.elaTable->Caption(), QStringLiteral("A5 VIP"));
        testsupport::touchCell(screen.fgOrderList, 2);
        EXPECT_TRUE(screen.vsElastic2->isVisible());
        EXPECT_FALSE(screen.cmdItemOut2->isVisible());
        EXPECT_EQ(column(screen.fgOrder, 1), (QStringList{QStringLiteral("牛肉麵"), QStringLiteral("紅茶")}));
        EXPECT_EQ(screen.fgOrder->CellForeColor(1, 1), QColor(255, 0, 0)) << "not served yet: red";
        testsupport::saveScreenshot(&screen, QStringLiteral("fmItemOut-service"));
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("fmItemOut")});
}

// The dish-out screen on the kitchen's monitors, with the take-away panel
// shown: maximised, the design fills the window, every caption whole, the
// text at least as large as designed times the layout's factor.
TEST_P(ItemOutScreen, FillsEachKitchenMonitorWithEveryCaptionWholeAndReadable)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    service();
    onScreen([](fmItemOut& screen) {
        EXPECT_TRUE(screen.isMaximized());
        for (QSize monitor : testsupport::kitchenMonitors()) {
            SCOPED_TRACE(monitor.width());
            testsupport::showMaximizedOn(&screen, monitor);
            EXPECT_TRUE(testsupport::coversWindow(&screen));
            testsupport::touchCell(screen.fgOrderList, 1);
            EXPECT_TRUE(testsupport::captionsFit(&screen));
            testsupport::touchCell(screen.fgOrderList, 2);
            EXPECT_TRUE(screen.vsElastic2->isVisible());
            EXPECT_TRUE(testsupport::captionsFit(&screen));
            for (QWidget* grid : std::initializer_list<QWidget*>{screen.fgOrderList, screen.fgOutItem, screen.fgOrder})
                EXPECT_TRUE(testsupport::textAtLeast(grid, 12));
            EXPECT_TRUE(testsupport::textAtLeast(screen.cmdItemOut, 20.25));
            EXPECT_TRUE(testsupport::textAtLeast(screen.cmdItemOut2, 18));
            EXPECT_TRUE(testsupport::textAtLeast(screen.cmdExit, 15.75));
            EXPECT_TRUE(testsupport::textAtLeast(screen.elaTable, 18));
            if (monitor == QSize(1024, 768) || monitor == QSize(1920, 1080))
                testsupport::saveLayoutShot(&screen, QStringLiteral("fmItemOut"));
        }
        testsupport::touchCell(screen.fgOrderList, 1);
        EXPECT_EQ(screen.elaTable->Caption(), QStringLiteral("A5 VIP"));
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("fmItemOut")});
}

TEST_P(ItemOutScreen, ServeAndStayMovesTheRowAndTellsWhatCannotBeServed)
{
    service();
    onScreen([this](fmItemOut& screen) {
        testsupport::press(screen.cmdRepeatOut);
        EXPECT_EQ(column(screen.fgOutItem, 1).first(), QStringLiteral("A5"));
        EXPECT_EQ(column(screen.fgOutItem, 5), (QStringList{QStringLiteral("14:05"), QStringLiteral("13:40"),
                                                           QStringLiteral("12:55")}))
            << "one form of time in the served list";
        EXPECT_FALSE(column(screen.fgOrderList, 1).contains(QStringLiteral("A5")));
        readMessage();
        testsupport::press(screen.cmdRepeatOut);  // the same table again
        EXPECT_EQ(told.value(0), QStringLiteral("請重新選擇一個桌次"));

        // Another screen serves B2 meanwhile: its time stays, the pass is told.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ? WHERE RNo = ?"),
                               {QDateTime(day(), QTime(14, 0)), qlonglong(b2)});
        testsupport::touchCell(screen.fgOrderList, 2);
        readMessage();
        testsupport::press(screen.cmdRepeatOut);
        EXPECT_EQ(told.value(1), fmItemOut::AlreadyServedText());
        EXPECT_EQ(column(screen.fgOrderList, 1), (QStringList{QStringLiteral("外帶-0012"), QStringLiteral("C1")}));
        EXPECT_TRUE(screen.isVisible());
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_FALSE(servedAt(a5).isEmpty());
    EXPECT_EQ(marks(a5), QStringLiteral("0000|0000"));
    EXPECT_EQ(servedAt(b2), QStringLiteral("2024-03-05 14:00:00"));
    EXPECT_TRUE(portBytes().contains(platform::Cp950::encode(QStringLiteral("    A5-3"))));
    EXPECT_EQ(portBytes().count(QByteArray("\x1B\x69\x01", 3)), 1) << "one ticket: nothing served twice";
}

// The store restarts while the screen is open: the serve that meets the
// lost session says so once and serves nothing; the next touch opens the
// session again and serves.
TEST_P(ItemOutScreen, AServeThatMeetsALostStoreTellsItOnceAndTheNextTouchServes)
{
    service();
    basADODB::gGCNT = database.connectionText;
    onScreen([this](fmItemOut& screen) {
        storefaults::restartStore(GetParam(), database.connectionText);
        testsupport::press(screen.cmdRepeatOut);
        ASSERT_EQ(shownMessages.size(), 1);
        EXPECT_TRUE(shownMessages.first().startsWith(QStringLiteral("資料庫連線中斷:")));
        EXPECT_TRUE(column(screen.fgOrderList, 1).contains(QStringLiteral("A5")));
        EXPECT_TRUE(screen.fgOutItem->Rows() == 1 || column(screen.fgOutItem, 1).first() != QStringLiteral("A5"));
        EXPECT_TRUE(screen.isVisible());

        testsupport::press(screen.cmdRepeatOut);
        EXPECT_EQ(shownMessages.size(), 1);
        EXPECT_EQ(column(screen.fgOutItem, 1).first(), QStringLiteral("A5"));
        EXPECT_FALSE(column(screen.fgOrderList, 1).contains(QStringLiteral("A5")));
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_FALSE(servedAt(a5).isEmpty());
    EXPECT_EQ(portBytes().count(QByteArray("\x1B\x69\x01", 3)), 1) << "one ticket";
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")), 1);
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1);
}

// The store restarts while a take-away order is touched: the touch that
// meets the lost session says so once (not once per failing step) and
// serves nothing; the next touch opens the session again, and the whole
// order is served with one packing slip.
TEST_P(ItemOutScreen, ATakeAwayTouchThatMeetsALostStoreTellsItOnceAndTheNextTouchServes)
{
    service();
    basADODB::gGCNT = database.connectionText;
    onScreen([this](fmItemOut& screen) {
        storefaults::restartStore(GetParam(), database.connectionText);
        testsupport::touchCell(screen.fgOrderList, 2);  // 外帶-0012
        ASSERT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
        EXPECT_TRUE(shownMessages.first().startsWith(QStringLiteral("資料庫連線中斷:")));
        testsupport::touchCell(screen.fgOrderList, 2);
        EXPECT_EQ(column(screen.fgOrder, 1), (QStringList{QStringLiteral("牛肉麵"), QStringLiteral("紅茶")}));
        testsupport::press(screen.cmdItemOutAll);
        EXPECT_FALSE(screen.isVisible());
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
    EXPECT_FALSE(servedAt(takeAway).isEmpty());
    EXPECT_FALSE(servedAt(tea).isEmpty());
    EXPECT_EQ(portBytes().count(platform::Cp950::encode(QStringLiteral("  <打包單>   "))), 1);
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")), 1);
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1);
}

// A backup of the store (here one without A5's order) renamed over the
// SQLite store file while the screen is open, the old write-ahead log beside
// it: the next touch says in one box that the file was replaced, naming the
// restore command, and serves nothing. Once restore-store.sh has put the
// backup in, the touch after opens it, reads the lists again from it and,
// A5 not waiting there, chooses no table and asks for one, so no row is
// served by a number read from the old file; the table touched then is
// served in the restored store.
TEST_P(ItemOutScreen, AStoreFileReplacedUnderTheScreenIsOpenedOnlyAfterTheRestore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    service();
    basADODB::gGCNT = database.connectionText;
    const QString backup = path(QStringLiteral("backup.db"));
    onScreen([&](fmItemOut& screen) {
        holdStoreTicks(screen);
        QString error;
        ASSERT_TRUE(storefaults::makeBackup(
            database.name, backup, true,
            [this](platform::AdoConnection& store) { deleteRow(store, a5); },
            error))
            << error.toStdString();
        ASSERT_TRUE(storefaults::putOver(backup, database.name, storefaults::PutOver::RenamedOver, error))
            << error.toStdString();
        testsupport::press(screen.cmdRepeatOut);  // A5, selected on opening
        // What the touch's try found: the file put over, still refused,
        // and the restore to run.
        using platform::SqliteFileWatch;
        EXPECT_EQ(shownMessages, QStringList{QStringLiteral("資料庫連線中斷:") +
                                             SqliteFileWatch::describe(SqliteFileWatch::Change::Moved,
                                                                       SqliteFileWatch::realPath(database.name))});

        ASSERT_TRUE(storefaults::restoreStore(database.name, backup, error)) << error.toStdString();
        readMessage();
        testsupport::press(screen.cmdRepeatOut);  // A5 still: the store is opened again first
        EXPECT_EQ(told.value(0), QStringLiteral("請重新選擇一個桌次"));
        EXPECT_EQ(column(screen.fgOrderList, 1),
                  (QStringList{QStringLiteral("外帶-0012"), QStringLiteral("B2"), QStringLiteral("C1")}));
        EXPECT_EQ(screen.elaTable->Caption(), QString());
        testsupport::touchCell(screen.fgOrderList, 1);  // 外帶-0012
        testsupport::press(screen.cmdRepeatOut);
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_EQ(servedRows(), 3) << "the two served before the backup, and 外帶-0012";
    platform::AdoConnection restored = openAnother();
    EXPECT_FALSE(restored.execute(QStringLiteral("SELECT UpdDate FROM ORDERI WHERE RNo = ?"), {qlonglong(takeAway)})
                     .value(0)
                     .isNull());
    EXPECT_EQ(portBytes().count(QByteArray("\x1B\x69\x01", 3)), 1) << "one ticket";
    const QString log = logText();
    EXPECT_EQ(log.count(storefaults::replacedText(database.name)), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1);
    EXPECT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
}

// The touch that finds the store back after a restore (or a server's
// restart) does its work as any touch: each serving touch, on the line it
// touched, with its ticket. (The line is found again in the store that came
// back by its row number and order key; the tests above and below have a
// store without it.)
TEST_P(ItemOutScreen, TheFirstTouchAfterARestoreServesTheLineItTouched)
{
    const struct {
        const char* what;
        std::function<void(fmItemOut&)> before;  // on the store as it was
        std::function<void(fmItemOut&)> touch;
        std::function<std::vector<long>()> served;
        QByteArray printed;
    } cases[] = {
        {"出菜 on the table chosen at opening", [](fmItemOut&) {},
         [](fmItemOut& screen) { testsupport::press(screen.cmdItemOut); }, [this] { return std::vector{a5}; },
         platform::Cp950::encode(QStringLiteral("    A5-3"))},
        {"外帶全部出菜 of the take-away order touched",
         [](fmItemOut& screen) { testsupport::touchCell(screen.fgOrderList, 2); },
         [](fmItemOut& screen) { testsupport::press(screen.cmdItemOutAll); },
         [this] { return std::vector{takeAway, tea}; }, platform::Cp950::encode(QStringLiteral("  <打包單>   "))},
        {"a touch in the 同區續出 list",
         [](fmItemOut& screen) {
             testsupport::touchCell(screen.fgOrderList, 3);  // B2: served, A5's lines listed
             testsupport::press(screen.cmdItemOut2);
         },
         [](fmItemOut& screen) { testsupport::touchCell(screen.fgOtherItem, 2); },  // A5's greens
         [this] { return std::vector{b2, a5 + 1}; }, platform::Cp950::encode(QStringLiteral("燙青菜 x1"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serviceAgain();
        onScreen([&](fmItemOut& screen) {
            c.before(screen);
            writeBytes(QStringLiteral("lpt1.out"), {});
            touchAcrossARestore(screen, [&] { c.touch(screen); });
            EXPECT_FALSE(screen.isVisible()) << "the serve ends the screen";
            EXPECT_TRUE(portBytes().contains(c.printed));
        });
        fmItemOut::FormShow(QStringLiteral("牛肉麵"));
        for (long rno : c.served())
            EXPECT_FALSE(servedAt(rno).isEmpty()) << rno;
        EXPECT_EQ(logText().count(QStringLiteral("資料庫連線恢復")), 1);
    }
}

// The lists read again from a store that came back while a table was
// chosen, by the screen's own try before the next touch or by that touch:
// the table chosen stays chosen only where its line still waits there (the
// same row number and order key); else no table is chosen, and 出菜[續出]
// asks for one. No row is served but the one chosen.
TEST_P(ItemOutScreen, ListsReadAgainKeepTheChosenTableOnlyWhereItStillWaits)
{
    const struct {
        const char* what;
        int touched;  // the waiting row touched first; 0: A5, chosen on opening
        storefaults::Fill change;  // of the store that comes back
        QString chosen;  // elaTable once the lists were read again
        QString told;
        std::function<std::vector<long>()> served;
    } cases[] = {
        {"A5 chosen, its row not in the store that came back", 0,
         [&](platform::AdoConnection& store) { deleteRow(store, a5); }, QString(), QStringLiteral("請重新選擇一個桌次"),
         [] { return std::vector<long>{}; }},
        {"A5 chosen, its row number another order's there", 0,
         [&](platform::AdoConnection& store) {
             store.execute(QStringLiteral("UPDATE ORDERI SET OrderPID = 'C1-2', TblName = 'C1' WHERE RNo = ?"),
                           {qlonglong(a5)});
         },
         QString(), QStringLiteral("請重新選擇一個桌次"), [] { return std::vector<long>{}; }},
        {"B2 chosen, still waiting there a row higher", 3,
         [&](platform::AdoConnection& store) { deleteRow(store, a5); }, QStringLiteral("B2"), QString(),
         [this] { return std::vector{b2}; }},
    };
    for (const auto& c : cases)
        for (const bool tickFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (tickFirst ? ", the screen's try first" : ", the touch first"));
            serviceAgain();
            const int servedBefore = servedRows();
            onScreen([&](fmItemOut& screen) {
                if (c.touched > 0)
                    testsupport::touchCell(screen.fgOrderList, c.touched);
                storeAwayAndBack(screen, c.change, [&] { testsupport::press(screen.cmdRepeatOut); });
                if (tickFirst) {
                    tickOnce(screen);
                    EXPECT_FALSE(screen.elaStore->isVisible());
                    EXPECT_EQ(screen.elaTable->Caption(), c.chosen);
                }
                if (!c.told.isEmpty())
                    readMessage();
                testsupport::press(screen.cmdRepeatOut);
                EXPECT_FALSE(screen.elaStore->isVisible());
                EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
                EXPECT_EQ(screen.elaTable->Caption(), c.chosen);
            });
            fmItemOut::FormShow(QStringLiteral("牛肉麵"));
            expectServedOnly(servedBefore, c.served());
            EXPECT_EQ(portBytes().count(QByteArray("\x1B\x69\x01", 3)), qsizetype(c.served().size()))
                << "one ticket a serve";
            EXPECT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
            EXPECT_EQ(logText().count(QStringLiteral("資料庫連線恢復")), 1);
        }
}

// The take-away order and the 同區續出 list once the screen's own try has
// read the lists again from a store that came back: the order of the table
// still chosen as that store holds it now, or nothing where that table no
// longer waits; the 同區續出 list hidden and emptied. No line read before
// stays where a touch could serve it.
TEST_P(ItemOutScreen, ThePanelsReadAgainHoldOnlyWhatTheStoreNowHolds)
{
    const struct {
        const char* what;
        std::function<void(fmItemOut&)> before;  // on the store as it was
        storefaults::Fill change;                // of the store that comes back
        std::function<void(fmItemOut&)> meet;    // the touch that meets the store away
        std::function<void(fmItemOut&)> after;   // once the lists were read again
        std::function<std::vector<long>()> served;
    } cases[] = {
        {"the take-away order still waiting, without its tea",
         [](fmItemOut& screen) { testsupport::touchCell(screen.fgOrderList, 2); },
         [&](platform::AdoConnection& store) { deleteRow(store, tea); },
         [](fmItemOut& screen) { testsupport::press(screen.cmdItemOutAll); },
         [](fmItemOut& screen) {
             EXPECT_EQ(screen.elaTable->Caption(), QStringLiteral("外帶-0012"));
             EXPECT_TRUE(screen.vsElastic2->isVisible());
             EXPECT_EQ(column(screen.fgOrder, 1), QStringList{QStringLiteral("牛肉麵")});
             testsupport::press(screen.cmdItemOutAll);
             EXPECT_FALSE(screen.isVisible());
         },
         [this] { return std::vector{takeAway}; }},
        {"the take-away order no longer waiting",
         [](fmItemOut& screen) { testsupport::touchCell(screen.fgOrderList, 2); },
         [&](platform::AdoConnection& store) { deleteRow(store, takeAway); },
         [](fmItemOut& screen) { testsupport::press(screen.cmdItemOutAll); },
         [](fmItemOut& screen) {
             EXPECT_EQ(screen.elaTable->Caption(), QString());
             EXPECT_FALSE(screen.vsElastic2->isVisible());
             EXPECT_EQ(screen.fgOrder->Rows(), 1);
             EXPECT_EQ(screen.fgOrder->Tag(), QString());
         },
         [] { return std::vector<long>{}; }},
        {"the 同區續出 list of B2",
         [](fmItemOut& screen) {
             testsupport::touchCell(screen.fgOrderList, 3);  // B2: served, A5's lines listed
             testsupport::press(screen.cmdItemOut2);
         },
         {}, [](fmItemOut& screen) { testsupport::touchCell(screen.fgOtherItem, 2); },  // A5's greens
         [](fmItemOut& screen) {
             EXPECT_FALSE(screen.vsElastic3->isVisible());
             EXPECT_EQ(screen.fgOtherItem->Rows(), 1);
             EXPECT_EQ(screen.elaTable->Caption(), QString());
         },
         [this] { return std::vector{b2}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serviceAgain();
        const int servedBefore = servedRows();
        onScreen([&](fmItemOut& screen) {
            c.before(screen);
            storeAwayAndBack(screen, c.change, [&] { c.meet(screen); });
            tickOnce(screen);
            EXPECT_FALSE(screen.elaStore->isVisible());
            c.after(screen);
        });
        fmItemOut::FormShow(QStringLiteral("牛肉麵"));
        expectServedOnly(servedBefore, c.served());
        EXPECT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
    }
}

TEST_P(ItemOutScreen, ServeInTheSameAreaListsTheAreasOtherWaitingItems)
{
    service();
    onScreen([](fmItemOut& screen) {
        testsupport::touchCell(screen.fgOrderList, 3);  // B2, area 3
        testsupport::press(screen.cmdItemOut2);
        EXPECT_TRUE(screen.vsElastic3->isVisible());
        EXPECT_FALSE(screen.cmdItemOut->isVisible());
        EXPECT_EQ(column(screen.fgOtherItem, 2),
                  (QStringList{QStringLiteral("牛肉麵"), QStringLiteral("燙青菜"), QStringLiteral("滷肉飯")}));
        testsupport::touchCell(screen.fgOtherItem, 2);  // A5's greens: served, screen closes
        EXPECT_FALSE(screen.isVisible());
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_FALSE(servedAt(b2).isEmpty());
    EXPECT_EQ(portBytes().count(QByteArray("\x1B\x69\x01", 3)), 2);
    EXPECT_TRUE(portBytes().contains(platform::Cp950::encode(QStringLiteral("燙青菜 x1"))));
}

// The 同區續出 list on the kitchen's monitors: the runner serves by the
// table, so its name reads at least as large as the dish's (an empty
// column gives its width to the table), every column in view, every text
// whole, nothing over the list.
TEST_P(ItemOutScreen, TheSameAreaListReadsTheTablesAtLeastAsLargeAsTheDishes)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    service();
    addHead({.key = QStringLiteral("內用  12-1"), .table = QStringLiteral("內用  12"), .area = 3, .tblNo = 12});
    addTable(QStringLiteral("內用  12"), 3);
    addRow({.key = QStringLiteral("內用  12-1"), .item = QStringLiteral("Joe's 麵")});
    onScreen([](fmItemOut& screen) {
        testsupport::touchCell(screen.fgOrderList, 3);  // B2, area 3
        testsupport::press(screen.cmdItemOut2);
        ASSERT_TRUE(screen.vsElastic3->isVisible());
        platform::FlexGrid* list = screen.fgOtherItem;
        ASSERT_TRUE(column(list, 1).contains(QStringLiteral("內用  12")));
        for (QSize monitor : {QSize(1024, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(monitor.width());
            testsupport::showMaximizedOn(&screen, monitor);
            EXPECT_TRUE(testsupport::coversWindow(&screen));
            EXPECT_TRUE(testsupport::captionsFit(&screen));
            EXPECT_TRUE(testsupport::gridsUncovered(&screen));
            EXPECT_TRUE(testsupport::columnsInView(list));
            EXPECT_TRUE(testsupport::cellsWhole(list));
            EXPECT_TRUE(testsupport::textAtLeast(list, 12));
            for (int row = 1; row < list->Rows(); ++row)
                EXPECT_GE(QFontInfo(list->cellFont(row, 1)).pixelSize(), QFontInfo(list->cellFont(row, 2)).pixelSize())
                    << list->TextMatrix(row, 1).toStdString() << " beside " << list->TextMatrix(row, 2).toStdString();
            testsupport::saveLayoutShot(&screen, QStringLiteral("fmItemOut-same-area"));
        }
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
}

TEST_P(ItemOutScreen, TakeAwayAllServesTheOrderAndPrintsItsPackingSlip)
{
    service();
    onScreen([](fmItemOut& screen) {
        testsupport::touchCell(screen.fgOrderList, 2);
        testsupport::press(screen.cmdItemOutAll);
        EXPECT_FALSE(screen.isVisible());
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_FALSE(servedAt(takeAway).isEmpty());
    EXPECT_FALSE(servedAt(tea).isEmpty());
    EXPECT_TRUE(portBytes().contains(platform::Cp950::encode(QStringLiteral("  <打包單>   "))));
    EXPECT_TRUE(portBytes().contains(platform::Cp950::encode(QStringLiteral("  共計2項, 2份"))));
}

TEST_P(ItemOutScreen, AnEmptyNameShowsNothingAndNoWaitingTableLeavesOnlyExit)
{
    fmItemOut::FormShow(QString());
    EXPECT_TRUE(shownWindows.isEmpty());
    onScreen([](fmItemOut& screen) {
        for (QPushButton* button : {screen.cmdItemOut, screen.cmdItemOut2, screen.cmdRepeatOut})
            EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(screen.cmdExit->isVisible());
    });
    fmItemOut::FormShow(QStringLiteral("牛肉麵"));
    EXPECT_EQ(shownWindows, QStringList{QStringLiteral("fmItemOut")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ItemOutScreen,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
