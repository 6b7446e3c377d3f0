#include "BusyMachine.h"

#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

BusyMachine::BusyMachine()
{
    const QString stress = QStandardPaths::findExecutable(QStringLiteral("stress-ng"));
    if (stress.isEmpty())
        return;
    // --cpu 0: as many workers as the machine has cores; the time-out ends
    // them should the test itself be killed.
    load_.setProgram(stress);
    load_.setArguments({QStringLiteral("--cpu"), QStringLiteral("0"), QStringLiteral("--timeout"), QStringLiteral("600s"),
                        QStringLiteral("--quiet")});
    load_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies takes its load with it.
    load_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    load_.start();
    load_.waitForStarted(10000);
}

BusyMachine::~BusyMachine()
{
    if (load_.state() == QProcess::NotRunning)
        return;
    load_.terminate();
    if (!load_.waitForFinished(10000)) {
        load_.kill();
        load_.waitForFinished(10000);
    }
}

}  // namespace testsupport
