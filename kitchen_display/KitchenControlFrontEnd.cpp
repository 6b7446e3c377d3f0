// Starting the POS front end and raising its windows (see KitchenControlFrontEnd.h).
#include "KitchenControlFrontEnd.h"

#include <basBase.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace ZAN {

bool startPosFrontEnd(const QString& commandLine, int retryMilliseconds)
{
    if (commandLine.trimmed().isEmpty()) {
        basBase::WriteLog(QStringLiteral("前台作業: ZAN.INI 未設定 QMClient"));
        return false;
    }
    // Wall time, not the program's clock: the span is how long a person waits.
    QElapsedTimer started;
    started.start();
    for (;;) {
        if (basBase::ShellWait(commandLine, 0) == 0)
            return true;
        if (started.elapsed() >= retryMilliseconds)
            return false;
    }
}

bool raiseWindowTitled(const QString& title)
{
    const QString wmctrl = QStandardPaths::findExecutable(QStringLiteral("wmctrl"));
    if (QGuiApplication::platformName() == u"xcb" && !wmctrl.isEmpty() &&
        QProcess::execute(wmctrl, {QStringLiteral("-a"), title}) == 0)
        return true;
    basBase::WriteLog(QStringLiteral("前台作業: 無法將視窗移到前面: ") + title);
    return false;
}

}  // namespace ZAN
