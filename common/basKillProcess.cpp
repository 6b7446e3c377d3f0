/*
 * Thin wrappers over the platform's process calls that keep those calls' exceptions from the
 * caller: a failure comes back as an empty id or False, and ExitWin, which returns nothing, drops
 * it.
 */
#include "basKillProcess.h"

#include <Processes.h>

namespace basKillProcess {

QString FindProcessID(const QString& text)
{
    try {
        for (const auto& process : platform::Processes::list())
            if (process.executableName.contains(text, Qt::CaseInsensitive))
                return QString::number(process.pid);
    } catch (...) {
    }
    return {};
}

bool KillProcess(qint64 processId, long /*exitCode*/)
{
    try {
        return platform::Processes::terminate(processId);
    } catch (...) {
        return false;
    }
}

void ExitWin(bool reboot, bool force)
{
    try {
        platform::Processes::shutdown(reboot, force);
    } catch (...) {
    }
}

}  // namespace basKillProcess
