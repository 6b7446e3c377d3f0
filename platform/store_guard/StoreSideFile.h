// StoreSideFile: the files the system keeps beside an SQLite store file (its
// checkpoint record, its sessions' lock file), opened never through a link
// laid at their names and made as writable as the store file, as SQLite
// makes its log: every program that may write the store must use them.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::StoreSideFile {

// A descriptor of the file (-1, with errno, when it cannot be had);
// `create`: made when it is missing. device: the device the store file a
// program has open lies on (0: any). The file is opened or made only in a
// folder on it (else -1 with EXDEV): where the store's disk came loose, its
// path leads to what lay under the mount, and nothing there is written.
int open(const QString& storePath, const QString& path, bool writable, bool create, quint64 device = 0);
// flock(2) with the operation (LOCK_SH or LOCK_EX), tried for up to waitMs.
bool lock(int descriptor, int operation, int waitMs);
// The whole file, read through the descriptor.
QByteArray readAll(int descriptor);
// The file's contents replaced by `contents`, in place (the descriptor's
// lock stays with it).
bool replaceAll(int descriptor, const QByteArray& contents);
// `lines` added at the file's end, on a line of their own: a file cut short
// by a full disk ends in the middle of a line.
bool appendLines(int descriptor, const QByteArray& lines);

}  // namespace platform::StoreSideFile
