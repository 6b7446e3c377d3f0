// One-off child programs of a test or a run (sqlite3, the scripts): run to
// their end within a time limit, and never left behind when the parent dies.
// Needs Qt Core only, so that the fault-injection runs compile it too.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CommandResult {
    bool ok = false;  // exited with 0 within the time limit
    QString output;   // stdout and stderr
};

// Runs a program to its end, killed after timeoutMs.
CommandResult runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// Sets up a QProcess so that its child dies with its parent (PR_SET_PDEATHSIG).
void endWithParent(QProcess& process);

// Ends a server the test started: asks it to end (SIGTERM), and kills it
// when it has not ended within ten seconds.
void endServer(QProcess& server);

}  // namespace testsupport
