// The child processes of the run: one-off commands with a time limit, the
// ZAN_PF service, and a client that holds a lock on the store. Each ends its
// process when it goes out of scope, so a failing run leaves nothing behind.
#pragma once

#include "Commands.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace fault_injection {

using testsupport::CommandResult;
using testsupport::endWithParent;
using testsupport::runCommand;

// The real ZAN_PF in its install folder, on the offscreen platform, started
// at once (ZAN_PF_START_DELAY=0); or another program of the install folder
// (ZAN and its screens) with its arguments and environment of its own.
class ServiceProcess {
public:
    explicit ServiceProcess(const QString& installFolder);
    // outputFile takes the program's standard output and error (by default
    // <program>.out in its folder).
    ServiceProcess(const QString& installFolder, const QString& program, const QStringList& arguments,
                   const QMap<QString, QString>& environment, const QString& outputFile);
    ~ServiceProcess();

    bool start();
    bool running();
    void killHard();                 // SIGKILL, then reaped
    bool terminate(int waitMs);      // SIGTERM; true when it ended within waitMs
    void pause(bool paused);         // SIGSTOP, or SIGCONT: held by the kernel meanwhile
    qint64 pid() const { return pid_; }
    // The install folder moved: the next start runs the program there.
    void moveTo(const QString& installFolder) { folder_ = installFolder; }

private:
    QString folder_;
    QString program_ = QStringLiteral("ZAN_PF");
    QStringList arguments_;
    QMap<QString, QString> environment_;
    QString outputFile_;
    std::unique_ptr<QProcess> process_;
    qint64 pid_ = 0;
};

// A client (sqlite3 or psql) that keeps a write transaction open on the
// store until release().
class LockHolder {
public:
    LockHolder(const QString& program, const QStringList& arguments, const QByteArray& begin,
               const QByteArray& end);
    ~LockHolder();

    // Starts the client and waits until it reports the lock taken.
    bool take(int timeoutMs);
    void release();

private:
    QString program_;
    QStringList arguments_;
    QByteArray begin_, end_;
    std::unique_ptr<QProcess> process_;
};

}  // namespace fault_injection
