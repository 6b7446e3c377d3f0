#include "Clock.h"

#include <ctime>

#include <optional>

namespace platform::Clock {
namespace {
std::optional<QDateTime> fixedMoment;
}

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

void setFixed(const QDateTime& moment)
{
    fixedMoment = moment;
}

void advance(qint64 milliseconds)
{
    if (fixedMoment)
        fixedMoment = fixedMoment->addMSecs(milliseconds);
}

void useSystemTime()
{
    fixedMoment.reset();
}

void readLocalZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

}  // namespace platform::Clock
