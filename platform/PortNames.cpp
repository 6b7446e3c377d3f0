#include "PortNames.h"

#include "Paths.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform::PortNames {
namespace {

const QRegularExpression& portPattern()
{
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

bool isPermittedTarget(const QString& name)
{
    if (isPortName(name))
        return true;
    const QString folder = outputFolder();
    if (folder.isEmpty() || name.trimmed().isEmpty())
        return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // The file may not exist yet: resolve its folder, then the file itself
    // when it does exist (a link inside the folder may point out of it).
    const QFileInfo target(Paths::normalized(name));
    const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return false;
    QString resolved = parent + u'/' + target.fileName();
    if (target.exists() || target.isSymLink()) {
        resolved = target.canonicalFilePath();
        if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
            return false;
    }
    return resolved.startsWith(root + u'/') && resolved.size() > root.size() + 1;
}

}  // namespace platform::PortNames
