/*
 * Reads whole files, lists folders, and writes or renames files mostly by direct system calls,
 * telling failure by the return value. The appends and the overwrite share one helper and differ
 * only in the open flags and the sync, while a replacement goes through StagedFile. A rename first
 * asks the system to refuse an existing target, and looks at the name itself where the file system
 * cannot do that.
 */
#include "FileIO.h"

#include "StagedFile.h"
#include "WriteAll.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::FileIO {

bool readAll(const QString& path, QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    contents = file.readAll();
    // A read error after a good open gives false too, and contents may then hold part of the file.
    return file.error() == QFileDevice::NoError;
}

QStringList entryNames(const QString& folder, QList<QByteArray>* undecodable)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString text = QFile::decodeName(name);
        // A name is undecodable when turning its text back into bytes does not give the same
        // bytes.
        if (undecodable && QFile::encodeName(text) != name)
            undecodable->append(name);
        else
            names.append(text);
    }
    ::closedir(dir);
    return names;
}

namespace {

bool writeAllAndClose(int fd, const QByteArray& bytes, bool synced)
{
    // The sync runs only after a full write, and its failure counts as a failed write.
    const bool written = WriteAll::write(fd, bytes).ok() && (!synced || ::fdatasync(fd) == 0);
    // The close comes first in the condition so that the descriptor is released even when the
    // write failed; an error it reports also gives false.
    return ::close(fd) == 0 && written;
}

bool writeOpened(const QString& path, int flags, const QByteArray& bytes, bool synced = false)
{
    if (path.isEmpty())
        return false;
    int fd = ::open(QFile::encodeName(path).constData(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && writeAllAndClose(fd, bytes, synced);
}

}  // namespace

bool appendBytes(const QString& path, const QByteArray& bytes)
{
    return writeOpened(path, O_APPEND, bytes);
}

bool appendDurably(const QString& path, const QByteArray& bytes)
{
    return writeOpened(path, O_APPEND, bytes, true);
}

bool overwrite(const QString& path, const QByteArray& bytes)
{
    // With O_NOFOLLOW the open itself fails when the last part of the path is a link.
    return writeOpened(path, O_TRUNC | O_NOFOLLOW, bytes);
}

bool replaceContents(const QString& path, const QByteArray& bytes, NewFileMode mode)
{
    // A link at the path is replaced, never written through: whoever could
    // put one there does not choose where the bytes go.
    StagedFile staged(path);
    return staged.write(bytes, mode) && staged.rename();
}

bool renameNoReplace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag is not supported; any other is the real answer and
    // stays in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: the name is looked at first.
    struct stat existing {};
    // Without following links, a link that points nowhere also counts as an existing name.
    if (::fstatat(toFolder, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    return renameNoReplace(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to));
}

}  // namespace platform::FileIO
