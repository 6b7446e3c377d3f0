#include "bmTolvix.h"
#include "fmTolvix.h"

#include <Paths.h>
#include <AppError.h>
#include <SingleInstance.h>
#include <basBase.h>

#include <Prompts.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace bmTolvix {

fmTolvix* gMainForm = nullptr;

namespace {
std::unique_ptr<platform::SingleInstance> gInstance;
}  // namespace

Start Main()
{
    // Nobody sits at the window: the start's error box is a notice that holds nothing.
    platform::UnattendedScope unattended;
    try {
        auto instance = std::make_unique<platform::SingleInstance>();
        if (!instance->acquire()) {
            const QString why = instance->failure();
            if (why.isEmpty())
                return Start::AnotherCopyRuns;
            throw platform::AppError(75, why);
        }
        gInstance = std::move(instance);
        const QString folder = platform::Paths::programFolder();
        QDir::setCurrent(folder);
        if (platform::Paths::findNoCase(folder, QStringLiteral("LOG")).isEmpty() &&
            !QDir(folder).mkpath(QStringLiteral("LOG")))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + folder + QStringLiteral("/LOG"));
        // Tolvix's build of the library: 128-character ini values, logs
        // deleted past 100 KB without a backup copy.
        basBase::gBuild = basBase::ProgramBuild::tolvix();
        basBase::InitGlobal(platform::Paths::programName() + QStringLiteral(".INI"), folder);
        gMainForm = new fmTolvix;
        gMainForm->show();
        gMainForm->Form_Resize();
        return Start::Running;
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
        const QString entry = basBase::ErrorEntryText(QStringLiteral("sub_Main"), platform::currentError().number,
                                                      platform::currentError().description);
        std::fputs(entry.toLocal8Bit().constData(), stderr);
        return gMainForm != nullptr ? Start::Running : Start::Failed;
    }
}

void EndOnSignal(int signal)
{
    if (!gMainForm) {
        QTimer::singleShot(0, QCoreApplication::instance(), [signal] { EndOnSignal(signal); });
        return;
    }
    gMainForm->EndOnSignal(signal);
}

void Finish()
{
    delete gMainForm;
    gMainForm = nullptr;
    gInstance.reset();
}

}  // namespace bmTolvix
