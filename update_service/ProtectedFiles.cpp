#include "ProtectedFiles.h"

#include "FolderMark.h"

#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>
#include <basFTP.h>

#include <QFileInfo>

namespace update_service {
namespace {

// How far up a rule's folder is followed, and how deep the program folder's
// own folders are listed: far beyond any real tree, short of a loop.
constexpr int kDeepest = 64;

// The program folder's own folders that hold the service's files: the
// cycle lists (and the other programs' logs) and the started programs'
// copies.
QStringList ownFolderNames()
{
    return {QStringLiteral("LOG"), u'.' + platform::Paths::programName() + QStringLiteral(".run")};
}

// A folder as it really is (links followed): where the program that reads
// its file looks.
platform::FolderHandle openedAsItIs(const QString& folder)
{
    const QString normal = platform::Paths::normalized(folder);
    const QString canonical = QFileInfo(normal).canonicalFilePath();
    return platform::FolderHandle(canonical.isEmpty() ? normal : canonical);
}

}  // namespace

ProtectedFiles::Identity ProtectedFiles::identityOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

void ProtectedFiles::add(const QString& folder, const QStringList& names, bool closed)
{
    const platform::FolderHandle handle = openedAsItIs(folder);
    if (!handle.isOpen())
        return;
    QSet<QString> upper;
    for (const QString& name : names)
        upper.insert(name.toUpper());
    const Identity identity = identityOf(handle.info());
    for (Place& place : places_) {
        if (place.identity == identity) {
            place.closed = place.closed || closed;
            place.names.unite(upper);
            return;
        }
    }
    places_.append({FolderMark::laidIn(handle), identity, closed, upper});
}

// The folders beneath the program folder by device and inode, for those of
// them mounted elsewhere by themselves; links are not followed.
void ProtectedFiles::addFoldersBeneath(const platform::FolderHandle& folder, int depth)
{
    if (depth > kDeepest)
        return;
    for (const QString& name : folder.entryNames()) {
        struct stat info {};
        if (!folder.entryInfo(name, info) || !S_ISDIR(info.st_mode))
            continue;
        if (!beneathProgramFolder_.insert(identityOf(info)).second)
            continue;
        addFoldersBeneath(folder.folder(name), depth + 1);
    }
}

ProtectedFiles ProtectedFiles::ofThisStore(const QString& keyFile)
{
    ProtectedFiles files;
    const QString programFolder = platform::Paths::programFolder();
    QStringList programFiles{QStringLiteral("Tolvix.INI")};
    for (const QString& program : {QStringLiteral("ZAN"), QStringLiteral("ZAN_PF"), QStringLiteral("Tolvix"),
                                   platform::Paths::programName()})
        programFiles << program << program + QStringLiteral(".exe");
    files.add(programFolder, programFiles, true);
    for (const QString& file : {basBase::gIniFile, keyFile, platform::SettingsStore::filePath()}) {
        if (file.isEmpty())
            continue;
        const QFileInfo info(platform::Paths::normalized(file));
        files.add(info.absolutePath(), {info.fileName()});
    }

    const platform::FolderHandle program = openedAsItIs(programFolder);
    if (program.isOpen()) {
        files.programMark_ = FolderMark::carriedBy(program);
        files.programFolder_ = identityOf(program.info());
        files.addFoldersBeneath(program, 1);
        for (const QString& name : program.entryNames()) {
            struct stat info {};
            if (ownFolderNames().contains(name, Qt::CaseInsensitive) && program.entryInfo(name, info) &&
                S_ISDIR(info.st_mode))
                files.ownFoldersBeneath_.insert(identityOf(info));
        }
    }
    return files;
}

// A folder whose parent is the program folder, by one of the names of its
// own folders (the path it was opened by ends in that name), as through
// another mount of the program folder.
bool ProtectedFiles::isOwnFolderBeneath(const platform::FolderHandle& folder, const platform::FolderHandle& above) const
{
    return ownFolderNames().contains(QFileInfo(folder.path()).fileName(), Qt::CaseInsensitive) &&
           above.isOpen() && isProgramFolder(above);
}

bool ProtectedFiles::isProgramFolder(const platform::FolderHandle& folder) const
{
    if (identityOf(folder.info()) == programFolder_)
        return true;
    return !programMark_.isEmpty() && FolderMark::carriedBy(folder) == programMark_;
}

ProtectedFiles::Guard ProtectedFiles::guardOf(const platform::FolderHandle& folder) const
{
    Guard guard;
    if (!folder.isOpen())
        return guard;
    const QByteArray mark = FolderMark::carriedBy(folder);
    for (const Place& place : places_) {
        if (place.identity == identityOf(folder.info()) || (!place.mark.isEmpty() && place.mark == mark)) {
            guard.closed = guard.closed || place.closed;
            guard.holdsOwnFiles = true;
            guard.names.unite(place.names);
        }
    }
    platform::FolderHandle above = folder.folder(QStringLiteral(".."));
    guard.holdsOwnFiles = guard.holdsOwnFiles || ownFoldersBeneath_.count(identityOf(folder.info())) > 0 ||
                          isOwnFolderBeneath(folder, above);
    if (guard.closed || beneathProgramFolder_.count(identityOf(folder.info())) > 0) {
        guard.closed = true;
        return guard;
    }
    // Up the tree from the folder as it was opened: ".." of a mount's top
    // leads out of the mount, so a folder beneath the program folder is
    // found through whatever mount of the program folder it was reached by.
    struct stat below = folder.info();
    for (int level = 0; level < kDeepest && above.isOpen() && identityOf(above.info()) != identityOf(below); ++level) {
        if (isProgramFolder(above)) {
            guard.closed = true;
            break;
        }
        below = above.info();
        above = above.folder(QStringLiteral(".."));
    }
    return guard;
}

bool ProtectedFiles::isUpdateRuleName(const QString& name)
{
    return !name.startsWith(u'.') && (basFTP::MatchesPattern(name, QStringLiteral("UPD*.exe")) ||
                                      basFTP::MatchesPattern(name, QStringLiteral("UPD*.exe.manifest")));
}

}  // namespace update_service
