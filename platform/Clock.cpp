/*
 * Answers every question about the time from a fixed moment when one is set, else from the system
 * clock, to which now() adds an offset read from a file. today() and secondsSinceMidnight() are
 * taken from now() and so follow both, while fileTimeNow() follows the fixed moment but not the
 * offset. The steady time runs apart from these, moved on by advance() until useSystemTime() sets
 * it back.
 */
#include "Clock.h"

#include <QFile>
#include <QMutex>

#include <ctime>

#include <optional>

namespace platform::Clock {
namespace {
std::optional<QDateTime> fixedMoment;
std::chrono::milliseconds steadyAdvance{0};

// ZAN_CLOCK_OFFSET_FILE, looked at again a quarter second after the last
// look: now() is asked many times a second, from more than one thread.
constexpr auto kOffsetLookInterval = std::chrono::milliseconds(250);
QMutex offsetLock;
std::chrono::steady_clock::time_point offsetLookedAt;
// False makes the next look read the file whatever the interval; useSystemTime() clears it for
// that.
bool offsetLooked = false;
qint64 offsetSeconds = 0;

qint64 systemClockOffsetSeconds()
{
    const QMutexLocker locked(&offsetLock);
    const auto lookAt = std::chrono::steady_clock::now();
    if (offsetLooked && lookAt - offsetLookedAt < kOffsetLookInterval)
        return offsetSeconds;
    offsetLooked = true;
    offsetLookedAt = lookAt;
    // Zero first, so that an unset variable or a file that does not open means no offset, not the
    // last one read.
    offsetSeconds = 0;
    const QString path = qEnvironmentVariable("ZAN_CLOCK_OFFSET_FILE");
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
        offsetSeconds = file.read(32).trimmed().toLongLong();
    return offsetSeconds;
}
}  // namespace

QDateTime now()
{
    if (fixedMoment)
        return *fixedMoment;
    const qint64 offset = systemClockOffsetSeconds();
    return offset == 0 ? QDateTime::currentDateTime() : QDateTime::currentDateTime().addSecs(offset);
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
    // Milliseconds to nanoseconds: 1,500 ms become 1,500,000,000.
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
    const QMutexLocker locked(&offsetLock);
    offsetLooked = false;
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
