// bmMain.InitZANINI: the service's own start-up of the library globals.
#include "bmMain.h"

#include <Paths.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDir>

namespace bmMain {
namespace {

// A log that has passed 1,000 KB becomes its backup (renamed over the old
// one) and is started anew; when the rename fails it is kept and grows on.
constexpr qint64 kLogLimitBytes = 1024000;

}  // namespace

void InitZANINI(const QString& fileName, const QString& folder)
{
    const QString program = platform::Paths::programName();
    try {
        QDir::setCurrent(platform::Paths::programFolder());
        basBase::gIniFile = platform::Paths::join(folder, fileName);
        basBase::gLogFile = platform::Paths::join(folder, program + QStringLiteral(".LOG"));
        basBase::gErrFile = platform::Paths::join(folder, program + QStringLiteral(".ERR"));
    } catch (...) {
        basBase::ShowError(QStringLiteral("InitZANINI"));
        return;
    }
    basBase::RollOverFile(basBase::gLogFile, kLogLimitBytes,
                          platform::Paths::join(folder, program + QStringLiteral("_LogBak.txt")));
    QCoreApplication::processEvents();
    basBase::RollOverFile(basBase::gErrFile, kLogLimitBytes,
                          platform::Paths::join(folder, program + QStringLiteral("_ERRBak.txt")));
    // The library keys as every program reads them; the logs are rolled
    // already, so its own roll-over finds nothing to do.
    basBase::InitGlobal(fileName, folder);
}

}  // namespace bmMain
