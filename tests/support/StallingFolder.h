// A folder on a disk that stalls, as a network share or a failing disk does:
// a FUSE file system (bindfs) that passes every call on to a folder of the
// test's own and is mounted at the folder's place. Stalled, its daemon is
// stopped (SIGSTOP): every call on the folder waits, as a process waits on a
// disk that does not answer, until it goes on again. Needs root (the mount)
// and bindfs (scripts/install-deps.sh).
#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

class StallingFolder {
public:
    StallingFolder() = default;
    ~StallingFolder();
    StallingFolder(const StallingFolder&) = delete;
    StallingFolder& operator=(const StallingFolder&) = delete;

    // Moves what lies at `folder` into `backing` (which must not exist) and
    // mounts the pass-through at `folder`; false (and why) when it could not.
    bool mountAt(const QString& folder, const QString& backing, QString& why);
    // Every call on the folder waits from now on, until goOn().
    void stall();
    void goOn();
    // Unmounted (going on first), its content back at the folder's place.
    void unmount();

private:
    QProcess daemon_;
    QString folder_, backing_;
};

// What the process's thread waits in now, as the kernel names it
// (/proc/<pid>/task/<tid>/wchan): "0" while it runs.
QString waitChannel(qint64 processId, qint64 threadId);

}  // namespace testsupport
