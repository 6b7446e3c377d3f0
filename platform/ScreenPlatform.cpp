#include "ScreenPlatform.h"

#include <QtGlobal>

namespace platform::ScreenPlatform {

namespace {
bool chosen = false;
}

bool chooseOffscreenWithoutDisplay()
{
    for (const char* named : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(named))
            return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    chosen = true;
    return true;
}

bool choseOffscreen()
{
    return chosen;
}

QString offscreenNote()
{
    return QStringLiteral("沒有顯示器(未設定DISPLAY), 畫面在offscreen執行, 看不到視窗; 請在有顯示器的桌面啟動");
}

}  // namespace platform::ScreenPlatform
