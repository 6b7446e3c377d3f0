/*
 * Runs the work against an absolute timetable on the monotonic clock and divides the processor
 * time the calling thread used by the wall time that passed.
 */
#include "PeriodicLoad.h"

#include <cerrno>
#include <ctime>

namespace bench {

namespace {

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

timespec later(timespec moment, double periodSeconds)
{
    // From tv_nsec 700,000,000 a period of 0.5 s gives 1,200,000,000: one second is carried and
    // 200,000,000 stays, within the range clock_nanosleep accepts.
    const long long nanoseconds = moment.tv_nsec + static_cast<long long>(periodSeconds * 1e9);
    moment.tv_sec += time_t(nanoseconds / 1'000'000'000);
    moment.tv_nsec = long(nanoseconds % 1'000'000'000);
    return moment;
}

}  // namespace

double periodicSharePercent(const std::function<void()>& work, double periodSeconds, double lengthSeconds)
{
    const double processorStart = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallStart = seconds(CLOCK_MONOTONIC);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (seconds(CLOCK_MONOTONIC) - wallStart < lengthSeconds) {
        work();
        next = later(next, periodSeconds);
        // The deadline is absolute, so a sleep broken by a signal resumes towards the same moment,
        // and one already past returns at once.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    const double wall = seconds(CLOCK_MONOTONIC) - wallStart;
    return 100.0 * (seconds(CLOCK_THREAD_CPUTIME_ID) - processorStart) / wall;
}

}  // namespace bench
