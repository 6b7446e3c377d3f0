// bmMain.Main: the start of ZAN_PF.
#include "bmMain.h"
#include "fmMain.h"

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
        // The scan files every imported print file away into LOG.
        bool logFolderMade = false;
        const QString folder = ServiceStart::enterProgramFolder(logFolderMade);
        InitZANINI(QStringLiteral("ZAN.INI"), folder);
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
