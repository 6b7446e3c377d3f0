// The stored date form that the data layer reads back as a date and the
// day-end export writes from its digits: only the exact form is taken; any
// other text goes the general way in both.
#include <StoredDate.h>

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(StoredDate, OnlyTheExactStoredFormIsRead)
{
    struct Case {
        const char* text;
        QDate date;  // invalid: not the stored form
        QTime time;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5), QTime(0, 0)},
        {"2024-03-05 14:05:09", QDate(2024, 3, 5), QTime(14, 5, 9)},
        {"2024-02-29 23:59:59", QDate(2024, 2, 29), QTime(23, 59, 59)},
        {"2023-02-29", QDate(), QTime()},
        {"2024-03-05 24:00:00", QDate(), QTime()},
        {"2024/03/05", QDate(), QTime()},
        {"2024-03-05T14:05:09", QDate(), QTime()},
        {"2024-03-05 14:05:09.000", QDate(), QTime()},
        {"2024-3-5 14:05:09", QDate(), QTime()},
        {"2024-03-05 14:05:0x", QDate(), QTime()},
        {"", QDate(), QTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<platform::StoredDate::Moment> read = platform::StoredDate::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(read.has_value(), c.date.isValid());
        if (read) {
            EXPECT_EQ(read->date, c.date);
            EXPECT_EQ(read->time, c.time);
        }
    }
}

}  // namespace
