#include "Clock.h"

#include <ctime>

#include <optional>

namespace platform::Clock {
namespace {
std::optional<QDateTime> fixedMoment;
std::chrono::milliseconds steadyAdvance{0};
}  // namespace

QDateTime now()
{
    return fixedMoment ? *fixedMoment : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

double secondsSinceMidnight()
{
    return now().time().msecsSinceStartOfDay() / 1000.0;
}

qint64 fileTimeNow()
{
    if (fixedMoment)
        return fixedMoment->toMSecsSinceEpoch() * 1'000'000;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::chrono::steady_clock::time_point steadyNow()
{
    return std::chrono::steady_clock::now() + steadyAdvance;
}

void setFixed(const QDateTime& moment)
{
    fixedMoment = moment;
}

void advance(qint64 milliseconds)
{
    if (fixedMoment)
        fixedMoment = fixedMoment->addMSecs(milliseconds);
    steadyAdvance += std::chrono::milliseconds(milliseconds);
}

void useSystemTime()
{
    fixedMoment.reset();
    steadyAdvance = std::chrono::milliseconds(0);
}

void readLocalZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

}  // namespace platform::Clock
