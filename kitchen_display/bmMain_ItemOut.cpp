// bmMain's start as the dish-out screen: nothing in the kitchen display
// opens that screen, so the pass starts ZAN with "--item-out <item name>".
// The store is connected as the order screen connects (ZAN.INI, section
// PARAM), the business date read for the tickets, and the program ends when
// the screen closes, with its end line in the log.
#include "bmMain.h"
#include "fmItemOut.h"
#include "fmKC03.h"

#include <Clock.h>
#include <Paths.h>
#include <ScreenPlatform.h>
#include <ServiceStart.h>
#include <SingleInstance.h>
#include <StoreHealth.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include "kitchen_display/SureBoxWithOption.h"

#include <QApplication>
#include <QDir>

namespace ZAN::bmMain {

namespace {

bool connectStore()
{
    const QString text = basADODB::StoreConnectionTextOfIni();
    const QString missing = StoreHealth::missingStoreFile(text);
    if (!missing.isEmpty() || !basADODB::ConnectADO(text, basADODB::gCnn, 10)) {
        // Says why as the order screen's red header does: the driver's
        // reason, not only the text it was given.
        const QString message =
            missing.isEmpty() ? StoreHealth::connectErrorText(text, StoreHealth::lastReason(basADODB::gCnn)) : missing;
        if (platform::ScreenPlatform::choseOffscreen()) {
            ReportEndWithoutDisplay(message);
        } else {
            basBase::WriteLog(message);
            ZAN::frmSure::instance().SHOWMSG(message, QString(), QStringLiteral("Y"));
        }
        return false;
    }
    basADODB::gGCNT = text;
    basADODB::SetDBType();
    QString businessDate;
    basADODB::getParamValue(QStringLiteral("OPDATE"), businessDate);
    const QDate day = vb::IsDate(businessDate) ? vb::CDate(businessDate).date() : platform::Clock::today();
    ZAN::gOPDate = vb::Format(day, QStringLiteral("YYYY/MM/DD"));
    return true;
}

}  // namespace

QString ItemOutArgument(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--item-out"));
    return at < 0 ? QString() : arguments.value(at + 1).trimmed();
}

int MainItemOut(const QString& itemName)
{
    platform::SingleInstance instance;
    if (!instance.acquire()) {
        ServiceStart::reportNoLock(instance.failure());
        return 1;
    }
    int exitCode = 1;
    try {
        const QString folder = platform::Paths::programFolder();
        QDir::setCurrent(folder);
        basBase::InitGlobal(platform::Paths::programName() + QStringLiteral(".INI"), folder);
        LogOffscreenStart();
        if (connectStore()) {
            fmItemOut::FormShow(itemName);
            exitCode = 0;
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
    }
    basADODB::gCnn = platform::AdoConnection();
    basBase::WriteLog(QStringLiteral("***Program End***"));
    return exitCode;
}

bool CloseItemOutScreen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* screen = dynamic_cast<fmItemOut*>(window);
        if (screen && screen->isVisible()) {
            screen->cmdExit_Click();
            return true;
        }
    }
    return false;
}

}  // namespace ZAN::bmMain
