// A held message on a panel the screen writes every second: a tick that
// comes while the message flashes (the flash lets the screen's timers run)
// finds it held already and does not write over it.
#include <ElasticPanel.h>
#include <HeldMessage.h>

#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(HeldMessageTest, ATickDuringTheFlashFindsTheMessageHeld)
{
    QWidget window;
    auto* panel = new platform::ElasticPanel(&window);
    auto* held = new kitchen_display::HeldMessage(panel);
    window.show();
    // The clock's tick, due while the message is put on the panel.
    QTimer::singleShot(0, panel, [held] { held->setCaption(QStringLiteral("14:05:10")); });
    held->show(QStringLiteral("無此菜號:999"), true);
    EXPECT_EQ(panel->Caption(), QStringLiteral("無此菜號:999"));
    EXPECT_TRUE(held->holding());
}

}  // namespace
