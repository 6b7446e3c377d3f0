#include "ProtectedFiles.h"

#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>

#include <QDir>
#include <QFileInfo>

namespace update_service {

QString ProtectedFiles::placeOf(const QString& folder, const QString& name)
{
    const QFileInfo info(platform::Paths::normalized(folder));
    QString real = info.canonicalFilePath();
    if (real.isEmpty())
        real = QDir::cleanPath(info.absoluteFilePath());
    return real + u'/' + name.toUpper();
}

void ProtectedFiles::add(const QString& folder, const QString& name)
{
    places_.insert(placeOf(folder, name));
}

ProtectedFiles ProtectedFiles::ofThisStore(const QString& keyFile)
{
    ProtectedFiles files;
    const QString programFolder = platform::Paths::programFolder();
    files.add(programFolder, QStringLiteral("Tolvix.INI"));
    for (const QString& program : {QStringLiteral("ZAN"), QStringLiteral("ZAN_PF"), QStringLiteral("Tolvix"),
                                   platform::Paths::programName()}) {
        files.add(programFolder, program);
        files.add(programFolder, program + QStringLiteral(".exe"));
    }
    for (const QString& file : {basBase::gIniFile, keyFile, platform::SettingsStore::filePath()}) {
        if (file.isEmpty())
            continue;
        const QFileInfo info(platform::Paths::normalized(file));
        files.add(info.absolutePath(), info.fileName());
    }
    return files;
}

bool ProtectedFiles::holds(const QString& folder, const QString& name) const
{
    return places_.contains(placeOf(folder, name));
}

}  // namespace update_service
