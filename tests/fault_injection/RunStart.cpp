/*
 * Checks the arguments and the engine first, then sets what the whole run shares: the state folder
 * that child programs inherit, signal handlers that only raise the caller's flag, and the seed.
 */
#include "RunStart.h"

#include "Stores.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace fault_injection {

namespace {

volatile bool* stopFlag = nullptr;

void stopOnSignal(int)
{
    if (stopFlag)
        *stopFlag = true;
}

}  // namespace

void out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

std::optional<RunStart> startRun(const QStringList& arguments, int argumentCount, const QString& usage,
                                 volatile bool& stopRequested, int& exitCode)
{
    if (arguments.size() < argumentCount) {
        out(QStringLiteral("usage: ") + usage);
        exitCode = 2;
        return std::nullopt;
    }
    RunStart start;
    start.postgres = arguments[1].toLower() == u"postgresql";
    if (start.postgres && (qEnvironmentVariable("ZAN_TEST_SKIP_PG") == u"1" || !postgreSQLInstalled())) {
        out(QStringLiteral("skipped: no PostgreSQL server for this run"));
        exitCode = kSkipped;
        return std::nullopt;
    }
    // The programs' own marks of the stores they use (kept under the user's
    // state folder) stay with the run.
    static QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    // Set before the handlers are installed, as stopOnSignal() reaches the flag only through this
    // pointer.
    stopFlag = &stopRequested;
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);

    bool seedGiven = false;
    // An unset or non-numeric FAULT_SEED leaves seedGiven false.
    start.seed = unsigned(qEnvironmentVariableIntValue("FAULT_SEED", &seedGiven));
    // The pid helps runs started in the same millisecond to differ; the mask keeps 31 bits, so the
    // printed seed fits the int that FAULT_SEED is read as.
    if (!seedGiven)
        start.seed = unsigned((QDateTime::currentMSecsSinceEpoch() ^ (qint64(::getpid()) << 16)) & 0x7fffffff);
    out(QStringLiteral("seed: %1 (FAULT_SEED=%1 repeats this run)").arg(start.seed));
    return start;
}

}  // namespace fault_injection
