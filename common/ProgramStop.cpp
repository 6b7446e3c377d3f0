/*
 * Logs a stop that met a held-up program: the signal's own line only if not yet heard, then the
 * wait limit in seconds.
 */
#include "ProgramStop.h"

#include "basBase.h"

#include <TermSignals.h>

namespace ProgramStop {

void logHeldUpEnd(int signal, bool heard)
{
    if (!heard)
        basBase::WriteLog(QStringLiteral("收到系統結束訊號:") + platform::TermSignalWatcher::signalName(signal));
    basBase::WriteLog(QStringLiteral("結束訊號後%1秒程式仍未結束(正在等候資料庫、檔案或資料夾回應), 不再等候, 程式結束")
                          .arg(platform::TermSignalWatcher::kEndWithinMs / 1000));
}

}  // namespace ProgramStop
