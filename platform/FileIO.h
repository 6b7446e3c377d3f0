// Whole-file reads and the two kinds of write the system makes: an append of
// one entry in one write (logs), and a replacement of a whole file that either
// lands complete or leaves the old file in place (ini files, settings).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::FileIO {

bool readAll(const QString& path, QByteArray& contents);

// The names in a folder (no "." and ".."), in the order the file system
// keeps them; nothing when it cannot be read. A scan that runs twice a
// second over mostly empty folders needs no more than that. A name whose
// bytes are no text of the system's encoding (a code-page-950 name among
// UTF-8 ones) cannot be looked up again by its text: when undecodable is
// given, it goes there as its bytes instead.
QStringList entryNames(const QString& folder, QList<QByteArray>* undecodable = nullptr);

// Appends the bytes with one write on a file opened for appending, so that
// entries written at the same moment by two writers never interleave.
// Creates the file when missing.
bool appendBytes(const QString& path, const QByteArray& bytes);
// The same, on disk before it returns: for a record that a later step (a
// rename, a commit) must find whole after a power cut.
bool appendDurably(const QString& path, const QByteArray& bytes);

// Writes the bytes over the file in place (created 0644 when missing), with
// no temporary file and no sync: for scratch copies that are made again from
// their source on every try, never for a file that must survive a crash
// whole. A link at the path is not followed.
bool overwrite(const QString& path, const QByteArray& bytes);

enum NewFileMode { KeepMode, PrivateMode, PublicMode };
// Writes to a temporary file beside the target, checked and synced, then
// renames it over the target (StagedFile): false, and the old file as it
// was, when any step fails. A link at the path is replaced by the file, not
// written through. KeepMode and PublicMode keep the permission bits of this
// user's own regular file with one name (new files 0644; a file in place of
// a link or of any other file 0600 in KeepMode, 0644 in PublicMode);
// PrivateMode gives 0600 for files that hold passwords (StagedFile).
bool replaceContents(const QString& path, const QByteArray& bytes, NewFileMode mode = KeepMode);

// Renames an entry, never over one that has the new name (EEXIST) and never
// by a copy (EXDEV across disks): where the system cannot rename, Qt's rename
// copies, and the last bytes of its copy may never reach a full disk while
// the source is removed all the same. False, with errno set, when it did
// not rename. The names are relative to the folders' handles, or paths
// with AT_FDCWD.
bool renameNoReplace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);
bool renameNoReplace(const QString& from, const QString& to);

}  // namespace platform::FileIO
