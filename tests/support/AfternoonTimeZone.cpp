#include "AfternoonTimeZone.h"

#include <QFileInfo>

#include <cstdlib>
#include <ctime>

namespace testsupport {

QString useAnAfternoonTimeZone(int lastingSeconds)
{
    // Some eight hours apart, so that one of them is in its afternoon at
    // any hour of the world's day.
    const char* const zones[] = {"Asia/Taipei", "Pacific/Auckland", "Asia/Kolkata", "Europe/Berlin",
                                 "America/New_York", "Pacific/Honolulu"};
    const std::time_t now = std::time(nullptr);
    for (const char* zone : zones) {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            continue;
        ::setenv("TZ", zone, 1);
        ::tzset();
        std::tm local{};
        const std::time_t end = now + lastingSeconds;
        ::localtime_r(&now, &local);
        const int startHour = local.tm_hour;
        ::localtime_r(&end, &local);
        if (startHour >= 12 && local.tm_hour >= 12 && local.tm_hour < 22)
            return QString::fromLatin1(zone);
    }
    ::setenv("TZ", "Asia/Taipei", 1);
    ::tzset();
    return QStringLiteral("Asia/Taipei");
}

}  // namespace testsupport
