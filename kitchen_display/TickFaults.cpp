/*
 * Logs each distinct fault once and returns its text for the screen; logged_ keeps the kinds met
 * until clear empties it.
 */
#include "TickFaults.h"

#include <AppError.h>
#include <basBase.h>

namespace kitchen_display {

QString TickFaults::report(const QString& procName)
{
    const platform::ErrorInfo error = platform::currentError();
    const QString firstLine = error.description.section(u'\n', 0, 0);
    // Step "Load", error 7 and "Bad row" give "Load|7|Bad row"; another number makes a new kind.
    const QString kind = procName + u'|' + QString::number(error.number) + u'|' + firstLine;
    if (!logged_.contains(kind)) {
        logged_.insert(kind);
        basBase::LogError(procName);
    }
    return QStringLiteral("執行錯誤:") + firstLine;
}

}  // namespace kitchen_display
