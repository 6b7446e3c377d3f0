// The serial and parallel ports: the open test and the reset of a serial
// port's line to the settings of the system's port set-up command
// ("9600,n,8,1"), applied to the port's device (platform::PortDevice).
#include "basBase.h"

#include <PortDevice.h>
#include <Prompts.h>
#include <VbRuntime.h>

namespace basBase {
namespace {

bool setLine(const QString& portName, const QString& settings)
{
    platform::PortDevice port;
    return port.open(portName) && port.applyLineSettings(settings);
}

void refuse(const QString& message)
{
    gMsg = message;
    platform::MsgBox(gMsg, platform::vbExclamation);
}

void logFailure(const QString& message)
{
    gMsg = message;
    WriteLog(gMsg);
}

// The baud rate as the set-up command takes it: a missing or non-numeric one
// is 9600.
QString baudText(const QVariant& baudRate)
{
    return vb::IsNumeric(baudRate) ? vb::CStr(baudRate).trimmed() : QStringLiteral("9600");
}

}  // namespace

bool ChkPortOpen(const QString& portName)
{
    try {
        const QString kind = portName.left(3).toUpper();
        if (kind != QStringLiteral("LPT") && kind != QStringLiteral("COM"))
            return true;
        platform::PortDevice port;
        return port.open(portName);
    } catch (...) {
        return false;
    }
}

bool ResetComRTS(const QString& portName)
{
    try {
        static const QStringList ports{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                       QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6")};
        if (!ports.contains(portName)) {
            refuse(QStringLiteral("(ResetComRTS)只能重設COM1-COM6通訊埠"));
            return false;
        }
        if (setLine(portName, QStringLiteral("9600,n,8,1")))
            return true;
        logFailure(QStringLiteral("(ResetComRTS)重設COM通訊埠失敗"));
    } catch (...) {
    }
    return false;
}

bool ResetComPort(const QString& portName, const QVariant& baudRate)
{
    try {
        if (!portName.startsWith(QStringLiteral("COM"))) {
            refuse(QStringLiteral("(ResetComPort)只能重設COM通訊埠"));
            return false;
        }
        if (setLine(portName, baudText(baudRate) + QStringLiteral(",n,8,1")))
            return true;
        logFailure(QStringLiteral("(ResetComPort)重設通訊埠失敗:") + portName);
    } catch (...) {
    }
    return false;
}

}  // namespace basBase
