// bmMain.Main: the start of ZAN, the kitchen display. One copy per program
// folder; the library is set up on <program>.INI there (the settings window
// creates it on the first start), the five program-wide settings are read,
// and the order screen fmKC03 is shown, which drives the program from then on.
#include "bmMain.h"
#include "DayEndUpload.h"
#include "fmKC01.h"
#include "fmKC03.h"
#include "fmSetting.h"

#include <Cp950.h>
#include <DesignScale.h>
#include <IniFile.h>
#include <Paths.h>
#include <ScreenPlatform.h>
#include <ServiceStart.h>
#include <SingleInstance.h>
#include <TermSignals.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ZAN::bmMain {

namespace {

// Held for the life of the program: a second copy finds it taken.
std::unique_ptr<platform::SingleInstance> gInstance;
// The order screen once it is shown; until then the program is starting.
QPointer<fmKC03> gScreen;
// The kitchen control screen, when the start argument asked for it.
QPointer<fmKC01> gControlScreen;

QString readParam(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), key);
}

QString passwordOrDefault(const QString& text)
{
    const QString trimmed = vb::Trim(text);
    return trimmed.isEmpty() ? QStringLiteral("7305") : trimmed;
}

}  // namespace

double NumberSetting(const QString& key, double byDefault)
{
    const QString text = readParam(key);
    try {
        return vb::Val(text);
    } catch (...) {
        basBase::WriteLog(QStringLiteral("ZAN.INI的設定值超出範圍,改用預設值:%1=%2,預設值%3")
                              .arg(key, text, vb::CStr(byDefault)));
        return byDefault;
    }
}

void ReadStartSettings()
{
    // 0, empty or no number: the screen refreshes every 10 seconds; any
    // other value stands, a negative one too (a refresh at every tick).
    RefershTime = NumberSetting(QStringLiteral("RefershTime"), 10);
    if (RefershTime == 0)
        RefershTime = 10;
    AlertTime = NumberSetting(QStringLiteral("AlertTime"), 0);
    StartPosLeft = readParam(QStringLiteral("StartPosLeft")).toUpper();
    AdminPWD = passwordOrDefault(readParam(QStringLiteral("AdminPWD")));
    DayEndPWD = passwordOrDefault(readParam(QStringLiteral("DayEndPWD")));
}

bool Main()
{
    auto instance = std::make_unique<platform::SingleInstance>();
    if (!instance->acquire()) {
        // Another copy runs (or the lock file cannot be opened): the start
        // ends, and says why in the log and on stderr.
        ServiceStart::reportNoLock(instance->failure());
        return false;
    }
    gInstance = std::move(instance);
    try {
        const QString folder = platform::Paths::programFolder();
        // Files named without a folder (alert.wav) are found there.
        QDir::setCurrent(folder);
        basBase::InitGlobal(platform::Paths::programName() + QStringLiteral(".INI"), folder);
        LogOffscreenStart();
        if (!basBase::FileExist(basBase::gIniFile)) {
            // The settings window would wait for a person nobody can see,
            // holding the program's lock.
            if (platform::ScreenPlatform::choseOffscreen()) {
                ReportEndWithoutDisplay(QStringLiteral("找不到系統設定檔:") + basBase::gIniFile +
                                        QStringLiteral(", 沒有顯示器無法開啟設定畫面, 程式結束"));
                return false;
            }
            bool appStart = true;
            fmSetting::instance().ShowForm(appStart);
        }
        if (platform::IniFile::inUtf8(basBase::gIniFile))
            basBase::WriteLog(platform::Cp950::notCp950Text(basBase::gIniFile));
        ReadStartSettings();
        if (QCoreApplication::arguments().contains(fmKC01::kitchenControlArgument, Qt::CaseInsensitive)) {
            fmKC01& control = fmKC01::instance();
            control.showOrderScreen = &ShowOrderScreen;
            platform::DesignScale::setMaximized(&control);
            control.show();
            gControlScreen = &control;
            return true;
        }
        ShowOrderScreen();
        // Day-end files an earlier upload could not send go now, once the
        // screen is up (the day-end's box promised it), while it runs.
        QTimer::singleShot(0, [] { DayEndUpload::SendWaitingFiles(); });
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
        return (gScreen && gScreen->isVisible()) || (gControlScreen && gControlScreen->isVisible());
    }
}

void LogOffscreenStart()
{
    if (platform::ScreenPlatform::choseOffscreen())
        basBase::WriteLog(platform::ScreenPlatform::offscreenNote());
}

namespace {

void writeOnTerminal(const QString& line)
{
    QString text = line;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "ZAN: %s\n", qUtf8Printable(text));
}

}  // namespace

void ReportEndWithoutDisplay(const QString& why)
{
    basBase::WriteLog(why);
    writeOnTerminal(why);
}

void EchoWithoutDisplay(const QString& line)
{
    if (platform::ScreenPlatform::choseOffscreen())
        writeOnTerminal(line);
}

void ShowOrderScreen()
{
    fmKC03& screen = fmKC03::instance();
    screen.actions.showSettingsWindow = [](bool appStart, double left) {
        fmSetting::instance().ShowForm(appStart, left);
    };
    // Placed first, so that a second monitor named by StartPosLeft is the
    // one it fills.
    screen.setLeftTwips(vb::Val(StartPosLeft));
    platform::DesignScale::setMaximized(&screen);
    screen.show();
    gScreen = &screen;
}

void EndOnSignal(int signal)
{
    basBase::WriteLog(QStringLiteral("收到系統結束訊號:") + platform::TermSignalWatcher::signalName(signal));
    if (!gScreen && gControlScreen) {
        gControlScreen->cmdExit_Click();
        return;
    }
    if (!gScreen && CloseItemOutScreen())
        return;
    if (!gScreen) {
        basBase::WriteLog(QStringLiteral("***Program End***"));
        gInstance.reset();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // As the order screen's exit: the end line, then the program ends.
    gScreen->cmdExit_Click();
}

void Finish()
{
    delete gScreen.data();
    delete gControlScreen.data();
    basADODB::gCnn = platform::AdoConnection();
    // A new start may run while a file is still on its way to head office:
    // the two never send at once (each transfer holds the folder's upload
    // lock), and the new start finds a file this one sent gone.
    gInstance.reset();
    DayEndUpload::WaitForTransfers();
}

}  // namespace ZAN::bmMain
