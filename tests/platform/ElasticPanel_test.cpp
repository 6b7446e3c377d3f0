/*
 * Drives a captioned, floodable panel and a tab widget built from a caption list, both through
 * their own methods and through the generic property, text and colour helpers, which must agree
 * with each other. Painting is judged from grabbed pixels and from counted paint events, clicks
 * from the signals that synthetic mouse events bring out. Widgets are made on the stack and own
 * the children placed in them, so each test cleans up after itself.
 */
#include <AppError.h>
#include <ElasticPanel.h>
#include <IndexTab.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <WidgetText.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <TestSupport.h>

using platform::ElasticPanel;

namespace {

// sendEvent delivers at once, so the target's handlers have run when this returns. A release names
// the left button as its cause but reports no button as still held, as Qt does for a real one.
void mouse(QWidget* target, QEvent::Type type)
{
    const QPointF at(5, 5);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(ElasticPanelTest, CaptionAndFloodAreReachedByPropertyAsTheStatusRoutineDoes)
{
    ElasticPanel elaMsg;
    elaMsg.setObjectName(QStringLiteral("elaMsg"));
    elaMsg.resize(300, 40);
    // setProperty returns true only for a property the class declares; a misspelt name would
    // become a dynamic property and return false, so the result is checked as well as the value.
    EXPECT_TRUE(elaMsg.setProperty("caption", QStringLiteral("連線成功")));
    EXPECT_TRUE(elaMsg.setProperty("floodPercent", 60));
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("連線成功"));
    EXPECT_EQ(elaMsg.FloodPercent(), 60);
    EXPECT_EQ(platform::WidgetText::caption(&elaMsg), QStringLiteral("連線成功"));
    platform::WidgetText::setCaption(&elaMsg, QStringLiteral("本作業50秒後自動啟動"));
    EXPECT_EQ(elaMsg.Caption(), QStringLiteral("本作業50秒後自動啟動"));
    EXPECT_THROW(elaMsg.setFloodPercent(101), platform::AppError);
    EXPECT_THROW(elaMsg.setFloodPercent(-1), platform::AppError);

    elaMsg.show();
    testsupport::saveScreenshot(&elaMsg, QStringLiteral("ElasticPanel_flood60"));
    const QImage image = elaMsg.grab().toImage();
    // At 60 percent the flood covers 180 of the 300 pixels, so x 5 lies well inside it and x 295
    // well outside.
    EXPECT_EQ(image.pixelColor(5, 35), elaMsg.FloodColor()) << "the left of the panel is flooded";
    EXPECT_EQ(image.pixelColor(295, 35), elaMsg.BackColor()) << "the right is not";
}

// The clock's panel changes its caption every second: the panel beneath it
// is not painted again each time, and the caption shows on the panel's own
// colour.
TEST(ElasticPanelTest, ACaptionChangeRepaintsThePanelAloneNotThePanelBeneath)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for another; returning false lets the
            // event go on to the widget.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    ElasticPanel elaMenuType;
    elaMenuType.resize(400, 60);
    auto* elaMode = new ElasticPanel(&elaMenuType);
    elaMode->setGeometry(10, 10, 120, 40);
    elaMenuType.show();
    // The first paints after show() must be over before the filters go in, or they would be
    // counted as caused by the caption.
    QApplication::processEvents();
    PaintCount beneath, clock;
    elaMenuType.installEventFilter(&beneath);
    elaMode->installEventFilter(&clock);

    elaMode->setCaption(QStringLiteral("12:00:01"));
    QApplication::processEvents();

    EXPECT_EQ(beneath.paints, 0);
    EXPECT_EQ(clock.paints, 1);
    const QImage image = elaMenuType.grab().toImage();
    // The child starts at 10,10, so this point of the parent's picture is the child's 2,2.
    EXPECT_EQ(image.pixelColor(12, 12), elaMode->BackColor()) << "inside the clock's frame";
}

TEST(ElasticPanelTest, ColoursTagAndClicksBehaveAsTheFormsUseThem)
{
    ElasticPanel elaHead;
    elaHead.resize(200, 40);
    auto* cmdPOSMsg = new QPushButton(QStringLiteral("POS連線錯誤"), &elaHead);  // a panel holds controls
    EXPECT_EQ(cmdPOSMsg->parentWidget(), &elaHead);

    // The lowest byte of such a colour value is red, so 0x000000FF is pure red, not blue.
    const QColor red = platform::VbColor::toColor(0x000000FF);
    platform::WidgetColor::setBackColor(&elaHead, red);
    EXPECT_EQ(elaHead.BackColor(), red);
    EXPECT_EQ(platform::WidgetColor::backColor(&elaHead), red);
    elaHead.setTag(QStringLiteral("牛肉麵"));
    EXPECT_EQ(elaHead.Tag(), QStringLiteral("牛肉麵"));

    QStringList events;
    QObject::connect(&elaHead, &ElasticPanel::Click, [&] { events << QStringLiteral("Click"); });
    QObject::connect(&elaHead, &ElasticPanel::DblClick, [&] { events << QStringLiteral("DblClick"); });
    mouse(&elaHead, QEvent::MouseButtonPress);
    mouse(&elaHead, QEvent::MouseButtonRelease);
    // Qt sends the second press of a double click as this event, and a release still follows; that
    // release must not bring out a second Click.
    mouse(&elaHead, QEvent::MouseButtonDblClick);
    mouse(&elaHead, QEvent::MouseButtonRelease);
    EXPECT_EQ(events, (QStringList{QStringLiteral("Click"), QStringLiteral("DblClick")}));
}

TEST(IndexTabTest, TheCaptionListMakesThePages)
{
    platform::IndexTab tabPage;
    tabPage.setObjectName(QStringLiteral("tabPage"));
    tabPage.setCaption(QStringLiteral("參數設定|POS轉檔設定|作業選項"));
    ASSERT_EQ(tabPage.NumTabs(), 3);
    EXPECT_EQ(tabPage.tabText(1), QStringLiteral("POS轉檔設定"));
    EXPECT_EQ(platform::WidgetText::caption(&tabPage), QStringLiteral("參數設定|POS轉檔設定|作業選項"));

    auto* txtKPFileDir1 = new QLineEdit(tabPage.page(1));
    tabPage.setCurrTab(0);
    tabPage.setTabVisible(2, false);  // the settings window switches its third page off
    EXPECT_EQ(tabPage.CurrTab(), 0);
    EXPECT_EQ(txtKPFileDir1->parentWidget(), tabPage.page(1));

    tabPage.setCaption(QStringLiteral("甲|乙"));
    EXPECT_EQ(tabPage.NumTabs(), 2);
    EXPECT_EQ(tabPage.Caption(), QStringLiteral("甲|乙"));
    // Two captions leave pages 0 and 1, so the index that was valid with three now throws.
    EXPECT_THROW(tabPage.page(2), platform::AppError);
    tabPage.show();
    testsupport::saveScreenshot(&tabPage, QStringLiteral("IndexTab"));
}

}  // namespace
