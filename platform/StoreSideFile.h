// StoreSideFile: the files the system keeps beside an SQLite store file (its
// checkpoint record, its sessions' lock file), opened never through a link
// laid at their names and made as writable as the store file, as SQLite
// makes its log: every program that may write the store must use them.
#pragma once

#include <QString>

namespace platform::StoreSideFile {

// A descriptor of the file (-1, with errno, when it cannot be had);
// `create`: made when it is missing.
int open(const QString& storePath, const QString& path, bool writable, bool create);
// flock(2) with the operation (LOCK_SH or LOCK_EX), tried for up to waitMs.
bool lock(int descriptor, int operation, int waitMs);

}  // namespace platform::StoreSideFile
