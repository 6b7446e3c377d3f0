// Copying a file over another so that the target is always a whole file:
// the copy is written under a temporary name beside the target and renamed
// over it, so a failure (a full disk, a source that cannot be read) leaves
// the old target in place, and a link at the target's name is replaced, not
// written through (StagedFile). The copy keeps the source's permission bits
// (never a set-user-id, set-group-id or sticky bit) and modification time,
// as the original platform's file copy does; the update routines compare
// those times.
#pragma once

#include <QString>

#include <sys/stat.h>

class QFile;

namespace platform {
class FolderHandle;
}

namespace platform::FileCopy {

bool copyReplacing(const QString& source, const QString& target, QString* error = nullptr);
// The same from a file already open for reading (read from its position),
// written under the temporary path given ("": a unique name beside the target).
bool copyReplacing(QFile& source, const QString& target, QString* error = nullptr,
                   const QString& temporaryPath = QString());

enum class Moved { Yes, NotRegular, No };
// Moves the regular file called name from one folder into another where a
// rename cannot (another disk): a copy under the same name, then the removal
// of the name. Both go through the folders' handles; the file is read from
// the descriptor of the entry that was checked (not through a link, never
// waiting on a pipe or a device in its place: NotRegular), and only when it
// is still the file expected (its device and inode): another file put under
// the name stays where it is (No). The copy is made under a temporary name
// recorded first (TemporaryFiles), so that what a kill leaves of it goes at
// the next clean-up.
Moved moveAcrossDisks(const FolderHandle& from, const QString& name, const FolderHandle& to,
                      const struct stat& expected);

}  // namespace platform::FileCopy
