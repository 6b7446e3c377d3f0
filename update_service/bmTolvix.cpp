#include "bmTolvix.h"
#include "fmTolvix.h"

#include <AppError.h>
#include <Paths.h>
#include <Prompts.h>
#include <ServiceStart.h>
#include <basBase.h>

#include <cstdio>

namespace bmTolvix {

Start Main()
{
    // Nobody sits at the window: the start's error box is a notice that holds nothing.
    platform::UnattendedScope unattended;
    try {
        QString why;
        switch (ServiceStart::takeLock(why)) {
        case ServiceStart::Lock::AnotherCopyRuns:
            return Start::AnotherCopyRuns;
        case ServiceStart::Lock::Unwritable:
            throw platform::AppError(75, why);
        case ServiceStart::Lock::Taken:
            break;
        }
        bool logFolderMade = false;
        const QString folder = ServiceStart::enterProgramFolder(logFolderMade);
        if (!logFolderMade)
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + folder + QStringLiteral("/LOG"));
        // Tolvix's build of the library: 128-character ini values, logs
        // deleted past 100 KB without a backup copy.
        basBase::gBuild = basBase::ProgramBuild::tolvix();
        basBase::InitGlobal(platform::Paths::programName() + QStringLiteral(".INI"), folder);
        ServiceStart::showWindow(new fmTolvix);
        return Start::Running;
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
        const QString entry = basBase::ErrorEntryText(QStringLiteral("sub_Main"), platform::currentError().number,
                                                      platform::currentError().description);
        std::fputs(entry.toLocal8Bit().constData(), stderr);
        return ServiceStart::windowShown() ? Start::Running : Start::Failed;
    }
}

void Finish()
{
    ServiceStart::closeWindow();
    ServiceStart::releaseLock();
}

}  // namespace bmTolvix
