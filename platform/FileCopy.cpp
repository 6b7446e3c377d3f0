#include "FileCopy.h"

#include "FolderHandle.h"
#include "StagedFile.h"
#include "TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::FileCopy {
namespace {

bool failed(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString reasonOf(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// The source's permission bits and modification time on the copy, set last
// so that no write of the copy changes the time again. Never its set-user-id,
// set-group-id or sticky bit: the copy belongs to whoever copies, and a
// program running as root would make another account's 6755 file a root
// program.
bool takeRightsAndTime(StagedFile& copy, const struct stat& source)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    return copy.device().flush() && ::fchmod(copy.handle(), source.st_mode & 0777) == 0 &&
           ::futimens(copy.handle(), times) == 0;
}

}  // namespace

bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(error, in.fileName() + QStringLiteral(": ") + in.errorString());
    return copyReplacing(in, target, error);
}

bool copyReplacing(QFile& in, const QString& target, QString* error, const QString& temporaryPath)
{
    const QString source = in.fileName();
    struct stat sourceInfo {};
    if (::fstat(in.handle(), &sourceInfo) != 0)
        return failed(error, source + QStringLiteral(": ") + reasonOf(errno));
    if (S_ISDIR(sourceInfo.st_mode))
        return failed(error, source + QStringLiteral(": is a folder"));

    StagedFile out(target, temporaryPath);
    if (!out.open())
        return failed(error, target + QStringLiteral(": ") + reasonOf(out.errorNumber()));
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.device().write(chunk) != chunk.size())
            return failed(error, target + QStringLiteral(": ") + out.device().errorString());
    }
    if (in.error() != QFileDevice::NoError)
        return failed(error, source + QStringLiteral(": ") + in.errorString());
    if (!takeRightsAndTime(out, sourceInfo) || !out.finish() || !out.rename())
        return failed(error, target + QStringLiteral(": ") + reasonOf(out.errorNumber() ? out.errorNumber() : errno));
    return true;
}

Moved moveAcrossDisks(const FolderHandle& from, const QString& name, const FolderHandle& to,
                      const struct stat& expected)
{
    QFile in;
    struct stat opened {};
    switch (from.openForReading(name, in, opened)) {
    case FolderHandle::Opened::NotRegular:
        return Moved::NotRegular;
    case FolderHandle::Opened::Failed:
        return Moved::No;
    case FolderHandle::Opened::Regular:
        break;
    }
    if (!sameFile(opened, expected))
        return Moved::No;
    const QString temporary = TemporaryFiles::nameFor(name);
    TemporaryFiles::recordBeforeMaking(to, temporary);
    if (!copyReplacing(in, to.entryPath(name), nullptr, to.entryPath(temporary)))
        return Moved::No;
    // The name goes only while it still holds the file that was copied.
    struct stat now {};
    const bool removed = from.entryInfo(name, now) && sameFile(now, expected) && from.removeEntry(name);
    return removed ? Moved::Yes : Moved::No;
}

}  // namespace platform::FileCopy
