/*
 * Checks a text's length, separators and digits at fixed positions, the date part in full before
 * the time part, and gives up at the first that does not fit.
 */
#include "StoredDate.h"

namespace platform::StoredDate {
namespace {

// The number written by count digits from at; -1 where one is no digit.
int digitsAt(QStringView text, int at, int count)
{
    int number = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        // Only ASCII digits pass, so a sign or a space gives -1, which no digits can add up to.
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

}  // namespace

std::optional<Moment> parse(QStringView text)
{
    // The length comes first because the fixed indexes below rely on it.
    if ((text.size() != 10 && text.size() != 19) || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    // QDate refuses 2023-02-29, and year 0000 as well.
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    if (text.size() == 10)
        return Moment{QDate(year, month, day), QTime(0, 0)};
    if (text[10] != u' ' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    return Moment{QDate(year, month, day), QTime(hour, minute, second)};
}

}  // namespace platform::StoredDate
