// The temporary files a program makes beside a file that takes its name only
// once whole (a download's ".<name>.<6 letters>.part", a copy into a backup
// folder on another disk), each recorded before it is made, so that what a
// kill leaves behind is known as this program's own: removeLeftovers removes
// those (this user's regular files still at a recorded name in the very
// folder recorded) and nothing else, however much another file looks like
// one. A receive folder may be shared with other accounts and other
// programs, whose files of that form are theirs.
//
// The record is ".<program>.temporary" in the program folder: this user's
// regular file, 0600, never written through a link; a line a file (the
// folder's device, inode and path, the name), appended and synced before
// the file is made. It goes once its leftovers are removed, at a moment
// when the program makes none (the start of the update service's cycle).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {
class FolderHandle;
}

namespace platform::TemporaryFiles {

// A fresh temporary name for a file that will take name: ".<name>.<6
// letters or digits>.part", the name cut short where the whole would not fit
// a folder entry; no reader taking "R.DAT*" (or any name not beginning with
// ".") takes it.
QString nameFor(const QString& name);

// Letters and digits drawn from the system's random source, each upload's
// or file's own: upper and lower case, or lower case only for a name a
// server may compare without regard to case.
enum class LetterCase { Both, LowerOnly };
QString randomLetters(int count, LetterCase letterCase);
// prefix + name + suffix, the name cut short, a character at a time, until
// the whole, as encode writes it, fits a folder entry (255 bytes).
QByteArray fittedName(const QString& prefix, const QString& name, const QString& suffix,
                      const std::function<QByteArray(const QString&)>& encode);

// Records the temporary file before it is made in the folder. A record that
// cannot be written is no reason to stop the work: the file is then only
// not removed after a kill.
void recordBeforeMaking(const FolderHandle& folder, const QString& temporaryName);

// Removes every recorded file that a kill left, and the record.
void removeLeftovers();

QString recordPath();

}  // namespace platform::TemporaryFiles
