// One running copy per program: the start routine of each program ends at
// once when another copy already runs. The lock is the kernel's own lock
// (flock) on "<folder>/.<program>.lock", held for the life of the process:
// the kernel lets it go when the process ends, however it ends, so a lock
// file left by a copy that crashed, one that names another machine, or one
// that holds anything at all never stops a start. Only a living process
// that holds the lock does. The file itself says, for people, which
// process holds it (its id, program and machine on three lines); the lock
// never reads it. A clean end removes the file; a start that cannot write
// those lines (a full or read-only disk) does not run.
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
    bool held() const { return fd_ >= 0; }
    QString path() const { return path_; }

    // The process id of the copy that holds the lock of programName in folder
    // (defaults as above), 0 when no process holds it; -1 when one holds it
    // and its file does not say which. Takes nothing.
    static qint64 runningCopy(const QString& programName = QString(), const QString& folder = QString());

private:
    static QString lockPath(const QString& programName, const QString& folder);

    QString path_;
    QString failure_;
    int fd_ = -1;
};

}  // namespace platform
