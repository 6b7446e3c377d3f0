// A file that takes its name only once it is whole on the disk. The bytes go
// to a temporary file beside the target, created afresh and exclusively
// (never an entry that was there before, never through a link); every write,
// the flush and the sync of that file are checked (a full disk often shows
// only there), and only then may it be renamed over the target, after which
// the folder is synced so that the new name survives a power cut. The rename
// replaces whatever entry holds the target's name: a link there is replaced,
// never written through. Until the rename the target stays as it was. The
// temporary file is removed when the object goes, unless it was renamed or
// the caller keeps it (it may hold the only copy of its data).
#pragma once

#include "FileIO.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform {

class StagedFile {
public:
    // The temporary file is temporaryPath; empty gives a new unique name
    // beside the target (<target>.XXXXXX, the name cut short where it would
    // not fit). A fixed name lets a later run find what a crash left behind;
    // writing replaces an entry of that name with a new file.
    explicit StagedFile(QString target, QString temporaryPath = QString());
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes the whole temporary file, syncs and closes it: open, the bytes,
    // finish.
    bool write(const QByteArray& bytes, FileIO::NewFileMode mode = FileIO::KeepMode);

    // The same in steps, for a file written as it comes: creates the
    // temporary file with the rights of the mode (KeepMode and PublicMode:
    // the permission bits of the target when it is this user's own regular
    // file with one name; a new file 0644; one in place of a link, of
    // another account's file or of a file with more names 0600 in KeepMode
    // and 0644 in PublicMode; PrivateMode 0600; never a set-user-id,
    // set-group-id or sticky bit), then device() takes the bytes and
    // finish() checks, syncs and closes them.
    bool open(FileIO::NewFileMode mode = FileIO::KeepMode);
    QFile& device() { return device_; }
    int handle() const { return fd_; }
    bool finish();

    // Renames the temporary file over the target, then syncs the folder. A
    // temporary file this object did not write (one a crash left behind) can
    // be renamed too; it is never removed by this object.
    bool rename();
    // The same where no entry holds the target's name; one that took it
    // meanwhile stays, and this fails with EEXIST.
    bool renameUnlessTaken();
    // The temporary file stays when this object goes.
    void keep();
    // Removes the temporary file now.
    void discard();

    const QString& target() const { return target_; }
    const QString& temporaryPath() const { return temporary_; }
    // errno of the step that failed last (0: none).
    int errorNumber() const { return error_; }

private:
    bool fail(int number);
    bool renameTo(bool unlessTaken);
    void closeHandle();

    QString target_;
    QString temporary_;
    QFile device_;
    int fd_ = -1;
    bool uniqueName_ = true;  // a new unique temporary name at each open
    bool settled_ = true;  // nothing of this object's own to remove
    int error_ = 0;
};

// Syncs a folder's entries (a rename in it) to the disk; file systems that
// cannot sync a folder count as done.
bool syncFolder(const QString& folder);

}  // namespace platform
