#include "ProtectedFiles.h"

#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>
#include <basFTP.h>

#include <QFile>
#include <QFileInfo>

namespace update_service {

ProtectedFiles::Place ProtectedFiles::placeOf(const struct stat& folder, const QString& name)
{
    return {quint64(folder.st_dev), quint64(folder.st_ino), name.toUpper()};
}

// A file's folder as it really is (links followed): where the program that
// reads the file looks.
void ProtectedFiles::add(const QString& folder, const QString& name)
{
    struct stat info {};
    if (::stat(QFile::encodeName(platform::Paths::normalized(folder)).constData(), &info) == 0)
        places_.insert(placeOf(info, name));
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

    const platform::FolderHandle program(programFolder);
    if (program.isOpen()) {
        files.closedFolders_.insert(placeOf(program.info(), QString()));
        for (const QString& name : program.entryNames()) {
            struct stat info {};
            if ((name.startsWith(u'.') || name.compare(QStringLiteral("LOG"), Qt::CaseInsensitive) == 0) &&
                program.entryInfo(name, info) && S_ISDIR(info.st_mode))
                files.closedFolders_.insert(placeOf(info, QString()));
        }
    }
    return files;
}

bool ProtectedFiles::isClosedFolder(const platform::FolderHandle& folder) const
{
    return folder.isOpen() && closedFolders_.count(placeOf(folder.info(), QString())) > 0;
}

bool ProtectedFiles::holds(const platform::FolderHandle& folder, const QString& name) const
{
    return folder.isOpen() && places_.count(placeOf(folder.info(), name)) > 0;
}

bool ProtectedFiles::isUpdateRuleName(const QString& name)
{
    return !name.startsWith(u'.') && (basFTP::MatchesPattern(name, QStringLiteral("UPD*.exe")) ||
                                      basFTP::MatchesPattern(name, QStringLiteral("UPD*.exe.manifest")));
}

}  // namespace update_service
