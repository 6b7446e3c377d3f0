// The kitchen control screen as the counter staff see it, on the offscreen
// platform with real stores: connecting (and a store that comes up late), a
// lunch service in its lists (screenshots when SCREENSHOT_DIR is set),
// serving by touch and by item code, undo and void, the KDS slips each
// refresh asks for, the ini's switches, "切換", the end, the POS front end's
// start, and the store's faults: lost, replaced, unreadable lines, faults on
// the refresh's path.
#include "CaptionInk.h"
#include "KitchenControlFixture.h"
#include "StoreFaults.h"

#include <CaptionFit.h>
#include <Clock.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <PosLinkStatus.h>
#include <SmallDisk.h>
#include <Prompts.h>
#include <FormActions.h>
#include <ScreenLayout.h>
#include <KdsSlipStore.h>
#include <KitchenControlFrontEnd.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <ProgramEnd.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>
#include <bmMain.h>
#include <fmKC01.h>
#include <frmTMSlip.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTableWidgetItem>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kctest {
namespace {

class KitchenControlScreen : public KitchenControlTest {
protected:
    void SetUp() override
    {
        KitchenControlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZAN::bmMain::RefershTime = 3;
        ZAN::bmMain::AlertTime = 10;
        platform::setEndProgramHandler([this](int) { ++programEnds; });
        addMenuType(1, QStringLiteral("熱炒"));
        addMenuType(2, QStringLiteral("湯品"));
        addMenuType(9, QStringLiteral("飲料"));
        addMenuItem(1, QStringLiteral("101"), QStringLiteral("宮保雞丁"));
        addMenuItem(1, QStringLiteral("102"), QStringLiteral("三杯雞"));
        addMenuItem(1, QStringLiteral("103"), QStringLiteral("炒青菜"));
        addMenuItem(2, QStringLiteral("201"), QStringLiteral("酸辣湯"));
        addMenuItem(9, QStringLiteral("901"), QStringLiteral("紅茶"), QStringLiteral("B1"));
    }
    void TearDown() override
    {
        screen.reset();
        platform::setEndProgramHandler(nullptr);
        ZAN::bmMain::AlertTime = 0;
        ZAN::bmMain::RefershTime = 10;
        KitchenControlTest::TearDown();
    }

    // A lunch: eleven open lines of five tables, two of them late, one
    // marked by the kitchen, and three served.
    void lunch()
    {
        addLine({.item = QStringLiteral("宮保雞丁"), .table = QStringLiteral("A1"), .ageMinutes = 14});
        addLine({.item = QStringLiteral("酸辣湯"), .table = QStringLiteral("A1"), .qty = 2, .ageMinutes = 12,
                 .slipMark = QStringLiteral("KC0001")});
        addLine({.item = QStringLiteral("三杯雞"), .table = QStringLiteral("A3"), .ageMinutes = 11,
                 .remark = QStringLiteral("不要九層塔")});
        addLine({.item = QStringLiteral("宮保雞丁"), .table = QStringLiteral("B2"), .ageMinutes = 8,
                 .priceCap = QStringLiteral("大")});
        addLine({.item = QStringLiteral("炒青菜"), .table = QStringLiteral("B2"), .qty = 3, .delMark = QStringLiteral("1"),
                 .ageMinutes = 7});
        addLine({.item = QStringLiteral("紅茶"), .table = QStringLiteral("B2"), .station = QStringLiteral("B"),
                 .ageMinutes = 7});
        addLine({.item = QStringLiteral("宮保雞丁"), .table = QStringLiteral("外帶5"), .ageMinutes = 5});
        addLine({.item = QStringLiteral("三杯雞"), .table = QStringLiteral("C1"), .ageMinutes = 3});
        addLine({.item = QStringLiteral("酸辣湯"), .table = QStringLiteral("C1"), .ageMinutes = 2});
        addLine({.item = QStringLiteral("炒青菜"), .table = QStringLiteral("外帶6"), .port = QStringLiteral("K2"),
                 .ageMinutes = 1});
        addLine({.item = QStringLiteral("三杯雞"), .table = QStringLiteral("A2"), .ageMinutes = 30,
                 .served = now().addSecs(-900)});
        addLine({.item = QStringLiteral("宮保雞丁"), .table = QStringLiteral("A2"), .ageMinutes = 30,
                 .served = now().addSecs(-300)});
        addLine({.item = QStringLiteral("酸辣湯"), .table = QStringLiteral("A5"), .ageMinutes = 25,
                 .served = now().addSecs(-60)});
    }

    fmKC01& open()
    {
        screen = std::make_unique<fmKC01>();
        screen->show();
        return *screen;
    }
    // The two ticks of the automatic connect, then the refresh ticks.
    fmKC01& connected()
    {
        fmKC01& s = open();
        s.Timer1_Timer();
        s.Timer1_Timer();
        return s;
    }
    fmKC01& refreshed()
    {
        fmKC01& s = connected();
        for (int tick = 0; tick < 3; ++tick)
            s.Timer2_Timer();
        return s;
    }
    // Refreshed once, the KDS pass printing nothing: the dishes it asked
    // slips for go into asked.
    fmKC01& refreshedAskingKdsSlips(QStringList& asked)
    {
        fmKC01& s = open();
        s.printKdsSlip = [&asked](const fmKC01::KdsSlipRequest& r) {
            asked << r.dish;
            return false;
        };
        s.Timer1_Timer();
        s.Timer1_Timer();
        for (int tick = 0; tick < 3; ++tick)
            s.Timer2_Timer();
        return s;
    }
    static QStringList column(platform::FlexGrid* grid, int col)
    {
        QStringList texts;
        for (int row = 1; row < grid->Rows(); ++row)
            texts << grid->TextMatrix(row, col);
        return texts;
    }
    static int rowOf(platform::FlexGrid* grid, int col, const QString& text)
    {
        for (int row = 1; row < grid->Rows(); ++row)
            if (grid->TextMatrix(row, col) == text)
                return row;
        return -1;
    }

    std::unique_ptr<fmKC01> screen;
    int programEnds = 0;
};

TEST_P(KitchenControlScreen, ConnectsThenFillsItsListsAtTheRefreshTime)
{
    writeIni({QStringLiteral("PrintItemOut=Y")});
    lunch();
    fmKC01& s = connected();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("連線成功"));
    EXPECT_TRUE(s.cmdSetting->isVisible());
    EXPECT_FALSE(s.Timer1->isActive());
    EXPECT_TRUE(s.Timer2->isActive());
    // The tree: three kitchen types, their dishes folded away.
    EXPECT_EQ(column(s.fgMenu, 0).filter(QRegularExpression(QStringLiteral(".+"))),
              (QStringList{QStringLiteral("熱炒"), QStringLiteral("湯品")}));
    EXPECT_TRUE(s.fgMenu->isRowHidden(2));

    // The clock of each tick is only shown: no beeps, no wait on the window's thread.
    int beeps = 0;
    platform::setBeepHandler([&beeps] { ++beeps; });
    auto quiet = qScopeGuard([] { platform::setBeepHandler(nullptr); });
    QElapsedTimer ticks;
    ticks.start();
    s.Timer2_Timer();
    s.Timer2_Timer();
    EXPECT_EQ(beeps, 0);
    EXPECT_LT(ticks.elapsed(), 300);
    EXPECT_EQ(s.fgOutItem->Rows(), 1);  // not yet: 2 of 3 seconds
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09"));
    s.Timer2_Timer();
    EXPECT_EQ(column(s.fgOutItem, 2),
              (QStringList{QStringLiteral("宮保雞丁"), QStringLiteral("酸辣湯"), QStringLiteral("三杯雞"),
                           QStringLiteral("宮保雞丁"), QStringLiteral("炒青菜"), QStringLiteral("宮保雞丁"),
                           QStringLiteral("三杯雞"), QStringLiteral("酸辣湯"), QStringLiteral("炒青菜")}));
    EXPECT_EQ(column(s.fgOutItem, 3)[4], QStringLiteral("2"));        // 3 less 1 voided
    EXPECT_EQ(column(s.fgOutItem, 4)[3], QStringLiteral("[大]"));     // the price caption
    EXPECT_EQ(column(s.fgOutItem, 5)[0], QStringLiteral("13:51"));
    const QColor red = platform::VbColor::toColor(0x000000FF), cyan = platform::VbColor::toColor(0x00FFFFC0);
    EXPECT_EQ(s.fgOutItem->CellBackColor(1, 2), red);
    EXPECT_EQ(s.fgOutItem->CellBackColor(2, 2), cyan);  // late, but marked by the kitchen
    EXPECT_EQ(s.fgOutItem->CellBackColor(3, 2), red);
    EXPECT_NE(s.fgOutItem->CellBackColor(4, 2), red);
    EXPECT_EQ(column(s.fgOrderList, 2),
              (QStringList{QStringLiteral("酸辣湯"), QStringLiteral("宮保雞丁"), QStringLiteral("三杯雞")}));
    EXPECT_EQ(column(s.fgOrderList, 4)[0], QStringLiteral("14:04"));
    EXPECT_TRUE(s.isEnabled());
    testsupport::saveScreenshot(&s, QStringLiteral("fmKC01_lunch"));

    // A type row opens its dishes; a dish lists its lines and pauses the refresh.
    testsupport::touchCell(s.fgMenu, 1);
    EXPECT_FALSE(s.fgMenu->isRowHidden(2));
    testsupport::touchCell(s.fgMenu, rowOf(s.fgMenu, 2, QStringLiteral("宮保雞丁")), 2);
    EXPECT_EQ(s.elaItemName->Caption(), QStringLiteral("宮保雞丁"));
    EXPECT_EQ(column(s.fgTblOrder, 1), (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("外帶5")}));
    EXPECT_FALSE(s.Timer2->isActive());
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("畫面自動更新暫停..."));
    testsupport::saveScreenshot(&s, QStringLiteral("fmKC01_dish"));
}

// The control screen on the kitchen's monitors after the refresh of a busy
// lunch (more lines than the lists show at once, dishes with long names and
// remarks): maximised, the design fills the window, every caption whole,
// the lists' text at least as large as designed times the layout's factor,
// every column of every list in view with its texts whole (the times too),
// nothing over a list or its scroll bar; late lines stay black on red.
TEST_P(KitchenControlScreen, FillsEachKitchenMonitorWithEveryCaptionWholeAndReadable)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    writeIni({QStringLiteral("PrintItemOut=Y"), QStringLiteral("ChangeKDForm=Y")});
    lunch();
    addMenuItem(1, QStringLiteral("104"), QStringLiteral("招牌紅燒牛肉麵加大碗"));
    for (int table = 1; table <= 30; ++table) {
        addLine({.item = QStringLiteral("招牌紅燒牛肉麵加大碗"), .table = QStringLiteral("內用%1號").arg(table),
                 .port = QStringLiteral("K%1").arg(table % 3 + 1), .ageMinutes = 1,
                 .remark = QStringLiteral("不要香菜多加辣"), .slipMark = table % 4 ? QString() : QStringLiteral("KC0042")});
        addLine({.item = QStringLiteral("招牌紅燒牛肉麵加大碗"), .table = QStringLiteral("外帶%1號").arg(table),
                 .ageMinutes = 40, .served = now().addSecs(-20 * table)});
    }
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgMenu, 1);  // the type opens its dishes
    testsupport::touchCell(s.fgMenu, rowOf(s.fgMenu, 2, QStringLiteral("招牌紅燒牛肉麵加大碗")), 2);
    ASSERT_EQ(s.fgTblOrder->Rows(), 31);
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        EXPECT_TRUE(testsupport::coversWindow(&s));
        EXPECT_TRUE(testsupport::captionsFit(&s));
        EXPECT_TRUE(testsupport::gridsUncovered(&s));
        for (platform::FlexGrid* grid : {s.fgOutItem, s.fgOrderList, s.fgTblOrder, s.fgMenu}) {
            EXPECT_TRUE(testsupport::textAtLeast(grid, 9));
            EXPECT_TRUE(testsupport::columnsInView(grid));
            EXPECT_TRUE(testsupport::cellsWhole(grid));
        }
        EXPECT_TRUE(s.fgOutItem->verticalScrollBar()->isVisible()) << "the lines go on below";
        for (QWidget* button : std::initializer_list<QWidget*>{s.cmdSetting, s.cmdRefersh, s.cmdExit, s.cmdQMPOS01})
            EXPECT_TRUE(testsupport::textAtLeast(button, 11.25));
        EXPECT_TRUE(testsupport::textAtLeast(s.lblHead, 15.75));
        EXPECT_TRUE(testsupport::textAtLeast(s.txtItemCode, 12));
        EXPECT_EQ(s.fgOutItem->CellBackColor(1, 2), platform::VbColor::toColor(0x000000FF));
        if (monitor == QSize(1024, 768) || monitor == QSize(1920, 1080))
            testsupport::saveLayoutShot(&s, QStringLiteral("fmKC01"));
    }
}

// A refresh writes only the rows that changed: a row as it stands keeps
// its cells, a served line leaves the list, a marked one turns cyan, a line
// no longer late loses its red.
TEST_P(KitchenControlScreen, ARefreshChangesOnlyTheRowsThatChanged)
{
    lunch();
    fmKC01& s = refreshed();
    ASSERT_EQ(column(s.fgOutItem, 1).size(), 9);
    QTableWidgetItem* kept = s.fgOutItem->item(1, 2);
    const QColor red = platform::VbColor::toColor(0x000000FF), cyan = platform::VbColor::toColor(0x00FFFFC0);
    ASSERT_EQ(s.fgOutItem->CellBackColor(1, 2), red);

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UPDDate = ? WHERE TblName = 'A3'"),
                           {basBase::StoredDateText(now())});
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = 'KC0002' WHERE TblName = 'C1' AND ItemName = ?"),
                           {QStringLiteral("三杯雞")});
    ZAN::bmMain::AlertTime = 13;
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(column(s.fgOutItem, 1),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("B2"),
                           QStringLiteral("外帶5"), QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("外帶6")}));
    EXPECT_EQ(s.fgOutItem->item(1, 2), kept) << "a row as it stood was made again";
    EXPECT_EQ(s.fgOutItem->CellBackColor(1, 2), red) << "14 minutes, still late";
    EXPECT_NE(s.fgOutItem->CellBackColor(3, 2), red) << "8 minutes: late no more at 13";
    EXPECT_EQ(s.fgOutItem->CellBackColor(6, 2), cyan);
    EXPECT_EQ(column(s.fgOrderList, 1).first(), QStringLiteral("A3"));
    EXPECT_TRUE(s.isEnabled());
}

// While the import service keeps new orders waiting on a full disk, the
// status says so in the service's words behind the clock, from the next
// refresh on, and only the clock shows once the disk has room again.
TEST_P(KitchenControlScreen, TheStatusSaysNewOrdersWaitWhileTheImportFindsTheDiskFull)
{
    const QString full = QStringLiteral("資料庫磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:database or disk is full");
    auto noLine = qScopeGuard([] { PosLinkStatus::writeFullDisk(QString()); });
    fmKC01& s = refreshed();
    ASSERT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09"));
    PosLinkStatus::writeFullDisk(full);
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09 ") + full);
    s.Timer2_Timer();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09 ") + full) << "between the refreshes too";

    PosLinkStatus::writeFullDisk(QString());
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09"));
}

// The red status of a store the screen cannot have, on the kitchen's
// monitors: the longest reason the store's guard gives (a store file it
// cannot check against the log beside it, and the ways out) and a lost store's
// made-up reason longer still. The status grows upward over the code entry
// and the lines, every line at the status's own size and apart from the
// next; the guard's reason whole, the longer one shortened with "…".
TEST_P(KitchenControlScreen, ALongReasonInTheRedStatusReadsAtTheStatusSize)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    QString error;
    basADODB::gCnn = platform::AdoConnection();  // the programs stopped
    ASSERT_TRUE(storefaults::putUncheckedCopy(database.name, error)) << error.toStdString();
    fmKC01& s = connected();
    s.Timer1->stop();  // its tries again would put the refusal back meanwhile
    const QString refusal = s.elaMsg->Caption();
    ASSERT_TRUE(refusal.contains(QStringLiteral("無法核對"))) << refusal.toStdString();
    const QString reason = refusal.mid(refusal.indexOf(u':') + 1);
    const struct {
        const char* what;
        QString caption;
        zantest::Shown shown;
    } cases[] = {
        {"the guard's refusal", refusal, zantest::Shown::Whole},
        {"a longer one", QStringLiteral("資料庫連線中斷:") + reason + u' ' + reason + u' ' + reason, zantest::Shown::Shortened},
    };
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        basVS::DispElaMsg(s.elaMsg, QStringLiteral("連線成功"));
        const QRect designed = s.elaMsg->geometry();
        const int oneLine = zantest::oneLineHeight(s.elaMsg, QStringLiteral("連線成功"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            basVS::DispElaMsg(s.elaMsg, c.caption);
            EXPECT_TRUE(zantest::readsAtItsSize(s.elaMsg, oneLine, c.shown));
            EXPECT_EQ(s.elaMsg->geometry().bottom(), designed.bottom()) << "it grows upward";
            EXPECT_GT(s.elaMsg->height(), designed.height() * 3) << s.elaMsg->height() << " of " << designed.height();
            if (monitor == QSize(1024, 768))
                testsupport::saveLayoutShot(&s, QStringLiteral("fmKC01-red-status-") +
                                                    QLatin1String(c.shown == zantest::Shown::Whole ? "unchecked-copy" : "longer"));
        }
        basVS::DispElaMsg(s.elaMsg, QStringLiteral("連線成功"));
        EXPECT_EQ(s.elaMsg->geometry(), designed) << "back to its line once the message fits";
    }
}

// The store's server starts after the counter's PC (or the share holding
// the store file is mounted late): the connect finds no store, the status
// says so in red without a box, and the connect is tried again by itself
// with a growing pause, also after "重新連線", until the store answers; then
// the screen does all a connect does (InitQM3, the menu) and refreshes.
TEST_P(KitchenControlScreen, AStoreThatComesUpLateIsTriedAgainWithoutABoxUntilItAnswers)
{
    storefaults::LateStore late(GetParam(), folder.path());
    writeBytes(QStringLiteral("ZAN.INI"), QStringLiteral("[PARAM]\r\nGCNT=%1\r\n").arg(late.connectionText()).toUtf8());
    fmKC01& s = connected();
    if (isPostgreSQL()) {
        EXPECT_TRUE(s.elaMsg->Caption().startsWith(QStringLiteral("與主機的連線中斷:"))) << s.elaMsg->Caption().toStdString();
    } else {
        // A file that is not there is named as missing: no connection was lost.
        EXPECT_TRUE(s.elaMsg->Caption().startsWith(QStringLiteral("找不到資料庫檔案:") + late.name()))
            << "the file it looked for: " << s.elaMsg->Caption().toStdString();
        EXPECT_FALSE(QFileInfo::exists(late.name())) << "the screen makes no store";
    }
    EXPECT_EQ(s.elaMsg->BackColor(), platform::VbColor::toColor(0x000000FF));
    EXPECT_TRUE(s.cmdSetting->isVisible());
    EXPECT_TRUE(s.Timer1->isActive()) << "the tries go on by themselves";
    EXPECT_FALSE(s.Timer2->isActive());

    testsupport::press(&s, QStringLiteral("cmdStart"));  // a person's try: the red status answers it
    for (int second = 0; second < 40; ++second) {
        platform::Clock::advance(1000);
        s.Timer1_Timer();
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(shownWindows.isEmpty()) << shownWindows.join(u'|').toStdString();
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("連線失敗!")), 1)
        << "once per outage:\n" << readText(QStringLiteral("ZAN.LOG")).toStdString();
    EXPECT_FALSE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ConnectADO"))) << "not once per try";

    QString error;
    qint64 line = 0;
    ASSERT_TRUE(late.comeUp(
        [&](platform::AdoConnection& store) {
            store.execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (1, '熱炒')"));
            store.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemCode, ItemName, KPType) "
                                         "VALUES (1, 101, '101', '宮保雞丁', 'K1')"));
            line = addLine({.table = QStringLiteral("A7")}, store);
        },
        error))
        << error.toStdString();
    platform::Clock::advance(30000);
    s.Timer1_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("連線成功"));
    EXPECT_NE(s.elaMsg->BackColor(), platform::VbColor::toColor(0x000000FF));
    EXPECT_FALSE(s.Timer1->isActive());
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_EQ(column(s.fgMenu, 0).filter(QRegularExpression(QStringLiteral(".+"))), QStringList{QStringLiteral("熱炒")});
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(column(s.fgOutItem, 0), QStringList{QString::number(line)});
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線恢復")), 1);
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
}

// A serve its store's full disk refuses: the status says the full disk and
// that the serve was not kept, the store stays connected (it still
// answers), and the same touch serves once there is room.
TEST_P(KitchenControlScreen, AServeOnAFullStoreDiskSaysTheFullDiskNotALostStore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the server's disk is the server's";
    testsupport::SmallDisk disk(8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    qint64 line = 0;
    QString store;
    {
        platform::AdoConnection small;
        store = storefaults::makeStoreIn(disk.path(), folder.path(), small);
        ASSERT_FALSE(store.isEmpty());
        line = addLine({}, small);
    }
    writeBytes(QStringLiteral("ZAN.INI"), QStringLiteral("[PARAM]\r\nGCNT=%1\r\n")
                                              .arg(basADODB::StoreConnectionText(store, {}, {}, {}))
                                              .toUtf8());
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 1, 2);
    ASSERT_EQ(s.fgTblOrder->TextMatrix(1, 0), QString::number(line));

    ASSERT_TRUE(disk.fill());
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    const QString said = s.elaMsg->Caption();
    EXPECT_TRUE(said.startsWith(QStringLiteral("資料庫磁碟已滿(database or disk is full"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("這次的變更未存入"))) << said.toStdString();
    EXPECT_FALSE(s.storeLost());
    EXPECT_TRUE(field(line, QStringLiteral("UpdDate")).isNull());
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    ASSERT_TRUE(disk.makeRoom());
    testsupport::touchCell(s.fgOutItem, 1, 2);
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    EXPECT_EQ(vb::CDate(field(line, QStringLiteral("UpdDate"))), now());
}

TEST_P(KitchenControlScreen, ServingByTouchAndUndoByDoubleTouch)
{
    lunch();
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 1, 2);  // 宮保雞丁 of A1
    ASSERT_EQ(s.fgTblOrder->Rows(), 4);
    EXPECT_FALSE(s.Timer2->isActive());
    const qint64 line = s.fgTblOrder->TextMatrix(1, 0).toLongLong();
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    EXPECT_EQ(vb::CDate(field(line, QStringLiteral("UpdDate"))), now());
    EXPECT_EQ(s.fgTblOrder->Rows(), 3);
    EXPECT_EQ(s.fgOrderList->TextMatrix(1, 0), QString::number(line));  // served list, on top
    EXPECT_EQ(rowOf(s.fgOutItem, 0, QString::number(line)), -1);
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_TRUE(s.isEnabled());

    // Undo: the confirm box, then the line is open again.
    QStringList asked;
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    testsupport::doubleTouchCell(s.fgOrderList, 1, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("確定要取消劃單嗎?")});
    EXPECT_TRUE(field(line, QStringLiteral("UpdDate")).isNull());
    EXPECT_NE(rowOf(s.fgOutItem, 0, QString::number(line)), -1);
    EXPECT_TRUE(s.Timer2->isActive());
}

TEST_P(KitchenControlScreen, ALineServedElsewhereMeanwhileIsNotServedAgain)
{
    lunch();
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 1, 2);
    const qint64 line = s.fgTblOrder->TextMatrix(1, 0).toLongLong();
    ASSERT_TRUE(ZAN::serveLine(basADODB::gCnn, line, now().addSecs(-30)));  // another counter
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    EXPECT_EQ(vb::CDate(field(line, QStringLiteral("UpdDate"))), now().addSecs(-30));
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("此筆已異動,未變更"));
}

TEST_P(KitchenControlScreen, MarkOnlyAsksBeforeServingALineTheKitchenHasNotMarked)
{
    writeIni({QStringLiteral("MarkOnly=y")});
    lunch();
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 2, 2);  // 酸辣湯: A1 marked by the kitchen, C1 not
    ASSERT_EQ(column(s.fgTblOrder, 1), (QStringList{QStringLiteral("A1"), QStringLiteral("C1")}));
    const qint64 marked = s.fgTblOrder->TextMatrix(1, 0).toLongLong();
    const qint64 unmarked = s.fgTblOrder->TextMatrix(2, 0).toLongLong();
    QStringList asked;
    windowActions.push_back(testsupport::answerConfirmBox(asked, false));
    testsupport::touchCell(s.fgTblOrder, 2, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("廚房尚未劃單, 確定要消單嗎?")});
    EXPECT_TRUE(field(unmarked, QStringLiteral("UpdDate")).isNull());
    EXPECT_TRUE(s.isEnabled());
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    EXPECT_EQ(asked.size(), 1);  // no question for a marked line
    EXPECT_FALSE(field(marked, QStringLiteral("UpdDate")).isNull());
}

TEST_P(KitchenControlScreen, ItemCodeTypedOnTheKeypadPicksTheDish)
{
    lunch();
    fmKC01& s = refreshed();
    testsupport::typeKey(&s, Qt::Key_2, QStringLiteral("2"), Qt::KeypadModifier);
    testsupport::typeKey(&s, Qt::Key_0, QStringLiteral("0"));
    EXPECT_EQ(s.txtItemCode->text(), QStringLiteral("20"));
    testsupport::typeKey(&s, Qt::Key_1, QStringLiteral("1"), Qt::KeypadModifier);
    EXPECT_EQ(s.txtItemCode->text(), QStringLiteral("201"));
    EXPECT_EQ(s.elaItemName->Caption(), QStringLiteral("酸辣湯"));
    EXPECT_EQ(s.fgTblOrder->Rows(), 3);
    EXPECT_TRUE(s.Timer2->isActive());  // the code entry does not pause the refresh
    // A code without a dish changes nothing else and says so in the status
    // line, past the clock's ticks until the next key; letters are not
    // typed at all.
    for (const char* key : {"9", "9", "9"})
        testsupport::typeKey(&s, Qt::Key_9, QString::fromLatin1(key));
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("無此菜號:999"));
    platform::Clock::advance(1000);
    s.Timer2_Timer();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("無此菜號:999")) << "a second later";
    testsupport::typeKey(&s, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(s.txtItemCode->text(), QStringLiteral("999"));
    EXPECT_EQ(s.elaItemName->Caption(), QStringLiteral("酸辣湯"));
    s.Timer2_Timer();
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:10")) << "the next key: read";
}

TEST_P(KitchenControlScreen, VoidOfPartOfALine)
{
    lunch();
    fmKC01& s = refreshed();
    const int row = 5;  // 炒青菜 of B2: 3, 1 voided, 2 shown
    ASSERT_EQ(s.fgOutItem->TextMatrix(row, 3), QStringLiteral("2"));
    const qint64 line = s.fgOutItem->TextMatrix(row, 0).toLongLong();
    testsupport::touchCell(s.fgOutItem, row, 2);
    windowActions.push_back([](QWidget* pad) {
        testsupport::typeText(pad, QStringLiteral("3"));  // more than is left: nothing
        testsupport::press(pad, QStringLiteral("cmdEnter"));
    });
    s.cmdCancel_Click();
    EXPECT_EQ(field(line, QStringLiteral("DelMark")).toString(), QStringLiteral("1"));
    windowActions.push_back([](QWidget* pad) {
        testsupport::typeText(pad, QStringLiteral("2"));
        testsupport::press(pad, QStringLiteral("cmdEnter"));
    });
    s.fgOutItem->setRow(row);
    s.cmdCancel_Click();
    EXPECT_EQ(field(line, QStringLiteral("DelMark")).toString(), QStringLiteral("3"));
    EXPECT_FALSE(field(line, QStringLiteral("UpdDate")).isNull());
    EXPECT_EQ(count(QStringLiteral("Qty = -2 AND DelMark = 'D'")), 1);
    EXPECT_EQ(rowOf(s.fgOutItem, 0, QString::number(line)), -1);
    EXPECT_EQ(s.fgTblOrder->Rows(), 1);
    EXPECT_TRUE(s.Timer2->isActive());
}

TEST_P(KitchenControlScreen, EachRefreshAsksForTheKdsSlipsOfItsPorts)
{
    lunch();
    addKdsPort(QStringLiteral("K1"), QStringLiteral("KDS-1"), QStringLiteral("3"));
    addKdsPort(QStringLiteral("K2"), QStringLiteral("KDS-2"), QString());
    fmKC01& s = open();
    QStringList asked;
    s.printKdsSlip = [&asked, &s](const fmKC01::KdsSlipRequest& r) {
        asked << QStringLiteral("%1 %2-%3 %4 %5").arg(r.dish).arg(r.beginRowNumber).arg(r.endRowNumber)
                     .arg(r.port.port, r.port.printer);
        // A tick that comes inside a slip's event pump is skipped.
        EXPECT_TRUE(s.refreshRunning());
        const int ticks = s.TickCount;
        s.Timer2_Timer();
        EXPECT_EQ(s.TickCount, ticks);
        return false;
    };
    s.Timer1_Timer();
    s.Timer1_Timer();
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    // K1 holds three: the marked soup takes one place, two dishes get a
    // slip; the third 宮保雞丁 line is handled with the first.
    const QString range = QStringLiteral("%1-%2").arg(s.openRows.lowest).arg(s.openRows.highest);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("宮保雞丁 %1 K1 KDS-1").arg(range),
                                  QStringLiteral("三杯雞 %1 K1 KDS-1").arg(range),
                                  QStringLiteral("炒青菜 %1 K2 KDS-2").arg(range)}));
    EXPECT_EQ(column(s.fgOutItem, 6).count(QStringLiteral("PRINT")), 6);
    // Nothing was stamped: the next refresh asks again.
    asked.clear();
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(asked.size(), 3);
    // "畫面更新" reloads the lists only.
    asked.clear();
    testsupport::press(&s, QStringLiteral("cmdRefersh"));
    EXPECT_TRUE(asked.isEmpty());
}

// A KDS slip whose screen claimed its lines and ended before recording it
// (its claim expired by the store's clock) is printed by a refresh once the
// screen has reached the store for two minutes, before the pass: once,
// under its own number, and the pass asks for no second slip of its lines,
// which carry that number. Its record removes it from the store.
TEST_P(KitchenControlScreen, TheRefreshPrintsAKdsSlipLeftUnprintedOnce)
{
    lunch();
    addKdsPort(QStringLiteral("K1"), QStringLiteral("KDS-1"), QStringLiteral("3"));
    platform::Printers::configure(QStringLiteral("KDS-1"), path(QStringLiteral("kds1.txt")), QStringLiteral("record"));
    platform::Printers::setTestPrinters({QStringLiteral("KDS-1")});
    KdsSlipRecord left{0, QStringLiteral("K1"), QStringLiteral("0007"), QStringLiteral("宮保雞丁"), QStringLiteral("KDS-1"),
                       QStringLiteral("13:58:00"), QStringLiteral("2024/03/05")};
    // The lunch's three 宮保雞丁 lines.
    ASSERT_EQ(kdsSlipStore::claim(left, kdsSlipStore::openDishRows(left.itemName, left.kport, 0, 1000000)).size(), 3);
    basADODB::gCnn.execute(QStringLiteral("UPDATE KdsSlip SET ClaimedAt = ClaimedAt - 600"));
    QStringList asked;
    fmKC01& s = refreshedAskingKdsSlips(asked);
    for (int tick = 0; tick < 18; ++tick) {  // a refresh every half minute for three minutes
        platform::Clock::advance(10000);
        s.Timer2_Timer();
    }
    const QString paper = readText(QStringLiteral("kds1.txt"));
    EXPECT_EQ(paper.count(QStringLiteral("doc \".KDS菜條號: 0007\"")), 1) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QStringLiteral("\"K1  0007\""))) << paper.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("宮保雞丁")));
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0)), u"0");
}

// The store goes away in the instant between a KDS slip's paper and its
// record, while the screen's refresh holds (the POS front end in front): the
// ticks find the store lost, open it again and write the record, without a
// refresh, so that no other screen takes the slip for one whose screen ended.
TEST_P(KitchenControlScreen, ASlipRecordIsWrittenWhileTheRefreshHolds)
{
    lunch();
    addKdsPort(QStringLiteral("K1"), QStringLiteral("KDS-1"), QStringLiteral("3"));
    platform::Printers::configure(QStringLiteral("KDS-1"), path(QStringLiteral("kds1.txt")), QStringLiteral("record"));
    platform::Printers::setTestPrinters({QStringLiteral("KDS-1")});
    QStringList asked;
    fmKC01& s = refreshedAskingKdsSlips(asked);
    s.cmdQMPOS01->setProperty("tag", QStringLiteral("NoFocus"));  // the front end in front: no refresh

    frmTMSlip& slips = frmTMSlip::instance();
    const auto hook = QObject::connect(slips.vsp, &platform::PrintDocument::endDocument, [] { basADODB::gCnn.close(); });
    QVariant slipNo;
    EXPECT_EQ(slips.PrintKDSitem(QStringLiteral("宮保雞丁"), 0, 1000000, QStringLiteral("K1"), QStringLiteral("KDS-1"),
                                 QString(), QString(), slipNo),
              QVariant(true));
    QObject::disconnect(hook);
    ASSERT_FALSE(slips.printRecords.isEmpty());
    for (int tick = 0; tick < 5 && !slips.printRecords.isEmpty(); ++tick) {
        platform::Clock::advance(2000);
        s.Timer2_Timer();
    }
    EXPECT_TRUE(slips.printRecords.isEmpty());
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0)), u"0");
    EXPECT_EQ(readText(QStringLiteral("kds1.txt")).count(QStringLiteral("doc \"")), 1);
}

TEST_P(KitchenControlScreen, IniSwitchesOfTheScreen)
{
    const struct {
        const char* printItemOut;
        const char* changeKD;
        bool boxShown, boxTicked, switchShown;
    } cases[] = {
        {"y", "Y", true, true, true},
        {"U", "n", true, false, false},
        {"X", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printItemOut);
        writeIni({QStringLiteral("PrintItemOut=") + QString::fromLatin1(c.printItemOut),
                  QStringLiteral("ChangeKDForm=") + QString::fromLatin1(c.changeKD)});
        fmKC01& s = open();
        EXPECT_EQ(s.chkPrintItemOut->isVisible(), c.boxShown);
        EXPECT_EQ(s.chkPrintItemOut->isChecked(), c.boxTicked);
        EXPECT_EQ(s.cmdChangeKD->isVisible(), c.switchShown);
    }
}

TEST_P(KitchenControlScreen, SwitchGoesToTheOrderScreenAndExitEndsTheProgram)
{
    writeIni({QStringLiteral("ChangeKDForm=Y")});
    fmKC01& s = connected();
    int shown = 0;
    s.showOrderScreen = [&shown] { ++shown; };
    testsupport::press(&s, QStringLiteral("cmdChangeKD"));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.Timer2->isActive());

    s.show();
    s.close();  // as "結束": the program ends, the window is not closed by itself
    EXPECT_EQ(programEnds, 1);
    testsupport::press(&s, QStringLiteral("cmdExit"));
    EXPECT_EQ(programEnds, 2);
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("***Program End***")), 2)
        << "the log ends as the order screen's does";
}

TEST_P(KitchenControlScreen, FrontEndHoldsTheRefreshUntilTheScreenIsPaintedAgain)
{
    lunch();
    fmKC01& s = connected();
    s.frontEndRetryMilliseconds = 0;
    s.cmdQMPOS01_Click();  // no command configured: logged, nothing started
    EXPECT_EQ(fmKC01::tagOf(s.cmdQMPOS01), QStringLiteral("NoFocus"));
    for (int tick = 0; tick < 5; ++tick)
        s.Timer2_Timer();
    EXPECT_EQ(s.fgOutItem->Rows(), 1);
    s.Form_Paint();
    s.Timer2_Timer();
    EXPECT_GT(s.fgOutItem->Rows(), 1);
}

TEST_P(KitchenControlScreen, ALostStoreTurnsTheStatusRedAndTheRefreshResumesByItself)
{
    lunch();
    addKdsPort(QStringLiteral("K1"), QStringLiteral("KDS-1"), QStringLiteral("3"));
    QStringList asked;
    fmKC01& s = refreshedAskingKdsSlips(asked);
    ASSERT_FALSE(asked.isEmpty());
    testsupport::touchCell(s.fgOutItem, 1, 2);  // 宮保雞丁: its tables wait in fgTblOrder
    ASSERT_GT(s.fgTblOrder->Rows(), 1);

    shownMessages.clear();  // the connect's own notes
    storefaults::restartStore(GetParam(), database.connectionText);
    asked.clear();
    for (int tick = 0; tick < 6; ++tick)
        s.Timer2_Timer();
    EXPECT_TRUE(s.storeLost());
    EXPECT_EQ(s.elaMsg->BackColor(), platform::VbColor::toColor(0x000000FF));
    EXPECT_TRUE(s.elaMsg->Caption().startsWith(QStringLiteral("資料庫連線中斷:"))) << s.elaMsg->Caption().toStdString();
    EXPECT_TRUE(shownMessages.isEmpty()) << "no box on any tick: " << shownMessages.join(u'|').toStdString();
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")), 1);
    EXPECT_TRUE(asked.isEmpty()) << "no KDS slip while the store is away";
    EXPECT_TRUE(s.Timer2->isActive());

    // Touches that would change lines tell the loss once each and change nothing.
    platform::AdoConnection other = openAnother();
    const auto changedLines = [&other] {
        return vb::CStr(other.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE UpdDate IS NOT NULL OR "
                                                     "DelMark <> '0'")).value(0));
    };
    const QString before = changedLines();
    const struct {
        const char* touch;
        std::function<void()> act;
    } touches[] = {
        {"serve", [&s] { testsupport::touchCell(s.fgTblOrder, 1, 1); }},
        {"undo", [&s] { s.fgOrderList->setRow(1); s.fgOrderList_DblClick(); }},
        {"void", [&s] { s.fgOutItem->setRow(1); s.cmdCancel_Click(); }},
        {"batch serve", [&s] { s.fgTblOrder->setRowData(1, QStringLiteral("Y")); s.cmdPrintItem_Click(); }},
    };
    for (const auto& touch : touches) {
        SCOPED_TRACE(touch.touch);
        shownMessages.clear();
        touch.act();
        ASSERT_EQ(shownMessages.size(), 1);
        EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("資料庫連線中斷:")));
        EXPECT_TRUE(shownWindows.isEmpty()) << "nothing asked before the store answers";
        EXPECT_EQ(changedLines(), before);
        EXPECT_TRUE(s.Timer2->isActive());
    }
    shownMessages.clear();

    // An order the import writes meanwhile shows once the store answers.
    const qint64 added = addLine({.item = QStringLiteral("三杯雞"), .table = QStringLiteral("D9"), .ageMinutes = 1}, other);
    platform::Clock::advance(2000);
    s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_NE(s.elaMsg->BackColor(), platform::VbColor::toColor(0x000000FF));
    EXPECT_TRUE(column(s.fgOutItem, 0).contains(QString::number(added)));
    EXPECT_FALSE(asked.isEmpty()) << "the KDS slips are asked for again";
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線恢復")), 1);
}

TEST_P(KitchenControlScreen, AServeThatMeetsTheLostStoreTellsItOnceAndTheTicksReconnect)
{
    lunch();
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 1, 2);
    ASSERT_GT(s.fgTblOrder->Rows(), 1);
    shownMessages.clear();  // the connect's own notes
    storefaults::restartStore(GetParam(), database.connectionText);
    testsupport::touchCell(s.fgTblOrder, 1, 1);
    ASSERT_EQ(shownMessages.size(), 1) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("資料庫連線中斷:")));
    EXPECT_TRUE(s.storeLost());
    EXPECT_TRUE(s.Timer2->isActive());
    platform::Clock::advance(2000);
    s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_GT(s.fgOutItem->Rows(), 1);
}

// A backup renamed over the SQLite store file while the screen refreshes
// (the old write-ahead log beside it): once the copy rests, the refresh
// notices that the file at the store's path is another one and says so
// once, naming the restore command; the ticks never open that file; once
// restore-store.sh has put the backup in, the next try opens it and lists
// its lines (the chosen dish's too).
TEST_P(KitchenControlScreen, AStoreFileReplacedUnderTheRefreshIsOpenedOnlyAfterTheRestore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    lunch();
    storefaults::setBusinessDate(basADODB::gCnn);
    fmKC01& s = refreshed();
    testsupport::touchCell(s.fgOutItem, 1, 2);  // 宮保雞丁: its tables wait in fgTblOrder
    s.Timer2->start();
    const QString backup = path(QStringLiteral("backup.db"));
    QString error;
    qint64 restored = 0;
    ASSERT_TRUE(storefaults::makeBackup(
        database.name, backup, false,
        [&](platform::AdoConnection& store) {
            restored = addLine({.item = QStringLiteral("宮保雞丁"), .table = QStringLiteral("R1")}, store);
        },
        error))
        << error.toStdString();
    ASSERT_TRUE(storefaults::putOver(backup, database.name, storefaults::PutOver::RenamedOver, error))
        << error.toStdString();
    storefaults::tickOnceItRests(database.name, [&] { s.Timer2_Timer(); });
    EXPECT_TRUE(s.storeLost());
    EXPECT_TRUE(s.elaMsg->Caption().contains(storefaults::replacedText(database.name)))
        << s.elaMsg->Caption().toStdString();
    for (const platform::FlexGrid* lines : {s.fgOutItem, s.fgOrderList, s.fgTblOrder})
        EXPECT_EQ(lines->Rows(), 1) << "a line of the replaced file stayed on the screen: " << lines->objectName().toStdString();
    ASSERT_TRUE(storefaults::lostUntilRestored([&] { s.Timer2_Timer(); }, [&] { return s.storeLost(); },
                                               database.name, backup));
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(column(s.fgOutItem, 0), QStringList{QString::number(restored)});
    EXPECT_EQ(column(s.fgTblOrder, 1), QStringList{QStringLiteral("R1")}) << "the chosen dish's lines, from the backup";
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:") + storefaults::replacedText(database.name)), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1);
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
}

// One line with a value the screen cannot read (a NULL FileDate, text in a
// date column of an SQLite store) is shown with that value empty; the other
// lines are listed and the store is not taken for lost.
TEST_P(KitchenControlScreen, ALineWithAValueItCannotReadIsShownEmptyAndTheOthersListed)
{
    storefaults::setBusinessDate(basADODB::gCnn);
    fmKC01& s = connected();
    for (const storefaults::BadValue& bad : storefaults::badValues()) {
        if (bad.sqliteOnly && isPostgreSQL())
            continue;
        SCOPED_TRACE(bad.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        const qint64 first = addLine({.table = QStringLiteral("A1"), .ageMinutes = 9});
        const qint64 spoiltOpen = addLine({.table = QStringLiteral("B1"), .ageMinutes = 8});
        const qint64 spoiltServed = addLine({.table = QStringLiteral("B2"), .ageMinutes = 8, .served = now().addSecs(-60)});
        const qint64 last = addLine({.table = QStringLiteral("C1"), .ageMinutes = 7});
        const qint64 served = addLine({.table = QStringLiteral("C2"), .ageMinutes = 7, .served = now().addSecs(-30)});
        if (QString::fromLatin1(bad.column) != u"UpdDate")
            storefaults::spoil(basADODB::gCnn, spoiltOpen, bad);
        storefaults::spoil(basADODB::gCnn, spoiltServed, bad);
        s.TickCount = int(ZAN::bmMain::RefershTime);  // the refresh's tick
        s.Timer2_Timer();
        EXPECT_FALSE(s.storeLost());
        EXPECT_NE(s.elaMsg->BackColor(), platform::VbColor::toColor(0x000000FF)) << s.elaMsg->Caption().toStdString();
        const QStringList open = column(s.fgOutItem, 0);
        EXPECT_TRUE(open.contains(QString::number(first)) && open.contains(QString::number(last)))
            << open.join(u'|').toStdString();
        EXPECT_TRUE(column(s.fgOrderList, 0).contains(QString::number(served)));
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("資料庫連線中斷")));
}

// A fault on the timer's path that is no lost store (the menu's table, then
// the lines' table missing while the store answers) is shown in the status
// and logged once per kind, never in a box; the refreshes go on and list the
// lines once the fault is gone.
TEST_P(KitchenControlScreen, AFaultOnTheRefreshPathIsShownAndLoggedOnceWithoutABox)
{
    lunch();
    storefaults::setBusinessDate(basADODB::gCnn);
    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE MENUTYPE RENAME TO MENUTYPE_AWAY"));
    fmKC01& s = connected();
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(s.elaMsg->Caption().startsWith(QStringLiteral("執行錯誤:"))) << s.elaMsg->Caption().toStdString();
    EXPECT_TRUE(s.Timer2->isActive());

    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE ORDERI RENAME TO ORDERI_AWAY"));
    for (int refresh = 0; refresh < 4; ++refresh) {
        s.TickCount = int(ZAN::bmMain::RefershTime);
        s.Timer2_Timer();
    }
    EXPECT_FALSE(s.storeLost());
    EXPECT_TRUE(s.elaMsg->Caption().startsWith(QStringLiteral("執行錯誤:"))) << s.elaMsg->Caption().toStdString();
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    const QString errors = readText(QStringLiteral("ZAN.ERR"));
    EXPECT_EQ(errors.count(QStringLiteral("(fmKC02_StartForm)")) + errors.count(QStringLiteral("(fmKC02_LoadMenu)")), 1)
        << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("(fmKC02_Timer2_Timer)")), 1) << errors.toStdString();
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("資料庫連線中斷")));

    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE ORDERI_AWAY RENAME TO ORDERI"));
    s.TickCount = int(ZAN::bmMain::RefershTime);
    s.Timer2_Timer();
    EXPECT_GT(s.fgOutItem->Rows(), 1);
    EXPECT_EQ(s.elaMsg->Caption(), QStringLiteral("14:05:09"));
}

INSTANTIATE_TEST_SUITE_P(Engines, KitchenControlScreen,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

// The front end's command: tried again while it fails, within the span.
class KitchenControlFrontEnd : public testsupport::ProgramFolderTest {};

TEST_F(KitchenControlFrontEnd, RetriesAFailingStartWithinItsSpan)
{
    const QString runs = path(QStringLiteral("runs.txt"));
    const auto script = [&](const QString& name, int exitCode) {
        writeBytes(name, QStringLiteral("#!/bin/sh\necho run >> '%1'\nexit %2\n").arg(runs).arg(exitCode).toUtf8());
        QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path(name);
    };
    EXPECT_TRUE(ZAN::startPosFrontEnd(script(QStringLiteral("good.sh"), 0), 2000));
    EXPECT_EQ(readText(QStringLiteral("runs.txt")).count(QStringLiteral("run")), 1);
    QFile::remove(runs);
    EXPECT_FALSE(ZAN::startPosFrontEnd(script(QStringLiteral("bad.sh"), 3), 300));
    EXPECT_GE(readText(QStringLiteral("runs.txt")).count(QStringLiteral("run")), 2);
    EXPECT_FALSE(ZAN::startPosFrontEnd(QString(), 300));
    // Offscreen there is no desktop to raise a window on: logged.
    EXPECT_FALSE(ZAN::raiseWindowTitled(QStringLiteral("餐飲前台作業")));
}

}  // namespace
}  // namespace kctest
