// The text form in which the store keeps a date: "YYYY-MM-DD HH:MM:SS", or
// "YYYY-MM-DD" for a date at midnight. SQLite keeps its date columns as that
// text, every writer binds it so, and PostgreSQL reads it as a timestamp.
// The data layer turns such a column back into a date, and the day-end
// export writes it out from its digits; both read it here.
#pragma once

#include <QDate>
#include <QStringView>
#include <QTime>

#include <optional>

namespace platform::StoredDate {

struct Moment {
    QDate date;
    QTime time;  // 00:00:00 for the date-only form
};

// The date and time of a text in exactly the stored form; nothing for any
// other text (another separator, a fraction of a second, a day that does not
// exist). Read digit by digit: QDateTime::fromString builds a parser per
// call, which a day-end export of 100,000 rows felt.
std::optional<Moment> parse(QStringView text);

}  // namespace platform::StoredDate
