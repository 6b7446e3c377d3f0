// bmMain.Main: the start of ZAN_PF.
#include "bmMain.h"
#include "fmMain.h"

#include <Paths.h>
#include <ScreenPlatform.h>
#include <ServiceStart.h>
#include <basADODB.h>
#include <basBase.h>

namespace bmMain {

bool Main()
{
    try {
        QString why;
        const ServiceStart::Lock lock = ServiceStart::takeLock(why);
        if (lock == ServiceStart::Lock::Unwritable)
            ServiceStart::reportNoLock(why);  // no window yet to say it in
        if (lock != ServiceStart::Lock::Taken)
            return false;
        InitZANINI(QStringLiteral("ZAN.INI"), platform::Paths::programFolder());
        // Without a display nobody reads the window, and a service that
        // cannot work would wait there for ever: the start ends with its
        // reason, before it makes anything in the folder. With one, the
        // window says why and the folder stays as it is.
        const QString missing = import_service::ImportService::missingSettings();
        if (!missing.isEmpty() && platform::ScreenPlatform::offscreen()) {
            ServiceStart::reportEnd(missing);
            return false;
        }
        // The scan files every imported print file away into LOG.
        if (missing.isEmpty()) {
            bool logFolderMade = false;
            ServiceStart::enterProgramFolder(logFolderMade);
        }
        ServiceStart::showWindow(new fmMain);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
        return ServiceStart::windowShown();
    }
}

void Finish()
{
    ServiceStart::closeWindow();
    basADODB::gCnn = platform::AdoConnection();
    ServiceStart::releaseLock();
}

}  // namespace bmMain
