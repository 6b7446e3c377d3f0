// bmMain.Main: the start of ZAN_PF.
#include "bmMain.h"
#include "fmMain.h"

#include <Paths.h>
#include <SingleInstance.h>
#include <basADODB.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <memory>

namespace bmMain {

fmMain* gMainForm = nullptr;

namespace {
// Held for the life of the program: a second copy finds it taken.
std::unique_ptr<platform::SingleInstance> gInstance;
}  // namespace

bool Main()
{
    try {
        auto instance = std::make_unique<platform::SingleInstance>();
        if (!instance->acquire())
            return false;
        gInstance = std::move(instance);
        const QString folder = platform::Paths::programFolder();
        QDir::setCurrent(folder);
        // The scan files every imported print file away into LOG.
        if (platform::Paths::findNoCase(folder, QStringLiteral("LOG")).isEmpty())
            QDir(folder).mkpath(QStringLiteral("LOG"));
        InitZANINI(QStringLiteral("ZAN.INI"), folder);
        gMainForm = new fmMain;
        gMainForm->show();
        gMainForm->Form_Resize();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("sub_Main"));
        return gMainForm != nullptr;
    }
}

// A stop heard while the window is still being set up (its set-up lets
// events run) waits for the window, so the end is logged as usual.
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
    basADODB::gCnn = platform::AdoConnection();
    gInstance.reset();
}

}  // namespace bmMain
