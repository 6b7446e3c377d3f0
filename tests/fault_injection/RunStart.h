// What every fault-injection run does first: it reads its engine argument,
// skips itself when PostgreSQL is asked for and not there, stops on SIGTERM
// or SIGINT, and prints the seed of its random plan, so that FAULT_SEED
// repeats the run.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fault_injection {

// ctest's SKIP_RETURN_CODE of the runs.
constexpr int kSkipped = 77;

// A line of the run's report, written at once.
void out(const QString& line);
inline QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

struct RunStart {
    bool postgres = false;
    unsigned seed = 0;
};

// The run's start from its arguments (the engine first; at least
// argumentCount of them, the program's name included); nothing when it
// cannot run, with exitCode 2 (the usage printed) or kSkipped. A signal
// sets stopRequested from then on.
std::optional<RunStart> startRun(const QStringList& arguments, int argumentCount, const QString& usage,
                                 volatile bool& stopRequested, int& exitCode);

}  // namespace fault_injection
