// One running copy per program: the start routine of each program ends at
// once when another copy already runs. A lock file in the program folder,
// held for the life of the process; a copy that crashed leaves a stale lock,
// which the next start takes over.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace platform {

class SingleInstance {
public:
    // Locks "<folder>/.<program>.lock" (defaults: the program folder and name).
    explicit SingleInstance(const QString& programName = QString(), const QString& folder = QString());

    // True when this process is the only running copy (it then holds the lock).
    bool acquire();
    // After acquire() gave false: "" when another copy holds the lock, else
    // why the lock could not be written (a full or read-only disk, no right).
    QString failure() const;
    bool held() const;

    // The process id of the copy that holds the lock of programName in folder
    // (defaults as above), 0 when no living process holds it. Takes nothing.
    static qint64 runningCopy(const QString& programName = QString(), const QString& folder = QString());

private:
    static QString lockPath(const QString& programName, const QString& folder);

    std::unique_ptr<QLockFile> lock_;
    QString path_;
    int errno_ = 0;
};

}  // namespace platform
