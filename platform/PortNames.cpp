/*
 * Turns a port name into a device path by matching it against one pattern, then asking the
 * settings store, then falling back to a numbered default. Nothing is kept between calls but the
 * compiled pattern, so a changed setting counts from the next lookup.
 */
#include "PortNames.h"

#include "Paths.h"
#include "SettingsStore.h"

#include <QRegularExpression>

namespace platform::PortNames {
namespace {

const QRegularExpression& portPattern()
{
    // Numbers run from 1 to 999 without leading zeros: "COM0" and "COM01" are taken as file paths.
    static const QRegularExpression pattern(QStringLiteral("^(COM|LPT)([1-9][0-9]{0,2}):?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

bool isPortName(const QString& name)
{
    return portPattern().match(name.trimmed()).hasMatch();
}

QString devicePath(const QString& name)
{
    QRegularExpressionMatch match = portPattern().match(name.trimmed());
    if (!match.hasMatch())
        return Paths::normalized(name);
    // The colon lies outside both groups, so "com3:" looks up "COM3" and, with no entry, gives
    // /dev/ttyS2.
    const QString kind = match.captured(1).toUpper();
    const int number = match.captured(2).toInt();
    const QString configured = SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Ports"),
                                                   kind + QString::number(number)).trimmed();
    if (!configured.isEmpty())
        return configured;
    return (kind == QStringLiteral("COM") ? QStringLiteral("/dev/ttyS") : QStringLiteral("/dev/usb/lp")) +
           QString::number(number - 1);
}

QString outputFolder()
{
    return SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder")).trimmed();
}

}  // namespace platform::PortNames
