// Which values read as dates, and the date they read as. The accepted texts
// are the stored forms ("2024/03/05", "2024-03-05 14:05:09") and times of day;
// nothing here looks at the machine's regional settings.
#include "VbRuntime.h"
#include "VbRuntime_internal.h"

#include <QRegularExpression>

#include <cmath>

namespace vb {
namespace detail {
namespace {

std::optional<QTime> timeOf(const QString& hour, const QString& minute, const QString& second)
{
    QTime time(hour.toInt(), minute.toInt(), second.isEmpty() ? 0 : second.toInt());
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression dateTime(QStringLiteral(
        "^[ ]*([0-9]{4})[/-]([0-9]{1,2})[/-]([0-9]{1,2})"
        "(?:[ ]+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?[ ]*$"));
    static const QRegularExpression timeAlone(QStringLiteral("^[ ]*([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?[ ]*$"));

    if (QRegularExpressionMatch m = dateTime.match(text); m.hasMatch()) {
        QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (m.hasCaptured(4)) {
            std::optional<QTime> t = timeOf(m.captured(4), m.captured(5), m.captured(6));
            if (!t)
                return std::nullopt;
            time = *t;
        }
        return QDateTime(date, time);
    }
    if (QRegularExpressionMatch m = timeAlone.match(text); m.hasMatch()) {
        std::optional<QTime> t = timeOf(m.captured(1), m.captured(2), m.captured(3));
        if (!t)
            return std::nullopt;
        return QDateTime(dateZero(), *t);
    }
    return std::nullopt;
}

}  // namespace

std::optional<QDateTime> dateOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return std::nullopt;
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return std::nullopt;
        return value.toDateTime();
    case QMetaType::QTime:
        if (!value.toTime().isValid())
            return std::nullopt;
        return QDateTime(dateZero(), value.toTime());
    case QMetaType::QString:
        return parseDate(value.toString());
    default:
        return std::nullopt;
    }
}

}  // namespace detail

bool IsDate(const QVariant& value)
{
    return detail::dateOf(value).has_value();
}

QDateTime CDate(const QVariant& value)
{
    if (IsNull(value))
        detail::throwInvalidUseOfNull();
    if (std::optional<QDateTime> date = detail::dateOf(value))
        return *date;
    if (std::optional<double> serial = detail::numberOf(value); serial && value.typeId() != QMetaType::QString) {
        // A number as a day count from 1899/12/30, the fraction as the time
        // of day on the clock: date arithmetic (a date plus 1, plus 1/24) moves
        // the calendar and the clock face, never by elapsed seconds, so a day
        // with a daylight-saving change is one day long like any other.
        double days = std::floor(*serial);
        qint64 msecs = qint64(std::llround((*serial - days) * 86400000.0));
        QDate date = detail::dateZero().addDays(qint64(days));
        if (msecs >= 86400000) {  // a fraction that rounds up to the next midnight
            date = date.addDays(1);
            msecs -= 86400000;
        }
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
    }
    detail::throwTypeMismatch();
}

}  // namespace vb
