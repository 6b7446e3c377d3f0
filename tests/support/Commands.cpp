/*
 * Runs outside programs for the tests and sees that they end. runCommand takes one through start,
 * a limited wait and a result with its merged output; endServer stops a long-running one, politely
 * first and by force after ten seconds. A command that cannot start or runs out of time comes back
 * as not ok, with the reason in its output.
 */
#include "Commands.h"

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

void endWithParent(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so this must be called before start.
    // The kernel sends the signal when the thread that started the child ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void endServer(QProcess& server)
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

CommandResult runCommand(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(process);
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted(5000)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        result.output = QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(timed out)");
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

}  // namespace testsupport
