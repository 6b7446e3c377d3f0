// One running copy per program: the start routine of each program ends at
// once when another copy already runs. The lock is the kernel's own lock
// (flock) on "<folder>/.<program>.lock", held for the life of the process:
// the kernel lets it go when the process ends, however it ends, so a lock
// file left by a copy that crashed, one that names another machine, or one
// that holds anything at all never stops a start. Only a living process
// that holds the lock does.
//
// Only the program's user can hold it: a lock file is the user's own plain
// file, mode 0600, one name. Anything else at the name (a file of another
// account or opened wider, which another account could open and lock, a
// link, a second name of another file, a pipe) is replaced by a file of our
// own, never obeyed and never written through.
//
// A copy whose lock file was removed or renamed under it still holds its
// lock on the file it opened: the next start looks for it among the
// processes of its user (the kernel's lock table, /proc/locks, and the
// lock file each holds open) and ends as it would on the named file.
//
// The file itself says, for people and for that search, who holds it: the
// process id, the lock's name, the machine and the folder on four lines. A
// clean end removes the file; a start that cannot write those lines (a full
// or read-only disk) does not run.
#pragma once

#include <QString>

namespace platform {

class SingleInstance {
public:
    // Locks "<folder>/.<program>.lock" (defaults: the program folder and name).
    explicit SingleInstance(const QString& programName = QString(), const QString& folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is the only running copy (it then holds the lock).
    bool acquire();
    // After acquire() gave false: "" when another copy holds the lock, else
    // why the lock file could not be opened (a read-only disk, no right).
    QString failure() const { return failure_; }
    // The system's error number behind failure() (0: none told).
    int failureNumber() const { return failureNumber_; }
    bool held() const { return fd_ >= 0; }
    QString path() const { return path_; }

    // The process id of the copy that holds the lock of programName in folder
    // (defaults as above), also one whose lock file is gone from its name; 0
    // when no process of this user holds it; -1 when one holds it and its
    // file does not say which. Takes nothing.
    static qint64 runningCopy(const QString& programName = QString(), const QString& folder = QString());

private:
    struct Place {
        QString name;    // the lock's name: the program's, or a lock of its own (ZAN.upload)
        QString folder;  // the folder as the kernel names it (links resolved)
        QString path;
    };
    static Place placeOf(const QString& programName, const QString& folder);
    bool failWith(const QString& what, int number);

    Place place_;
    QString path_;
    QString failure_;
    int failureNumber_ = 0;
    int fd_ = -1;
};

}  // namespace platform
