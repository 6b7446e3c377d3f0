// The kitchen order screen as the kitchen sees it, on the offscreen platform
// with real stores: connecting, a realistic day in the panels (screenshots
// when SCREENSHOT_DIR is set), the page buttons, touches and double touches,
// the poll with its alert, a store lost and found again while polling, a
// store that comes up late, a touch before the connect, a replaced store
// file, unreadable rows, a fault on the poll's path, the import service's
// start and the end.
#include "CaptionInk.h"
#include "OrderFixture.h"
#include "PseudoTerminal.h"
#include "StoreFaults.h"

#include <CaptionFit.h>
#include <Clock.h>
#include <Cp950.h>
#include <Databases.h>
#include <DayEndFile.h>
#include <DayEndUpload.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormActions.h>
#include <FtpServer.h>
#include <ScreenLayout.h>
#include <ProgramEnd.h>
#include <PosLinkStatus.h>
#include <SettingsStore.h>
#include <SqliteCheckpointRecord.h>
#include <SqliteFileWatch.h>
#include <Commands.h>
#include <SingleInstance.h>
#include <SmallDisk.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <basADODB.h>
#include <basBase.h>
#include <basFTP.h>
#include <bmMain.h>
#include <fmKC03.h>
#include <QScreen>
#include <QFontInfo>
#include <QLabel>
#include <QApplication>
#include "kitchen_display/SureBoxWithOption.h"
#include "kitchen_display/NumKeyDoubleZero.h"
#include <frmMsg.h>
#include <frmPickF1.h>
#include <fmSetting.h>
#include <fmOrderListZAN.h>
#include <fmOrderList11.h>
#include <DesignScale.h>

#include <Prompts.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <Twips.h>
#include <VbRuntime.h>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using kitchen_test::Item;
using kitchen_test::addItem;
using kitchen_test::addOrder;

namespace {

// When SCREENSHOT_DIR is set, the box as the cook sees it, over the screen
// it opened on, as <name>.png there.
void saveOverScreen(QWidget* screen, QWidget* box, const QString& name)
{
    const QString folder = qEnvironmentVariable("SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QPixmap shot = screen->grab();
    QPainter painter(&shot);
    painter.drawPixmap(box->mapToGlobal(QPoint()) - screen->mapToGlobal(QPoint()), box->grab());
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class OrderScreen : public testsupport::StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        basBase::gIniFile = path(QStringLiteral("ZAN.INI"));
        if (isPostgreSQL()) {
            ini(QStringLiteral("DataSource"), qEnvironmentVariable("ZAN_TEST_PG_HOST", QStringLiteral("127.0.0.1")) + u':' +
                                                  qEnvironmentVariable("ZAN_TEST_PG_PORT", QStringLiteral("5432")));
            ini(QStringLiteral("Catalog"), database.name);
            ini(QStringLiteral("UserID"), qEnvironmentVariable("ZAN_TEST_PG_USER", QStringLiteral("postgres")));
        } else {
            ini(QStringLiteral("DataSource"), database.name);
        }
        ZAN::bmMain::RefershTime = 10;
        ZAN::bmMain::AlertTime = 0;
        platform::setEndProgramHandler([this](int) { ++programEnds; });
        ASSERT_TRUE(bell.isOpen());
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"),
                                      bell.devicePath());
    }
    void TearDown() override
    {
        screen.reset();
        ZAN::DayEndUpload::WaitForTransfers();
        basFTP::gConnection = basFTP::Connection();
        ZAN::bmMain::DayEndPWD = QStringLiteral("7305");
        platform::setEndProgramHandler(nullptr);
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"));
        for (const char* key : {"DBCONN", "POS1", "POS2", "POS3", "POS4"})
            platform::SettingsStore::remove(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QString::fromLatin1(key));
        PosLinkStatus::writeFullDisk(QString());
        ZAN::bmMain::AlertTime = 0;
        basBase::gIniFile.clear();
        StoreDatabaseTest::TearDown();
    }
    void ini(const QString& key, const QString& value)
    {
        basBase::WriteINI(basBase::gIniFile, QStringLiteral("PARAM"), key, value);
    }
    fmKC03& open()
    {
        screen = std::make_unique<fmKC03>();
        screen->resize(platform::Twips::toPixels(13965), platform::Twips::toPixels(10170));
        screen->show();
        return *screen;
    }
    fmKC03& connected()
    {
        fmKC03& s = open();
        s.cmdStart_Click();
        EXPECT_TRUE(s.Timer2->isActive()) << readText(QStringLiteral("ZAN.ERR")).toStdString();
        return s;
    }
    QString tableCaption(int panel) const { return screen->cmdOrderPID[panel]->text(); }
    QColor tableColour(int panel) const { return platform::WidgetColor::backColor(screen->cmdOrderPID[panel]); }
    long rowNumberOf(const QString& item)
    {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT RNo FROM ORDERI WHERE ItemName = ?"), {item});
        return long(row.value(0).toLongLong());
    }
    long count(const QString& condition)
    {
        platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE ") + condition);
        return long(rows.value(0).toLongLong());
    }
    QString markOf(long rowNumber)
    {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI WHERE RNo = ?"), {qlonglong(rowNumber)});
        return vb::CStr(row.value(0));
    }

    // A lunch hour: nine orders, the first of them long enough to go on in a
    // second panel, one item already prepared, one order waiting too long.
    void lunchHour()
    {
        Order big{QStringLiteral("內用8號-1"), QStringLiteral("內用8號"), QStringLiteral("13:20:00"), {}};
        for (const char* dish : {"宮保雞丁", "麻婆豆腐", "蒜泥白肉", "酸辣湯", "蔥爆牛肉", "乾煸四季豆", "紅燒獅子頭",
                                 "糖醋排骨", "清蒸魚", "炒高麗菜", "白飯", "滷肉飯"})
            big.items << QString::fromUtf8(dish);
        addOrder(basADODB::gCnn, big);
        const char* tables[] = {"外帶12號", "內用3號", "內用5號", "外帶13號", "內用11號", "外帶14號", "內用2號", "外帶15號"};
        for (int n = 0; n < 8; ++n) {
            QString table = QString::fromUtf8(tables[n]);
            addOrder(basADODB::gCnn, {table + QStringLiteral("-1"), table, QStringLiteral("13:%1:00").arg(30 + n * 3),
                                      {QStringLiteral("牛肉麵"), QStringLiteral("燙青菜")}});
        }
        Item set;
        set.orderKey = QStringLiteral("內用3號-1");
        set.tableName = QStringLiteral("內用3號");
        set.orderTime = QStringLiteral("13:33:00");
        set.lineNumber = 3;
        set.itemName = QStringLiteral("排骨套餐");
        set.itemType = QStringLiteral("S1");
        addItem(basADODB::gCnn, set);
        set.lineNumber = 4;
        set.itemName = QStringLiteral("排骨");
        set.itemType = QStringLiteral("S2");
        set.remark = QStringLiteral("不要辣, 醬另外放, 飯少一點謝謝");
        addItem(basADODB::gCnn, set);
        set.lineNumber = 5;
        set.itemName = QStringLiteral("加蛋");
        set.itemType = QStringLiteral("A1");
        set.remark.clear();
        addItem(basADODB::gCnn, set);
        set.lineNumber = 6;
        set.itemName = QStringLiteral("珍珠奶茶");
        set.itemType.clear();
        set.kitchenType = QStringLiteral("B");
        addItem(basADODB::gCnn, set);
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?, KSMark = '13:40:00' WHERE ItemName = ?"),
                               {QStringLiteral("2001-01-01"), QStringLiteral("酸辣湯")});
    }
    using Order = kitchen_test::Order;

    std::unique_ptr<fmKC03> screen;
    int programEnds = 0;
    testsupport::PseudoTerminal bell;
};

TEST_P(OrderScreen, ARealisticDayFillsEightPanelsAndPagesOn)
{
    ZAN::bmMain::AlertTime = 40;
    lunchHour();
    fmKC03& s = connected();
    EXPECT_TRUE(s.cmdStart->isHidden());
    EXPECT_FALSE(s.cmdDayEnd->isHidden());
    EXPECT_EQ(s.SelPanel, QVariant(-1));

    EXPECT_EQ(tableCaption(0), QStringLiteral("內用8號"));
    EXPECT_EQ(tableColour(0), QColor(Qt::red)) << "waited 45 minutes of the 40 allowed";
    EXPECT_EQ(s.cmdOrderTime[0]->text(), QStringLiteral("13:20"));
    EXPECT_TRUE(s.cmdOrderPID[1]->isHidden()) << "the long order goes on in panel 1 with its grid only";
    EXPECT_EQ(s.fgOrder[0]->Rows() + s.fgOrder[1]->Rows(), 12);
    EXPECT_EQ(tableCaption(2), QStringLiteral("外帶12號"));
    EXPECT_EQ(tableColour(2), platform::VbColor::toColor(0x00FF80FF));
    EXPECT_EQ(tableColour(3), platform::VbColor::toColor(0x00C0FFFF));
    const int soup = 3;  // 酸辣湯, the fourth item of the long order
    EXPECT_EQ(s.fgOrder[0]->TextMatrix(soup, 1), QStringLiteral("酸辣湯"));
    EXPECT_EQ(s.fgOrder[0]->CellBackColor(soup, 0), s.ColorMark);
    platform::FlexGrid* set = s.fgOrder[3];
    EXPECT_EQ(set->TextMatrix(2, 0), QString());
    EXPECT_EQ(set->TextMatrix(3, 1), QStringLiteral("    排骨"));
    EXPECT_EQ(set->TextMatrix(4, 1), QStringLiteral("不要辣, 醬另外放, 飯"));
    EXPECT_EQ(set->TextMatrix(5, 1), QStringLiteral("*少一點謝謝"));
    EXPECT_FALSE(s.cmdListDown->isHidden());
    testsupport::saveScreenshot(&s, QStringLiteral("fmKC03_lunch"));

    s.cmdListDown_Click();
    EXPECT_EQ(tableCaption(0), QStringLiteral("內用2號")) << "the orders that did not fit, on the next page";
    EXPECT_EQ(tableCaption(1), QStringLiteral("外帶15號"));
    EXPECT_EQ(tableCaption(2), QStringLiteral("^ _ ^"));
    EXPECT_TRUE(s.cmdListDown->isHidden());
    testsupport::saveScreenshot(&s, QStringLiteral("fmKC03_page2"));
    s.cmdListOrder_Click();
    EXPECT_EQ(tableCaption(0), QStringLiteral("內用8號"));
}

// The periodic refill draws only what changed: an unchanged panel keeps its
// grid as it stands (the touched row stays where it was), a changed one is
// drawn again.
TEST_P(OrderScreen, ARefillLeavesUnchangedPanelsAloneAndRedrawsChangedOnes)
{
    lunchHour();
    fmKC03& s = connected();
    s.fgOrder[2]->setRow(1);
    s.fgOrder[4]->setRow(1);
    s.ScanOrderI();
    EXPECT_EQ(s.fgOrder[2]->Row(), 1) << "nothing changed: not drawn again";

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?, KSMark = '14:00:00' WHERE OrderPID = ?"),
                           {QStringLiteral("2001-01-01"), QStringLiteral("外帶12號-1")});
    s.ScanOrderI();
    EXPECT_EQ(s.fgOrder[2]->CellBackColor(0, 0), s.ColorMark) << "the prepared rows are drawn";
    EXPECT_EQ(s.fgOrder[4]->Row(), 1) << "another panel stays as it was";
}

TEST_P(OrderScreen, TheBlueBackgroundMode)
{
    ini(QStringLiteral("BkgBlue"), QStringLiteral("y"));
    lunchHour();
    fmKC03& s = connected();
    EXPECT_EQ(s.fgOrder[0]->BackColorBkg(), platform::VbColor::toColor(0x00C00000));
    testsupport::saveScreenshot(&s, QStringLiteral("fmKC03_blue"));
}

TEST_P(OrderScreen, ATouchPausesAndShowsTotalsADoubleTouchMarksAndTakesBack)
{
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵"), QStringLiteral("滷蛋")}});
    addOrder(basADODB::gCnn, {QStringLiteral("外帶1號-1"), QStringLiteral("外帶1號"), QStringLiteral("12:10:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    platform::FlexGrid* grid = s.fgOrder[0];

    testsupport::touchCell(grid, 0, 1);
    EXPECT_EQ(s.elaHead->Caption(), QStringLiteral("牛肉麵: 1(內用) 1(外帶)"));
    EXPECT_EQ(s.elaHead->Tag(), QStringLiteral("牛肉麵"));
    EXPECT_FALSE(s.Timer2->isActive());
    EXPECT_TRUE(s.Timer3->isActive());
    EXPECT_EQ(s.SelPanel, QVariant(0));
    s.Timer3_Timer();
    EXPECT_TRUE(s.Timer2->isActive()) << "the poll resumes after the pause";

    const long noodles = rowNumberOf(QStringLiteral("牛肉麵"));
    testsupport::doubleTouchCell(grid, 0, 1);
    EXPECT_EQ(markOf(noodles), QStringLiteral("14:05:09"));
    EXPECT_EQ(grid->CellBackColor(0, 4), s.ColorMark);
    testsupport::doubleTouchCell(grid, 0, 1);
    EXPECT_EQ(markOf(noodles), QString());
    EXPECT_EQ(grid->CellBackColor(0, 0), s.ColorBack);

    s.fgOrder[7]->setRows(0);
    s.RefreshTick = 5;
    s.Timer2->start();
    s.fgOrder_Click(7);
    EXPECT_EQ(s.RefreshTick, 0);
    EXPECT_TRUE(s.Timer2->isActive()) << "a touch on an empty grid does not pause";
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// Touches as a cook makes them, as mouse events on the shown widgets: the
// header's double touch marks the item prepared in every order, the table
// button serves the touched order.
TEST_P(OrderScreen, TheHeadersDoubleTouchAndTheTableButtonWorkByRealTouches)
{
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵"), QStringLiteral("滷蛋")}});
    addOrder(basADODB::gCnn, {QStringLiteral("外帶1號-1"), QStringLiteral("外帶1號"), QStringLiteral("12:10:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    QStringList asked;

    testsupport::doubleTouch(s.elaHead);
    EXPECT_TRUE(asked.isEmpty()) << "without item totals on the header nothing is asked";

    testsupport::touchCell(s.fgOrder[0], 0, 1);
    ASSERT_EQ(s.elaHead->Caption(), QStringLiteral("牛肉麵: 1(內用) 1(外帶)"));
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    testsupport::doubleTouch(s.elaHead);
    EXPECT_EQ(asked, QStringList{QStringLiteral("牛肉麵: 1(內用) 1(外帶)\r\n確定要全部劃單嗎?")});
    EXPECT_EQ(count(QStringLiteral("ItemName = '牛肉麵' AND KSMark = '14:05:09'")), 2) << "both orders' noodles";
    EXPECT_EQ(count(QStringLiteral("ItemName = '滷蛋' AND KSMark = ''")), 1);
    EXPECT_TRUE(s.isEnabled());

    testsupport::touchCell(s.fgOrder[1], 0, 1);
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    testsupport::press(s.cmdOrderPID[1]);
    EXPECT_EQ(asked.value(1), QStringLiteral("外帶1號-1\r\n確定要清除這張單嗎?"));
    EXPECT_EQ(count(QStringLiteral("OrderPID = '外帶1號-1' AND UpdDate > '2024-01-01'")), 1) << "served";
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// The order screen on the kitchen's monitors: maximised, the design fills
// the window, every caption whole (the page's empty panels too, and the
// button "POS連線錯誤"), and the text at least as large as designed times
// the layout's factor.
TEST_P(OrderScreen, FillsEachKitchenMonitorWithEveryCaptionWholeAndReadable)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    ZAN::bmMain::AlertTime = 40;
    lunchHour();
    fmKC03& s = connected();
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        EXPECT_TRUE(s.isMaximized());
        EXPECT_TRUE(testsupport::coversWindow(&s));
        for (bool secondPage : {false, true}) {
            if (secondPage)
                s.cmdListDown_Click();
            EXPECT_TRUE(testsupport::captionsFit(&s));
            if (monitor == QSize(1024, 768) || monitor == QSize(1920, 1080))
                testsupport::saveLayoutShot(&s, secondPage ? QStringLiteral("fmKC03-page2") : QStringLiteral("fmKC03"));
        }
        s.cmdListOrder_Click();
        for (int panel : {0, 7}) {
            EXPECT_TRUE(testsupport::textAtLeast(s.fgOrder[panel], 14));
            EXPECT_TRUE(testsupport::textAtLeast(s.cmdOrderPID[panel], 13.5));
            EXPECT_TRUE(testsupport::textAtLeast(s.cmdOrderTime[panel], 13.5));
        }
        for (QWidget* control : std::initializer_list<QWidget*>{s.elaHead, s.elaMode, s.cmdListDown, s.cmdExit})
            EXPECT_TRUE(testsupport::textAtLeast(control, 12));
        // The import service's link button, when it has something to
        // report, reads as the tool bar's buttons do.
        s.cmdPOSMsg->show();
        EXPECT_TRUE(testsupport::captionAtItsSize(s.cmdPOSMsg));
        EXPECT_TRUE(testsupport::textAtLeast(s.cmdPOSMsg, 12));
        s.cmdPOSMsg->hide();
    }
    EXPECT_NEAR(s.fgOrder[0]->ColWidth(0), 550, 20) << "code reads the designed twips back (to a pixel)";
}

// The windows the order screen opens read from as far as the screen: each
// takes the screen's factor (as much as its monitor holds), stands on the
// screen's monitor, shows every caption whole, and the pad's instruction
// reads in the pad. Both lists read at the pre-order list's size, their
// texts whole, nothing over their grids and their scroll bars as thick as
// the factor makes them. Their pictures go beside the screens'.
TEST_P(OrderScreen, TheWindowsItOpensReadAsLargeAsTheScreen)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    lunchHour();
    // The lunch served ten minutes ago: more rows than the served list shows at once.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?"),
                           {basBase::StoredDateText(platform::Clock::now().addSecs(-600))});
    addOrder(basADODB::gCnn, {QStringLiteral("外帶20號-1"), QStringLiteral("外帶20號"), QStringLiteral("18:00:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    struct Window {
        QString name;
        std::function<void()> open;
        QString readable;  // a control whose text is checked against its designed size
        double points;
    };
    QString typed, kind;
    bool appStart = false;
    const Window windows[] = {
        {QStringLiteral("frmNumKey"),
         [&] { ZAN::frmNumKey::instance().ShowInput2(typed, QStringLiteral("格式:hhmm, 4碼數字")); },
         QStringLiteral("elaMsg"), 14.25},
        {QStringLiteral("frmSure"),
         [] { ZAN::frmSure::instance().SHOWMSG(QStringLiteral("外帶12號-1\r\n確定要清除這張單嗎?")); },
         QStringLiteral("elaMsg"), 15.75},
        {QStringLiteral("fmOrderListZAN"), [] { ZAN::fmOrderListZAN::instance().ShowForm(); },
         QStringLiteral("fgOrderList"), 14.25},
        {QStringLiteral("fmOrderList11"), [] { ZAN::fmOrderList11::instance().ShowForm(); },
         QStringLiteral("fgOrderList"), 14.25},
        {QStringLiteral("frmPickF1"), [&] { frmPickF1::instance().PickList(kind); }, QStringLiteral("fgCode"), 21.75},
        {QStringLiteral("fmSetting"), [&] { fmSetting::instance().ShowForm(appStart); }, QStringLiteral("cmdCancel"), 12},
        {QStringLiteral("frmMsg"), [] { frmMsg::instance().ShowMsg(QStringLiteral("請選擇一個桌次")); },
         QStringLiteral("txtMsg"), 15.75},
    };
    for (QSize monitor : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        const double screenScale = platform::DesignScale::of(s.cmdExit);
        for (const Window& window : windows) {
            SCOPED_TRACE(window.name.toStdString());
            bool shown = false;
            windowActions.push_back([&](QWidget* opened) {
                shown = true;
                QApplication::processEvents();
                const QRect monitorArea = s.screen()->availableGeometry();
                EXPECT_EQ(opened->screen(), s.screen()) << "on the screen's monitor";
                EXPECT_TRUE(monitorArea.contains(opened->frameGeometry()))
                    << opened->frameGeometry().x() << "," << opened->frameGeometry().y() << " "
                    << opened->frameGeometry().width() << "x" << opened->frameGeometry().height();
                const double scale = platform::DesignScale::of(opened);
                EXPECT_GT(scale, 1.05);
                EXPECT_LE(scale, screenScale + 1e-6);
                EXPECT_TRUE(scale > screenScale - 1e-6 || opened->height() >= monitorArea.height() * 0.9 ||
                            opened->width() >= monitorArea.width() * 0.9)
                    << "the screen's factor, or as much as the monitor holds";
                EXPECT_TRUE(testsupport::captionsFit(opened));
                EXPECT_TRUE(testsupport::textAtLeast(opened->findChild<QWidget*>(window.readable), window.points));
                EXPECT_TRUE(testsupport::gridsUncovered(opened));
                for (platform::FlexGrid* grid : opened->findChildren<platform::FlexGrid*>())
                    EXPECT_TRUE(testsupport::cellsWhole(grid));
                // The two lists widen for their columns: every one reads whole
                // without scrolling sideways.
                if (window.name.startsWith(QStringLiteral("fmOrderList"))) {
                    EXPECT_TRUE(testsupport::columnsInView(
                        testsupport::control<platform::FlexGrid>(opened, QStringLiteral("fgOrderList"))));
                }
                testsupport::saveLayoutShot(opened, window.name);
                if (window.name == u"frmNumKey") {
                    EXPECT_EQ(testsupport::control<platform::ElasticPanel>(opened, QStringLiteral("elaMsg"))->Caption(),
                              QStringLiteral("格式:hhmm, 4碼數字"));
                }
                opened->hide();
            });
            window.open();
            EXPECT_TRUE(shown);
            windowActions.clear();
        }
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// A message box over a kitchen screen stands on its monitor in the
// screen's size of text.
TEST_P(OrderScreen, AMessageBoxOverTheScreenReadsAsLargeAsTheScreen)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the store";
    fmKC03& s = open();
    platform::setMessageHandler(nullptr);
    for (QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        testsupport::showMaximizedOn(&s, size);
        int pixels = 0;
        QScreen* monitor = nullptr;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            for (QLabel* text : box->findChildren<QLabel*>())
                if (text->text().contains(QStringLiteral("LPT1")))
                    pixels = QFontInfo(text->font()).pixelSize();
            monitor = box->screen();
            testsupport::saveLayoutShot(box, QStringLiteral("MsgBox"));
            testsupport::press(box, QStringLiteral("vbOK"));
        });
        EXPECT_EQ(platform::MsgBox(QStringLiteral("連接埠無法使用:LPT1")), platform::vbOK);
        EXPECT_EQ(monitor, s.screen());
        EXPECT_GE(pixels, QFontInfo(QApplication::font()).pixelSize() * platform::DesignScale::of(s.cmdExit) - 1);
    }
}

// A message the cook must read outlasts the poll, which empties the header
// every second, and the refills: it stays five seconds, or until the next
// touch on the screen.
TEST_P(OrderScreen, AMessageInTheHeaderStaysUntilReadOrTouched)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the header does not depend on the store";
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    const struct {
        QPushButton* button;
        QString message;
    } cases[] = {
        {s.cmdQryItemDel, QStringLiteral("沒有1小時內已出餐資料")},
        {s.cmdQryPreOrder, QStringLiteral("沒有預點資料")},
        {s.cmdTblID, QStringLiteral("請先點選要改的桌號資料")},  // no panel touched since the refill
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        testsupport::press(c.button);
        ASSERT_EQ(s.elaHead->Caption(), c.message);
        for (int second = 1; second < 5; ++second) {
            platform::Clock::advance(1000);
            if (second == 2)
                s.RefreshTick = ZAN::bmMain::RefershTime;  // the periodic refill comes meanwhile
            s.Timer2_Timer();
            EXPECT_EQ(s.elaHead->Caption(), c.message) << second << " s after it was put";
        }
        platform::Clock::advance(1000);
        s.Timer2_Timer();
        EXPECT_EQ(s.elaHead->Caption(), QString()) << "read: the poll has the header again";
    }
    testsupport::press(s.cmdQryPreOrder);
    testsupport::press(s.elaHead);
    platform::Clock::advance(1000);
    s.Timer2_Timer();
    EXPECT_EQ(s.elaHead->Caption(), QString()) << "a touch on the screen: read";
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// The header's message a second after it was put, and the red header of a
// store file put over under the screen, on the kitchen's monitors: each
// at the size of the panels' text (a long one grows the header over the
// panels' top rather than shrink), no name in it broken.
TEST_P(OrderScreen, TheHeadersMessagesReadAtThePanelsSizeWithEveryNameWhole)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    lunchHour();
    fmKC03& s = connected();
    auto readable = [&](const QString& picture) {
        EXPECT_TRUE(testsupport::coversWindow(&s));
        EXPECT_TRUE(testsupport::captionsFit(&s));
        EXPECT_TRUE(testsupport::textAtLeast(s.elaHead, 14));
        EXPECT_TRUE(testsupport::captionAtItsSize(s.elaHead));
        if (s.screen()->size() == QSize(1024, 768) || s.screen()->size() == QSize(1920, 1080))
            testsupport::saveLayoutShot(&s, picture);
    };
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        testsupport::press(s.cmdQryPreOrder);
        platform::Clock::advance(1000);
        s.Timer2_Timer();
        ASSERT_EQ(s.elaHead->Caption(), QStringLiteral("沒有預點資料"));
        readable(QStringLiteral("fmKC03-header-message"));
        platform::Clock::advance(5000);
        s.Timer2_Timer();
    }

    const QString backup = path(QStringLiteral("backup.db"));
    QString error;
    ASSERT_TRUE(storefaults::makeBackup(database.name, backup, true, [](platform::AdoConnection&) {}, error))
        << error.toStdString();
    ASSERT_TRUE(storefaults::putOver(backup, database.name, storefaults::PutOver::InPlace, error)) << error.toStdString();
    // Judged at the first tick once nothing has written the file for a second.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            s.Timer2_Timer();
            return s.storeLost();
        },
        10000));
    ASSERT_TRUE(s.elaHead->Caption().contains(QStringLiteral("restore-store.sh")));
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        readable(QStringLiteral("fmKC03-red-header"));
    }
}

// While the import service keeps new orders waiting on a full disk, the
// header says so in the service's words from the next fill on, whatever
// starts the service: the screen's own messages come first and the line
// after them. It reads at the panels' size of text on the kitchen's
// monitors, and goes once the disk has room again.
TEST_P(OrderScreen, TheHeaderSaysNewOrdersWaitWhileTheImportFindsTheDiskFull)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the header does not depend on the store";
    const QString full = QStringLiteral("資料庫磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:database or disk is full");
    lunchHour();
    fmKC03& s = connected();
    const auto nextFill = [&] {
        s.RefreshTick = ZAN::bmMain::RefershTime;
        for (int tick = 0; tick < 2; ++tick) {
            platform::Clock::advance(1000);
            s.Timer2_Timer();
        }
    };
    PosLinkStatus::writeFullDisk(full);
    nextFill();
    EXPECT_EQ(s.elaHead->Caption(), full);

    testsupport::press(s.cmdQryPreOrder);
    EXPECT_EQ(s.elaHead->Caption(), QStringLiteral("沒有預點資料"));
    platform::Clock::advance(5000);
    s.Timer2_Timer();
    EXPECT_EQ(s.elaHead->Caption(), full) << "after the screen's own message";

    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        EXPECT_TRUE(testsupport::textAtLeast(s.elaHead, 14));
        EXPECT_TRUE(testsupport::captionAtItsSize(s.elaHead));
        if (monitor == QSize(1024, 768))
            testsupport::saveLayoutShot(&s, QStringLiteral("fmKC03-full-disk"));
    }

    PosLinkStatus::writeFullDisk(QString());
    nextFill();
    EXPECT_EQ(s.elaHead->Caption(), QString());
}

// The red header of a store file the guard cannot check against the log
// beside it (its longest reason, with the ways out, after the connection
// text), of a store whose disk is away, and
// of a made-up message longer still, on the kitchen's monitors: every line
// at the header's own size and apart from the next; the guard's reason
// whole, the longer one shortened with "…" where the header's room ends.
TEST_P(OrderScreen, ALongRefusalInTheRedHeaderReadsAtTheHeadersSize)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    QString error;
    basADODB::gCnn = platform::AdoConnection();  // the programs stopped
    ASSERT_TRUE(storefaults::putUncheckedCopy(database.name, error)) << error.toStdString();
    fmKC03& s = open();
    s.cmdStart_Click();
    s.Timer1->stop();  // its tries again would put the refusal back meanwhile
    const QString refusal = s.elaHead->Caption();
    ASSERT_TRUE(refusal.contains(QStringLiteral("無法核對"))) << refusal.toStdString();
    const struct {
        const char* what;
        QString caption;
        zantest::Shown shown;
        const char* shot;
    } cases[] = {
        {"the guard's refusal", refusal, zantest::Shown::Whole, "unchecked-copy"},
        {"a store whose disk is away",
         QStringLiteral("資料庫連線中斷:") + platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Away,
                                                                                  database.name),
         zantest::Shown::Whole, "disk-away"},
        {"a longer one", refusal + u' ' + refusal, zantest::Shown::Shortened, "longer"},
    };
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        const int oneLine = zantest::oneLineHeight(s.elaHead, QStringLiteral("資料庫尚未連線"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            s.elaHead->setCaption(c.caption);
            EXPECT_TRUE(zantest::readsAtItsSize(s.elaHead, oneLine, c.shown));
            if (monitor == QSize(1024, 768))
                testsupport::saveLayoutShot(&s, QStringLiteral("fmKC03-red-header-") + QLatin1String(c.shot));
        }
    }
}

// The day-end's question over the order screen on the kitchen's monitors:
// the business date stands whole on one line ("2026/12/14", never
// "2026/12/" over "14"), and the box reads at its own size.
TEST_P(OrderScreen, TheDayEndsQuestionKeepsItsBusinessDateWhole)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the box is the same on both engines";
    const struct {
        QSize monitor;
        QDate day;
    } cases[] = {
        {{1024, 768}, QDate(2026, 12, 14)},
        {{1280, 1024}, QDate(2024, 3, 5)},
        {{1366, 768}, QDate(2026, 11, 30)},
        {{1920, 1080}, QDate(2026, 12, 31)},
    };
    ZAN::bmMain::DayEndPWD = QStringLiteral("8899");
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    for (const auto& c : cases) {
        const QString date = c.day.toString(QStringLiteral("yyyy/MM/dd"));
        SCOPED_TRACE(date.toStdString());
        platform::Clock::setFixed(QDateTime(c.day, QTime(14, 5, 9)));
        testsupport::showMaximizedOn(&s, c.monitor);
        QString question;
        QStringList shown;
        windowActions.push_back([](QWidget* window) {
            testsupport::typeText(window, QStringLiteral("8899"));
            testsupport::press(window, QStringLiteral("cmdEnter"));
        });
        windowActions.push_back([&](QWidget* window) {
            auto* box = qobject_cast<ZAN::frmSure*>(window);
            ASSERT_NE(box, nullptr) << window->objectName().toStdString();
            question = box->elaMsg->Caption();
            const QRect area = platform::CaptionFit::captionArea(box->elaMsg);
            shown = platform::CaptionFit::lines(platform::CaptionFit::fittingFont(box->elaMsg->font(), area, question),
                                                area.width(), question);
            EXPECT_TRUE(testsupport::captionAtItsSize(box->elaMsg));
            if (c.monitor == QSize(1024, 768))
                saveOverScreen(&s, box, QStringLiteral("ZAN_dayend_confirm-on1024x768"));
            testsupport::press(window, QStringLiteral("cmdCancel"));
        });
        testsupport::press(s.cmdDayEnd);
        EXPECT_EQ(question, QStringLiteral("營業日:") + date + QStringLiteral("確認要日結轉檔(工作資料清除)?"));
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& line) { return line.contains(date); }))
            << shown.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(shown.join(QString()), question);
    }
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 1) << "cancelled: nothing closed";
}

// The day-end and a touch while the store's disk is full: the day-end's
// closing cannot be written, so the day stays open with every order, and
// the screen's own box says the store's disk is full (not a lost
// connection), at the box's size on the smallest kitchen monitor; a double
// touch's mark is not kept and the header says why in the same words, the
// store still connected. Once there is room both go through.
TEST_P(OrderScreen, ADayEndOrATouchOnAFullStoreDiskSaysTheFullDiskReadably)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the server's disk is the server's";
    testsupport::SmallDisk disk(8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString store = storefaults::makeStoreIn(disk.path(), folder.path(), basADODB::gCnn);
    ASSERT_FALSE(store.isEmpty());
    ini(QStringLiteral("DataSource"), store);
    ZAN::bmMain::DayEndPWD = QStringLiteral("8899");
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵"), QStringLiteral("燙青菜")}});
    fmKC03& s = connected();
    const long noodles = rowNumberOf(QStringLiteral("牛肉麵"));
    testsupport::showMaximizedOn(&s, QSize(1024, 768));
    const auto dayEnd = [&](const std::function<void(QWidget*)>& afterConfirm) {
        windowActions.push_back([](QWidget* window) {
            testsupport::typeText(window, QStringLiteral("8899"));
            testsupport::press(window, QStringLiteral("cmdEnter"));
        });
        windowActions.push_back([](QWidget* window) { testsupport::press(window, QStringLiteral("cmdOK")); });
        if (afterConfirm)
            windowActions.push_back(afterConfirm);
        testsupport::press(s.cmdDayEnd);
    };

    ASSERT_TRUE(disk.fill());
    QString said;
    dayEnd([&](QWidget* window) {
        auto* box = qobject_cast<ZAN::frmSure*>(window);
        ASSERT_NE(box, nullptr) << window->objectName().toStdString();
        said = box->elaMsg->Caption();
        EXPECT_TRUE(testsupport::textAtLeast(box->elaMsg, 15.75));
        EXPECT_TRUE(testsupport::captionAtItsSize(box->elaMsg));
        saveOverScreen(&s, box, QStringLiteral("ZAN_dayend_full_disk-on1024x768"));
        testsupport::press(window, QStringLiteral("cmdOK"));
    });
    EXPECT_TRUE(said.startsWith(QStringLiteral("資料庫磁碟已滿("))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("日結轉未完成, 點單未結"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("連線中斷"))) << said.toStdString();
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 2) << "the day stays open";
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ZANLOG*")}).isEmpty()) << "no export, no temporary one";

    testsupport::doubleTouchCell(s.fgOrder[0], 0, 1);
    const QString header = s.elaHead->Caption();
    EXPECT_TRUE(header.startsWith(QStringLiteral("資料庫磁碟已滿(database or disk is full"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("這次的變更未存入"))) << header.toStdString();
    EXPECT_FALSE(s.storeLost()) << "the store still answers";
    EXPECT_EQ(markOf(noodles), QString());
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    ASSERT_TRUE(disk.makeRoom());
    testsupport::doubleTouchCell(s.fgOrder[0], 0, 1);
    EXPECT_EQ(markOf(noodles), QStringLiteral("14:05:09"));
    dayEnd(nullptr);
    EXPECT_EQ(count(QStringLiteral("OPDate IS NULL")), 0);
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("ZANLOG*.txt")}).size(), 1);
}

TEST_P(OrderScreen, ThePollRefreshesOnANewRowAndAlertsInKitchenPrepMode)
{
    ini(QStringLiteral("MarkOnly"), QStringLiteral("Y"));
    ini(QStringLiteral("BellCount"), QStringLiteral("2"));
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    s.Timer2_Timer();
    EXPECT_EQ(bell.read(2), QByteArray(2, '\x17')) << "the first poll reports the rows already there";
    s.Timer2_Timer();
    EXPECT_TRUE(bell.read(1, 300).isEmpty()) << "nothing new, no alert";
    EXPECT_EQ(s.elaMode->Caption(), QStringLiteral("14:05:09"));

    addOrder(basADODB::gCnn, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("炒飯")}});
    addOrder(basADODB::gCnn, {QStringLiteral("外帶3號-1"), QStringLiteral("外帶3號"), QStringLiteral("12:31:00"),
                              {QStringLiteral("炒麵")}});
    s.Timer2_Timer();
    EXPECT_EQ(tableCaption(2), QStringLiteral("外帶3號")) << "refilled at once";
    EXPECT_EQ(bell.read(3, 500), QByteArray(2, '\x17')) << "two new orders in one second: one alert";
    EXPECT_TRUE(s.Timer2->isActive());
}

// Counts the paints of one window's controls.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            ++paints;
        return false;
    }

private:
    QWidget* window_;
};

// The poll's next tick is timed from the start of the last one, so a slow
// tick (a refill's flash) does not push the next read of the store back; a
// refill finds the page as it stands draws nothing; a touch on a panel
// during a refill is not taken (the panel may show another order after it),
// a touch on 日結轉 is, once the refill has ended (its password pad opens),
// and the window is never disabled for it.
TEST_P(OrderScreen, ThePollKeepsItsPaceAndAnIdleRefillDrawsNothing)
{
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵")}});
    fmKC03& s = connected();
    EXPECT_EQ(s.Timer2->timerType(), Qt::PreciseTimer);
    s.Timer2_Timer();
    QCoreApplication::processEvents();

    addOrder(basADODB::gCnn, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("炒飯")}});
    bool disabled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { disabled = disabled || !s.isEnabled(); });
    watch.start(20);
    const QPoint cell = s.fgOrder[0]->visualRect(s.fgOrder[0]->model()->index(0, 1)).center();
    const QPoint button = s.cmdDayEnd->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(s.fgOrder[0]->viewport(),
                                    new QMouseEvent(type, QPointF(cell), QPointF(s.fgOrder[0]->viewport()->mapToGlobal(cell)),
                                                    Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
        QCoreApplication::postEvent(s.cmdDayEnd,
                                    new QMouseEvent(type, QPointF(button), QPointF(s.cmdDayEnd->mapToGlobal(button)),
                                                    Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                    Qt::NoModifier));
    }
    QString padAsked;
    windowActions.push_back([&](QWidget* window) {
        padAsked = window->windowTitle();
        window->close();
    });
    // A flash paints the mode panel red: seen where it is drawn, not timed.
    struct FlashWatch : QObject {
        QWidget* panel = nullptr;
        int redPaints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint &&
                platform::WidgetColor::backColor(panel) == platform::VbColor::QBColor(12))
                ++redPaints;
            return false;
        }
    } flashes;
    flashes.panel = s.elaMode;
    s.elaMode->installEventFilter(&flashes);
    QElapsedTimer tick;
    tick.start();
    s.Timer2_Timer();
    const qint64 tickMs = tick.elapsed();
    watch.stop();
    EXPECT_EQ(tableCaption(1), QStringLiteral("外帶2號"));
    ASSERT_GE(tickMs, 300) << "the refill flashes";
    EXPECT_GT(flashes.redPaints, 0) << "the refill flashes";
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_LE(s.Timer2->remainingTime(), 1000 - int(tickMs) + 50);
    EXPECT_FALSE(disabled) << "the window was disabled";
    EXPECT_EQ(padAsked, QString()) << "the pad opened inside the refill";
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.Timer3->isActive()) << "a touch on a panel during the refill was taken";
    EXPECT_EQ(padAsked, QStringLiteral("請輸入作業密碼")) << "the touch on 日結轉 was lost";
    EXPECT_TRUE(s.Timer2->isActive());

    QCoreApplication::processEvents();
    PaintCounter counter(&s);
    s.RefreshTick = ZAN::bmMain::RefershTime;
    flashes.redPaints = 0;
    s.Timer2_Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(flashes.redPaints, 0) << "no flash when nothing changed";
    EXPECT_EQ(counter.paints, 0) << "an idle refill drew the screen";
    EXPECT_EQ(tableCaption(0), QStringLiteral("內用1號"));

    // A change found by the periodic refill alone (an item served on another
    // screen) is drawn.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET Qty = 0 WHERE ItemName = ?"), {QStringLiteral("牛肉麵")});
    s.RefreshTick = ZAN::bmMain::RefershTime;
    s.Timer2_Timer();
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
}

TEST_P(OrderScreen, TheToolBarButtonsRunTheirActionsWithThePollHeld)
{
    fmKC03& s = connected();
    testsupport::press(s.cmdQryItemDel);
    EXPECT_EQ(s.elaHead->Caption(), QStringLiteral("沒有1小時內已出餐資料"));
    EXPECT_TRUE(s.Timer2->isActive()) << "the poll goes on after the list";

    // The day-end asks for its password; the poll is held while it asks, and
    // a touch's pause ending meanwhile does not start it.
    bool pollingWhileAsked = true;
    windowActions.push_back([&](QWidget* window) {
        pollingWhileAsked = s.Timer2->isActive();
        s.Timer3_Timer();
        pollingWhileAsked = pollingWhileAsked || s.Timer2->isActive();
        window->close();
    });
    testsupport::press(s.cmdDayEnd);
    EXPECT_TRUE(windowActions.empty()) << "the password was asked";
    EXPECT_FALSE(pollingWhileAsked);
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("ZANLOG*")}).isEmpty());
}

TEST_P(OrderScreen, WithoutKitchenPrepModeANewRowRefreshesSilently)
{
    fmKC03& s = connected();
    addOrder(basADODB::gCnn, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("炒飯")}});
    s.Timer2_Timer();
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
    EXPECT_TRUE(bell.read(1, 300).isEmpty());
}

TEST_P(OrderScreen, ALostStoreTurnsTheHeaderRedOnceAndPollingResumesByItself)
{
    fmKC03& s = connected();
    storefaults::restartStore(GetParam(), database.connectionText);
    for (int tick = 0; tick < 3; ++tick)
        s.Timer2_Timer();
    EXPECT_TRUE(s.storeLost());
    EXPECT_EQ(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_TRUE(s.elaHead->Caption().startsWith(QStringLiteral("資料庫連線中斷:")));
    EXPECT_TRUE(shownMessages.isEmpty()) << "no box on every tick";
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線中斷")), 1);
    EXPECT_TRUE(s.Timer2->isActive());

    platform::AdoConnection importer = openAnother();
    addOrder(importer, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"), {QStringLiteral("炒飯")}});
    platform::Clock::advance(2000);
    s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_NE(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("資料庫連線恢復")));
}

// Another program's lock on the store's record held (its checkpoint, or a
// restore under way) just as the file changed through SQLite: the poll
// meets it and gives up at once, with no fault said and the store kept, so
// the clock goes on; the next tick, the lock let go, takes the change up.
TEST_P(OrderScreen, APollThatMeetsAnotherProgramsLockOnTheStoreGoesOnTickingAndTakesItUpNextTick)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server keeps no record beside a file";
    fmKC03& s = connected();
    s.Timer2_Timer();
    platform::AdoConnection importer = openAnother();
    addOrder(importer, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                        {QStringLiteral("炒飯")}});
    {
        platform::SqliteCheckpointRecord held(platform::SqliteFileWatch::realPath(database.name));
        ASSERT_TRUE(held.lock(true, 10000));
        const testsupport::CommandResult checkpointed = testsupport::runCommand(
            QStringLiteral("sqlite3"),
            {QStringLiteral("-cmd"), QStringLiteral(".dbconfig no_ckpt_on_close on"), database.name,
             QStringLiteral("PRAGMA wal_checkpoint;")});
        ASSERT_TRUE(checkpointed.ok) << checkpointed.output.toStdString();
        QElapsedTimer tick;
        tick.start();
        s.Timer2_Timer();
        // The guard's own wait for the record is 10 s: the tick did not wait.
        EXPECT_LT(tick.elapsed(), 5000);
        EXPECT_FALSE(s.storeLost());
        EXPECT_NE(s.elaHead->BackColor(), QColor(Qt::red));
        EXPECT_TRUE(s.Timer2->isActive());
    }
    s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("ZAN.ERR")))) << readText(QStringLiteral("ZAN.ERR")).toStdString();
}

// The pause before the next try runs on the steady clock: the PC's clock
// set back or forward an hour while the store is away (by hand, or by the
// time service) neither holds the screen disconnected for that hour nor
// hurries a try.
TEST_P(OrderScreen, AClockSetAnHourBackOrOnWhileTheStoreIsLostChangesNothingAboutTheNextTry)
{
    fmKC03& s = connected();
    for (const int hourSet : {-3600, 3600}) {
        SCOPED_TRACE(hourSet);
        storefaults::restartStore(GetParam(), database.connectionText);
        for (int tick = 0; tick < 3 && !s.storeLost(); ++tick)
            s.Timer2_Timer();
        ASSERT_TRUE(s.storeLost());
        platform::Clock::setFixed(platform::Clock::now().addSecs(hourSet));
        platform::Clock::advance(500);
        s.Timer2_Timer();
        EXPECT_TRUE(s.storeLost()) << "tried within the first second's pause";
        platform::Clock::advance(600);
        s.Timer2_Timer();
        EXPECT_FALSE(s.storeLost()) << "not tried once the pause had passed";
        EXPECT_NE(s.elaHead->BackColor(), QColor(Qt::red));
    }
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線恢復")), 2);
}

// A day-end export left under its temporary name (by a stop, or by a store
// lost while the closing committed) is settled as soon as the screen has
// its store again, not only at the next start: here the closing committed,
// so the file takes its name.
TEST_P(OrderScreen, AStoreFoundAgainSettlesADayEndExportLeftUnderItsTemporaryName)
{
    fmKC03& s = connected();
    Item closed;
    closed.state = Item::State::Closed;
    for (const char* dish : {"牛肉麵", "炒飯"}) {
        closed.itemName = QString::fromUtf8(dish);
        addItem(basADODB::gCnn, closed);
    }
    const QString file = QStringLiteral("ZANLOG240305_A01.txt");
    const QByteArray exported = platform::Cp950::encode(ZAN::DayEndFile::Heading() +
                                                        QStringLiteral("\r\n內用1號,內用1號-1,1,牛肉麵\r\n"
                                                                       "內用1號,內用1號-1,1,炒飯\r\n"));
    writeBytes(file + QStringLiteral(".tmp"), exported);

    storefaults::restartStore(GetParam(), database.connectionText);
    for (int tick = 0; tick < 3 && !s.storeLost(); ++tick)
        s.Timer2_Timer();
    ASSERT_TRUE(s.storeLost());
    EXPECT_FALSE(QFile::exists(path(file))) << "nothing is settled without the store";
    platform::Clock::advance(2000);
    s.Timer2_Timer();
    ASSERT_FALSE(s.storeLost());
    EXPECT_EQ(readBytes(file), exported);
    EXPECT_FALSE(QFile::exists(path(file + QStringLiteral(".tmp"))));
}

// A misspelt store name: the screen makes no empty store of it, says in its
// header which file it did not find, and goes on trying.
TEST_P(OrderScreen, AStoreFileThatIsNotThereIsNamedAndNeverCreated)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store file is SQLite's";
    ini(QStringLiteral("DataSource"), QStringLiteral("STROE.db"));
    fmKC03& s = open();
    s.cmdStart_Click();
    const QString missing = QDir(folder.path()).absoluteFilePath(QStringLiteral("STROE.db"));
    EXPECT_TRUE(s.elaHead->Caption().contains(QStringLiteral("找不到資料庫檔案:") + missing))
        << s.elaHead->Caption().toStdString();
    EXPECT_EQ(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(s.Timer1->isActive()) << "it tries again";
    for (int second = 0; second < 5; ++second) {
        platform::Clock::advance(1000);
        s.Timer1_Timer();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
}

// The store's server starts after the kitchen's PC (or the share holding
// the store file is mounted late): the connect finds no store, says so in
// the red header without a box and without the password, and tries again by
// itself with a growing pause, also after "連線" was pressed, until the store
// answers; then it does all a connect does and polls.
TEST_P(OrderScreen, AStoreThatComesUpLateIsTriedAgainWithoutABoxUntilItAnswers)
{
    storefaults::LateStore late(GetParam(), folder.path());
    ini(isPostgreSQL() ? QStringLiteral("Catalog") : QStringLiteral("DataSource"), late.name());
    ini(QStringLiteral("Password"), QStringLiteral("secret"));
    fmKC03& s = open();
    for (int tick = 0; tick < 30; ++tick)
        s.Timer1_Timer();
    EXPECT_EQ(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_TRUE(s.elaHead->Caption().startsWith(QStringLiteral("連線錯誤:"))) << s.elaHead->Caption().toStdString();
    EXPECT_FALSE(s.elaHead->Caption().contains(QStringLiteral("secret")));
    // It reads whole on every kitchen monitor, no phrase (連線錯誤,
    // 資料庫檔案) or name broken across its lines.
    for (QSize monitor : testsupport::kitchenMonitors()) {
        SCOPED_TRACE(monitor.width());
        testsupport::showMaximizedOn(&s, monitor);
        EXPECT_TRUE(testsupport::captionsFit(&s));
        if (!isPostgreSQL() && (monitor == QSize(1024, 768) || monitor == QSize(1920, 1080)))
            testsupport::saveLayoutShot(&s, QStringLiteral("fmKC03-connect-error"));
    }
    EXPECT_TRUE(s.Timer1->isActive()) << "the tries go on by themselves";
    EXPECT_FALSE(s.Timer2->isActive());
    EXPECT_FALSE(s.cmdStart->isHidden());

    testsupport::press(s.cmdStart);  // a person's try: the red header answers it
    EXPECT_TRUE(s.Timer1->isActive());
    for (int second = 0; second < 40; ++second) {
        platform::Clock::advance(1000);
        s.Timer1_Timer();
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(shownWindows.isEmpty()) << shownWindows.join(u'|').toStdString();
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("連線錯誤:")), 1) << "once per outage:\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    EXPECT_FALSE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ConnectADO"))) << "not once per try";

    QString error;
    ASSERT_TRUE(late.comeUp(
        [](platform::AdoConnection& store) {
            addOrder(store, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                             {QStringLiteral("炒飯")}});
        },
        error))
        << error.toStdString();
    platform::Clock::advance(30000);
    s.Timer1_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_FALSE(s.Timer1->isActive());
    EXPECT_TRUE(s.cmdStart->isHidden());
    for (QPushButton* shown : {s.cmdDayEnd, s.cmdTblID, s.cmdQryItemDel, s.cmdQryPreOrder})
        EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
    EXPECT_NE(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
    EXPECT_EQ(ZAN::gOPDate, QStringLiteral("2024/03/05"));
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫連線恢復")), 1);
    EXPECT_TRUE(shownMessages.isEmpty());
}

// In its first 30 seconds the screen has no store yet: a touch does nothing
// but say so in the header (no box that would hold the automatic connect),
// and the connect follows on time.
TEST_P(OrderScreen, ATouchBeforeTheScreenConnectsOnlySaysSoAndTheConnectFollows)
{
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵")}});
    basADODB::gCnn = platform::AdoConnection();  // as the program starts: no store yet
    fmKC03& s = open();
    const struct {
        const char* touch;
        std::function<void()> act;
    } touches[] = {
        {"首頁", [&s] { testsupport::press(s.cmdListOrder); }},
        {"下頁", [&s] { testsupport::press(s.cmdListDown); }},
        {"a grid", [&s] { s.fgOrder_Click(0); }},
        {"a grid twice", [&s] { s.fgOrder_DblClick(0); }},
        {"a table button", [&s] { testsupport::press(s.cmdOrderPID[0]); }},
        {"a time button", [&s] { testsupport::press(s.cmdOrderTime[0]); }},
        {"the header twice", [&s] { emit s.elaHead->DblClick(); }},
    };
    int ticks = 0;
    for (const auto& touch : touches) {
        SCOPED_TRACE(touch.touch);
        s.Timer1_Timer();
        ++ticks;
        touch.act();
        EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
        EXPECT_TRUE(shownWindows.isEmpty()) << shownWindows.join(u'|').toStdString();
        EXPECT_EQ(s.elaHead->Caption(), QStringLiteral("資料庫尚未連線"));
        EXPECT_FALSE(s.Timer2->isActive()) << "nothing polls a store not connected";
    }
    for (; ticks < 30; ++ticks)
        s.Timer1_Timer();
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_EQ(tableCaption(0), QStringLiteral("內用1號"));
}

// A store of its own with one order, 外帶7號 (炒麵), put over the store by
// the tests of a replaced file.
bool makeTakeAwayBackup(const QString& backup, QString& error)
{
    return storefaults::makeBackup(
        QString(), backup, false,
        [](platform::AdoConnection& store) {
            addOrder(store, {QStringLiteral("外帶7號-1"), QStringLiteral("外帶7號"), QStringLiteral("12:40:00"),
                             {QStringLiteral("炒麵")}});
        },
        error);
}

// A backup renamed over the SQLite store file while the screen polls (the
// old write-ahead log beside it): once the copy rests, the poll notices that
// the file at the store's path is another one and says so once, naming the
// restore command;
// the tries that follow never open that file, whose log is not its own; once
// restore-store.sh has put the backup in, the next try opens it and its
// orders show.
TEST_P(OrderScreen, AStoreFileReplacedUnderThePollIsOpenedOnlyAfterTheRestore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    fmKC03& s = connected();
    s.Timer2_Timer();
    const QString backup = path(QStringLiteral("backup.db"));
    QString error;
    ASSERT_TRUE(makeTakeAwayBackup(backup, error)) << error.toStdString();
    ASSERT_TRUE(storefaults::putOver(backup, database.name, storefaults::PutOver::RenamedOver, error))
        << error.toStdString();
    storefaults::tickOnceItRests(database.name, [&] { s.Timer2_Timer(); });
    EXPECT_TRUE(s.storeLost());
    EXPECT_EQ(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_EQ(s.elaHead->Caption(), QStringLiteral("資料庫連線中斷:") + storefaults::replacedText(database.name));
    ASSERT_TRUE(storefaults::lostUntilRestored([&] { s.Timer2_Timer(); }, [&] { return s.storeLost(); },
                                               database.name, backup));
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶7號"));
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:") + storefaults::replacedText(database.name)), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("資料庫連線恢復")), 1);
    EXPECT_TRUE(shownMessages.isEmpty());
}

// A backup renamed over the store with nothing in the log to mix into it
// (the last checkpoint emptied it): the poll finds another file under it
// once the copy rests, takes every order of the old file off the panels and
// shows the lost store in its red header; a touch meanwhile only shows it
// again, never a box. No
// program holds the store then, so the next try takes the backup up as it
// stands, its running numbers above the ones given before.
TEST_P(OrderScreen, ABackupRenamedOverWithNothingToMixIsTakenUpAndNothingOfTheOldFileStays)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a store on a server is no file of the PC";
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("牛肉麵"), QStringLiteral("紅茶"), QStringLiteral("滷蛋")}});
    const qlonglong lastRow = basADODB::gCnn.execute(QStringLiteral("SELECT MAX(RNo) FROM ORDERI")).value(0).toLongLong();
    fmKC03& s = connected();
    s.Timer2_Timer();
    ASSERT_EQ(tableCaption(0), QStringLiteral("內用1號"));
    const QString backup = path(QStringLiteral("backup.db"));
    QString error;
    ASSERT_TRUE(makeTakeAwayBackup(backup, error)) << error.toStdString();
    ASSERT_TRUE(QFile::copy(backup, backup + QStringLiteral(".copy")));
    ASSERT_TRUE(QFile::rename(backup + QStringLiteral(".copy"), database.name) ||
                (QFile::remove(database.name) && QFile::rename(backup + QStringLiteral(".copy"), database.name)));
    ASSERT_EQ(QFileInfo(database.name + QStringLiteral("-wal")).size(), 0);

    storefaults::tickOnceItRests(database.name, [&] { s.Timer2_Timer(); });
    EXPECT_TRUE(s.storeLost());
    EXPECT_EQ(s.elaHead->BackColor(), QColor(Qt::red));
    EXPECT_EQ(tableCaption(0), QStringLiteral("^ _ ^")) << "an order of the old file stayed on the screen";
    s.cmdListOrder->click();
    s.cmdListDown->click();
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(s.elaHead->Caption().startsWith(QStringLiteral("資料庫連線中斷:"))) << s.elaHead->Caption().toStdString();

    platform::Clock::advance(31000);
    s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶7號"));
    EXPECT_GE(basADODB::gCnn.execute(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ORDERI'"))
                  .value(0)
                  .toLongLong(),
              lastRow)
        << "a running number would be given again";
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料庫檔案在沒有程式開啟時有變動")), 1);
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
}

// One row with a value the screen cannot read hides nothing else and is
// no lost store.
TEST_P(OrderScreen, ARowWithAValueItCannotReadLeavesTheOtherOrdersShown)
{
    fmKC03& s = connected();
    for (const storefaults::BadValue& bad : storefaults::badValues()) {
        if (bad.sqliteOnly && isPostgreSQL())
            continue;
        SCOPED_TRACE(bad.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                                  {QStringLiteral("牛肉麵")}});
        Item spoilt;
        spoilt.orderKey = QStringLiteral("內用2號-1");
        spoilt.tableName = QStringLiteral("內用2號");
        spoilt.orderTime = QStringLiteral("12:10:00");
        storefaults::spoil(basADODB::gCnn, addItem(basADODB::gCnn, spoilt), bad);
        addOrder(basADODB::gCnn, {QStringLiteral("外帶3號-1"), QStringLiteral("外帶3號"), QStringLiteral("12:20:00"),
                                  {QStringLiteral("炒飯")}});
        s.RefreshTick = ZAN::bmMain::RefershTime;
        s.Timer2_Timer();
        EXPECT_FALSE(s.storeLost());
        EXPECT_NE(s.elaHead->BackColor(), QColor(Qt::red));
        QStringList captions;
        for (int panel = 0; panel < 8; ++panel)
            captions << tableCaption(panel);
        EXPECT_TRUE(captions.contains(QStringLiteral("內用1號"))) << captions.join(u'|').toStdString();
        EXPECT_TRUE(captions.contains(QStringLiteral("外帶3號"))) << captions.join(u'|').toStdString();
        EXPECT_TRUE(s.Timer2->isActive());
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("資料庫連線中斷")));
}

// A fault on the poll's path that is no lost store (here the order table
// is missing while the store answers) is shown in the header and logged
// once per kind, never in a box; the poll goes on and fills once the fault
// is gone. A person's own touch still gets its box, and the poll ticks on
// under it.
TEST_P(OrderScreen, AFaultOnThePollsPathIsShownAndLoggedOnceWithoutABox)
{
    addOrder(basADODB::gCnn, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("炒飯")}});
    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE ORDERI RENAME TO ORDERI_AWAY"));
    fmKC03& s = open();
    for (int tick = 0; tick < 30; ++tick)
        s.Timer1_Timer();  // the connect fills the panels
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    EXPECT_TRUE(s.Timer2->isActive());
    for (int tick = 0; tick < 25; ++tick)
        s.Timer2_Timer();
    EXPECT_FALSE(s.storeLost());
    EXPECT_TRUE(s.elaHead->Caption().startsWith(QStringLiteral("執行錯誤:"))) << s.elaHead->Caption().toStdString();
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'|').toStdString();
    const QString errors = readText(QStringLiteral("ZAN.ERR"));
    EXPECT_EQ(errors.count(QStringLiteral("(fmKC03_ScanOrderI)")), 1) << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("(fmKC03_Timer2_Timer)")), 1) << errors.toStdString();
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("資料庫連線中斷")));

    double before = -1, inside = -1;
    platform::setMessageHandler([&](const platform::MessageRequest& request) {
        shownMessages << request.prompt;
        before = s.RefreshTick;
        s.Timer2_Timer();
        inside = s.RefreshTick;
        return int(platform::vbOK);
    });
    testsupport::press(s.cmdListOrder);
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages.first().contains(QStringLiteral("fmKC03_ScanOrderI")));
    EXPECT_EQ(inside, before + 1) << "the poll is not held by a person's box";

    basADODB::gCnn.execute(QStringLiteral("ALTER TABLE ORDERI_AWAY RENAME TO ORDERI"));
    s.Timer2_Timer();
    EXPECT_EQ(tableCaption(0), QStringLiteral("外帶2號"));
    EXPECT_FALSE(s.elaHead->Caption().startsWith(QStringLiteral("執行錯誤:")));
}

// The day-end file travels to head office off the window's thread: over a
// slow link the screen keeps its clock and its poll (an order that comes
// meanwhile is shown), and the upload's box follows once the file is there.
TEST_P(OrderScreen, TheScreenPollsOnWhileTheDayEndFileTravelsAndItsBoxFollows)
{
    testsupport::FtpServer server(testsupport::FtpServer::BothModes, {.uploadBytesPerSecond = 32});
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
    basFTP::gConnection.controlPort = server.port();
    writeBytes(QStringLiteral("Tolvix.ini"), "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n");
    ini(QStringLiteral("StoreNo"), QStringLiteral("A01"));
    ZAN::bmMain::DayEndPWD = QStringLiteral("8899");
    addOrder(basADODB::gCnn, {QStringLiteral("內用1號-1"), QStringLiteral("內用1號"), QStringLiteral("12:00:00"),
                              {QStringLiteral("牛肉麵"), QStringLiteral("燙青菜")}});
    fmKC03& s = connected();
    const QString file = path(QStringLiteral("ZANLOG240305_A01.txt"));

    QStringList asked;
    windowActions.push_back([](QWidget* window) {
        testsupport::typeText(window, QStringLiteral("8899"));
        testsupport::press(window, QStringLiteral("cmdEnter"));
    });
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    testsupport::press(s.cmdDayEnd);
    ASSERT_EQ(asked.size(), 1) << "the box of the upload comes when the file is there";
    addOrder(basADODB::gCnn, {QStringLiteral("外帶2號-1"), QStringLiteral("外帶2號"), QStringLiteral("12:30:00"),
                              {QStringLiteral("炒飯")}});
    int pollsWhileTravelling = 0;
    bool shownWhileTravelling = false;
    QObject::connect(s.Timer2, &QTimer::timeout, &s, [&] {
        if (!QFile::exists(file))
            return;
        ++pollsWhileTravelling;
        shownWhileTravelling = shownWhileTravelling || tableCaption(0) == QStringLiteral("外帶2號");
    });
    ASSERT_TRUE(testsupport::runEventsUntil([&] { return asked.size() == 2; }, 60000)) << server.log().toStdString();

    EXPECT_GE(pollsWhileTravelling, 2);
    EXPECT_TRUE(shownWhileTravelling) << "the order that came during the upload was shown meanwhile";
    EXPECT_EQ(asked.last(), QStringLiteral("FTP傳送檔案OK，檔名:ZANLOG240305_A01.txt"));
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("upload/ZANLOG240305_A01.txt"))));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(s.Timer2->isActive());
}

TEST_P(OrderScreen, ThirtySecondsAfterLoadingItConnectsByItself)
{
    fmKC03& s = open();
    for (int tick = 0; tick < 29; ++tick)
        s.Timer1_Timer();
    EXPECT_FALSE(s.Timer2->isActive());
    s.Timer1_Timer();
    EXPECT_TRUE(s.Timer2->isActive());
    EXPECT_FALSE(s.Timer1->isActive());
}

TEST_P(OrderScreen, TheImportServiceStartsFromTheInstallFolderAndTheLinkStateShows)
{
    ini(QStringLiteral("ZAN_PF"), QStringLiteral("Y"));
    open();
    EXPECT_EQ(shownMessages.size(), 1) << "one error box: no ZAN_PF in the folder";
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("啟動ZAN_PF 失敗!")));

    writeBytes(QStringLiteral("ZAN_PF"), "#!/bin/sh\ntouch started\n");
    QFile::setPermissions(path(QStringLiteral("ZAN_PF")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("POS3"), QStringLiteral("/pos/3"));
    fmKC03& s = open();
    s.cmdStart_Click();
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("啟動ZAN_PF OK: ")));
    EXPECT_TRUE(testsupport::waitFor([&] { return QFile::exists(path(QStringLiteral("started"))); }, 30000));
    EXPECT_FALSE(s.cmdPOSMsg->isHidden());
    EXPECT_EQ(fmKC03::tagOf(s.cmdPOSMsg), QStringLiteral("POS3連線錯誤:/pos/3\r\n"));

    // A copy already runs (this process holds its lock): the log names it,
    // not a second copy that would end at once.
    QFile::remove(path(QStringLiteral("ZAN.LOG")));
    QFile::remove(path(QStringLiteral("started")));
    platform::SingleInstance running(QStringLiteral("ZAN_PF"));
    ASSERT_TRUE(running.acquire());
    open();
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("ZAN_PF已在執行中: ") + QString::number(QCoreApplication::applicationPid())))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("啟動ZAN_PF"))) << log.toStdString();
}

TEST_P(OrderScreen, TheExitButtonAndClosingTheWindowEndTheProgram)
{
    fmKC03& s = open();
    s.cmdExit_Click();
    EXPECT_EQ(programEnds, 1);
    s.close();
    EXPECT_EQ(programEnds, 2);
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("***Program End***")), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderScreen,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
