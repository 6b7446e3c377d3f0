// A folder held by its handle, so that what is done in it happens in the
// folder that was opened and checked, whatever becomes of its path since: a
// folder swapped for a link, or renamed away and replaced, after the check is
// never the one written into. The folder is opened without following a link
// at its last part (a link there is refused, ELOOP); entries are created,
// renamed and removed relative to the handle (the *at system calls), and
// routines that take paths get one that goes through the handle
// (/proc/self/fd/<n>/<name>), which the kernel resolves in the opened folder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

class QFile;

namespace platform {

// Whether two entries are the same file (device and inode).
bool sameFile(const struct stat& a, const struct stat& b);

class FolderHandle {
public:
    FolderHandle() = default;
    // Opens the folder at path; isOpen() is false when it cannot be opened,
    // with the reason in error() (ELOOP: a link, ENOTDIR: no folder).
    explicit FolderHandle(const QString& path);
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder called name in this one, opened the same way.
    FolderHandle folder(const QString& name) const;

    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; }
    // The path it was opened by, as given.
    const QString& path() const { return path_; }
    // Device, inode, owner and rights of the opened folder.
    const struct stat& info() const { return info_; }
    // Where the opened folder lies on its file system, whatever device
    // number a mount of it has now (MountPlace).
    QString place() const;

    // Whether the path it was opened by still leads to this very folder,
    // and not to a link or another folder put in its place.
    bool isStillAtItsPath() const;

    // A path to the entry called name that goes through the handle; "" for
    // the folder itself.
    QString entryPath(const QString& name = QString()) const;
    // The names in the folder (no "." and ".."), nothing when it cannot be
    // read; those that are no text of the system's encoding go apart, as
    // their bytes, when undecodable is given (FileIO::entryNames).
    QStringList entryNames(QList<QByteArray>* undecodable = nullptr) const;
    // The entry itself, a link as a link; false (errno set) when none.
    bool entryInfo(const QString& name, struct stat& info) const;
    bool removeEntry(const QString& name) const;
    bool makeFolder(const QString& name, mode_t mode) const;
    // Moves the entry into the target folder under a name that must be free
    // there; false with errno (EEXIST: taken, EXDEV: another disk).
    bool moveTo(const QString& name, const FolderHandle& target, const QString& targetName) const;
    // Sets the folder's own rights.
    bool setMode(mode_t mode) const;

    enum class Opened { Regular, NotRegular, Failed };
    // Opens the entry called name for reading into file, with its kind and
    // identity in info: never through a link (NotRegular), never waiting on
    // a pipe or a device (opened without blocking, its kind then checked on
    // the descriptor: NotRegular), Failed (errno set) when it cannot be
    // opened. Only a regular file is left open.
    Opened openForReading(const QString& name, QFile& file, struct stat& info) const;

private:
    void close();
    bool isFolder(const struct stat& other) const;

    int fd_ = -1;
    int error_ = 0;
    QString path_;
    struct stat info_ {};
};

}  // namespace platform
