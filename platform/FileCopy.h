// Copying a file over another so that the target is always a whole file:
// the copy is written under a temporary name beside the target and renamed
// over it, so a failure (a full disk, a source that cannot be read) leaves
// the old target in place, and a link at the target's name is replaced, not
// written through (StagedFile). The copy keeps the source's permissions and
// modification time, as the original platform's file copy does; the update
// routines compare those times.
#pragma once

#include <QString>

namespace platform::FileCopy {

bool copyReplacing(const QString& source, const QString& target, QString* error = nullptr);

}  // namespace platform::FileCopy
