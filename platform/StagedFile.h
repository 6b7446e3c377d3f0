// A file that takes its name only once it is whole on the disk. The bytes go
// to a temporary file beside the target; every write, the flush and the sync
// of that file are checked (a full disk often shows only there), and only
// then may it be renamed over the target, after which the folder is synced so
// that the new name survives a power cut. Until the rename the target stays
// as it was. The temporary file is removed when the object goes, unless it
// was renamed or the caller keeps it (it may hold the only copy of its data).
#pragma once

#include "FileIO.h"

#include <QByteArray>
#include <QString>

namespace platform {

class StagedFile {
public:
    // The temporary file is temporaryPath; empty gives a new unique name
    // beside the target (<target>.XXXXXX). A fixed name lets a later run
    // find what a crash left behind; writing truncates a file of that name.
    explicit StagedFile(QString target, QString temporaryPath = QString());
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Writes the whole temporary file, syncs and closes it. Modes as
    // FileIO::replaceContents (KeepMode and PublicMode give new files 0644).
    bool write(const QByteArray& bytes, FileIO::NewFileMode mode = FileIO::KeepMode);
    // Renames the temporary file over the target, then syncs the folder. A
    // temporary file this object did not write (one a crash left behind) can
    // be renamed too; it is never removed by this object.
    bool rename();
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

    QString target_;
    QString temporary_;
    bool settled_ = true;  // nothing of this object's own to remove
    int error_ = 0;
};

// Syncs a folder's entries (a rename in it) to the disk; file systems that
// cannot sync a folder count as done.
bool syncFolder(const QString& folder);

}  // namespace platform
