// The runtime conversions every module formats and reads with.
#include <AppError.h>
#include <VbRuntime.h>

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// A null that still has a type, unlike QVariant(), which has none. CStr, Val and Format treat the
// two alike, but CInt, CDbl and CDate throw 94 for this one, while CInt turns an empty QVariant
// into 0.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());
// The parts are picked to tell pattern letters apart: month 3 and minute 5 show which of the two
// "mm" was read as, hour 14 shows a 24-hour clock, and the single digits show padding.
const QDateTime kMoment(QDate(2024, 3, 5), QTime(14, 5, 9));

// Returns 0 when the conversion throws nothing, so a missing error shows up as a wrong number. An
// exception of another type is not caught here and fails the test through gtest.
long errorNumberOf(const std::function<void()>& conversion)
{
    try {
        conversion();
    } catch (const platform::AppError& error) {
        return error.number();
    }
    return 0;
}

TEST(CStr, WritesTheOrdinaryTextForm)
{
    // Doubles are written to 15 significant digits without an exponent: 0.1 + 0.2, really
    // 0.30000000000000004, gives "0.3", and 123456789012345678.0 ends in 6000. A float needs its
    // own shorter precision, since 0.1f widened to double would show 0.100000001490116. Negative
    // zero loses its sign, and a time of midnight is left out.
    struct Case {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), ""},
        {kNull, ""},
        {QVariant(QMetaType::fromType<double>()), ""},
        {QStringLiteral("abc"), "abc"},
        {true, "True"},
        {false, "False"},
        {5, "5"},
        {qlonglong(-20), "-20"},
        {5.0, "5"},
        {1.5, "1.5"},
        {0.1 + 0.2, "0.3"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "0.00000015"},
        {123456789012345678.0, "123456789012346000"},
        {QVariant(0.1f), "0.1"},
        {QDate(2024, 3, 5), "2024/03/05"},
        {kMoment, "2024/03/05 14:05:09"},
        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "2024/03/05"},
        {QTime(7, 8, 9), "07:08:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vb::CStr(c.value), c.text) << c.text.toStdString();
}

TEST(Val, ReadsTheNumberAtTheStart)
{
    // Blanks are skipped even between digits, so "1 2 3" is 123, and reading stops at the first
    // character that cannot continue the number: "1,234" gives 1. D works as an exponent letter
    // like E, and an exponent without digits is dropped, so "1e" is 1. True gives 0 here, though
    // CInt makes it -1. The long negative number is one past 2^53, which a double cannot hold, so
    // its last digit changes.
    struct Case {
        QVariant value;
        double number;
    } cases[] = {
        {QStringLiteral("12a"), 12},
        {QStringLiteral(" -1.5e2x"), -150},
        {QStringLiteral("1 2 3"), 123},
        {QStringLiteral("\t7\n"), 7},
        {QStringLiteral("1,234"), 1},
        {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral("."), 0},
        {QStringLiteral(".5"), 0.5},
        {QStringLiteral("3."), 3},
        {QStringLiteral("1e"), 1},
        {QStringLiteral("2D2"), 200},
        {QStringLiteral("+4"), 4},
        {QStringLiteral("@20"), 0},
        {QStringLiteral("0012"), 12},
        {QVariant(), 0},
        {kNull, 0},
        {2.5, 2.5},
        {true, 0},
        {QVariant(qint64(-9007199254740993)), -9007199254740992.0},
        {QVariant(42u), 42},
        {QVariant(QMetaType(QMetaType::Int)), 0},  // a NULL whole number
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(vb::Val(c.value), c.number) << vb::CStr(c.value).toStdString();
}

TEST(IsNumeric, TakesTheWholeValue)
{
    for (QVariant yes : {QVariant(5), QVariant(1.5), QVariant(true), QVariant(QStringLiteral(" 12 ")),
                         QVariant(QStringLiteral("-1.5")), QVariant(QStringLiteral("+.5")),
                         QVariant(QStringLiteral("1e3")), QVariant(QStringLiteral("7."))})
        EXPECT_TRUE(vb::IsNumeric(yes)) << vb::CStr(yes).toStdString();
    // Val would read 12 from "12a" and 1 from "1,234", but here one leftover character refuses the
    // whole text. A date is refused too, although CLng converts one to its day number.
    for (QVariant no : {QVariant(), kNull, QVariant(QString()), QVariant(QStringLiteral("12a")),
                        QVariant(QStringLiteral("1,234")), QVariant(QStringLiteral("-")),
                        QVariant(QStringLiteral(".")), QVariant(QStringLiteral("1-2")),
                        QVariant(QStringLiteral("1.2.3")), QVariant(QDate(2024, 3, 5))})
        EXPECT_FALSE(vb::IsNumeric(no)) << vb::CStr(no).toStdString();
}

TEST(CIntAndCLng, RoundHalfToEven)
{
    // A half goes to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. Format differs, rounding
    // 2.5 to 3. Numbers in text follow the same rule, so " 13.5 " gives 14.
    struct Case {
        QVariant value;
        int rounded;
    } cases[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},   {3.5, 4},   {-0.5, 0},  {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {QStringLiteral("12.5"), 12},
        {QStringLiteral(" 13.5 "), 14}, {true, -1}, {QVariant(), 0}, {32767, 32767}, {-32768.4, -32768},
    };
    // Each row stays within the 16-bit range of CInt, so one table can serve both conversions.
    for (const Case& c : cases) {
        EXPECT_EQ(vb::CInt(c.value), c.rounded) << vb::CStr(c.value).toStdString();
        EXPECT_EQ(vb::CLng(c.value), c.rounded) << vb::CStr(c.value).toStdString();
    }
    EXPECT_EQ(vb::CLng(2147483647.0), 2147483647);
    // Dates count as days from 1899/12/30, which is day 0.
    EXPECT_EQ(vb::CLng(QDate(2024, 3, 5)), 45356);
}

TEST(CIntAndCLng, ThrowTheRuntimeErrors)
{
    // The range is checked on the rounded value: 32767.5 goes to the even 32768, one past the
    // limit, while -32768.4 in the table above still fits.
    EXPECT_EQ(errorNumberOf([] { vb::CInt(32767.5); }), 6);
    EXPECT_EQ(errorNumberOf([] { vb::CInt(-32769); }), 6);
    EXPECT_EQ(errorNumberOf([] { vb::CLng(2147483648.0); }), 6);
    EXPECT_EQ(errorNumberOf([] { vb::CInt(QStringLiteral("abc")); }), 13);
    // A QVariant made from a null QString holds a value, so it counts as text that is no number
    // (13) and not as Null (94).
    EXPECT_EQ(errorNumberOf([] { vb::CLng(QString()); }), 13);
    EXPECT_EQ(errorNumberOf([] { vb::CInt(kNull); }), 94);
    EXPECT_EQ(errorNumberOf([] { vb::CDbl(kNull); }), 94);
}

TEST(IsDate, AcceptsTheStoredFormsAndTimes)
{
    // A time alone lands on day 0, 1899/12/30. Days that the calendar lacks, hour 24, two-digit
    // years and dates without separators are refused. So is the plain number 45000, although CDate
    // itself accepts day numbers.
    struct Case {
        QVariant value;
        QDateTime date;   // invalid: no date
    } cases[] = {
        {QStringLiteral("2024/03/05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {QStringLiteral("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {QStringLiteral(" 2024/3/5 "), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {QStringLiteral("2024-03-05 14:05"), QDateTime(QDate(2024, 3, 5), QTime(14, 5))},
        {QStringLiteral("2024/03/05 14:05:09"), kMoment},
        {QStringLiteral("14:05:09"), QDateTime(QDate(1899, 12, 30), QTime(14, 5, 9))},
        {QStringLiteral("9:30"), QDateTime(QDate(1899, 12, 30), QTime(9, 30))},
        {QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {kMoment, kMoment},
        {QStringLiteral("2024/02/30"), {}},
        {QStringLiteral("2023/02/29"), {}},
        {QStringLiteral("2024/03/05 24:00"), {}},
        {QStringLiteral("20240305"), {}},
        {QStringLiteral("24/03/05"), {}},
        {QStringLiteral("abc"), {}},
        {QString(), {}},
        {45000, {}},
        {QVariant(), {}},
        {kNull, {}},
        {QVariant(QDate()), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vb::IsDate(c.value), c.date.isValid()) << vb::CStr(c.value).toStdString();
        // CDate throws for text that is no date, so only rows with a valid date are compared.
        if (c.date.isValid()) {
            EXPECT_EQ(vb::CDate(c.value), c.date) << vb::CStr(c.value).toStdString();
        }
    }
    EXPECT_EQ(errorNumberOf([] { vb::CDate(QStringLiteral("abc")); }), 13);
    EXPECT_EQ(errorNumberOf([] { vb::CDate(kNull); }), 94);
    // The fraction is the part of the day: 45356 is 2024/03/05 and .5 is noon.
    EXPECT_EQ(vb::CDate(45356.5), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
}

// Date arithmetic is done on day numbers (CDbl, then CDate): a date plus 1
// is the next day at the same time on the clock, a date plus 1/24 one hour
// later on the clock, and a difference counts clock hours, in whatever zone
// the store's machine is set to, also on the days its clock changes.
class DaylightSavingDay : public ::testing::Test {
protected:
    // TZ belongs to the whole process, so it is put back for the tests that run afterwards.
    void TearDown() override
    {
        // qgetenv returns an empty array both for an unset and for an empty TZ, so the flag
        // decides between restoring and removing it.
        if (hadZone)
            qputenv("TZ", previousZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Must run before the conversions it is meant to affect; a null zone leaves the current one in
    // place.
    void useZone(const char* zone)
    {
        if (!zone)
            return;
        qputenv("TZ", zone);
        // The C library reads TZ again here, so the variable has to be set first.
        tzset();
    }
    // Both fields are filled when gtest builds the fixture, before the test body can change TZ.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousZone = qgetenv("TZ");
};

TEST_F(DaylightSavingDay, ArithmeticOnDayNumbersKeepsTheClockTime)
{
    // The rows cross a clock change or start or end beside one. From midnight on 2024/03/10, 3.0 /
    // 24 must show 03:00 though only two hours pass; from 23:00 on 2024/11/02, 4.0 / 24 must show
    // 03:00 though five pass. Adding elapsed seconds would miss both.
    struct Case {
        const char* zone;
        QDateTime from;
        double days;
        QDateTime to;
    } cases[] = {
        // New York springs forward at 02:00 on 2024/03/10 and falls back at 02:00 on 2024/11/03.
        {"America/New_York", {QDate(2024, 3, 9), QTime(5, 0)}, 1, {QDate(2024, 3, 10), QTime(5, 0)}},
        {"America/New_York", {QDate(2024, 3, 10), QTime(1, 30)}, 1, {QDate(2024, 3, 11), QTime(1, 30)}},
        {"America/New_York", {QDate(2024, 3, 10), QTime(0, 0)}, 3.0 / 24, {QDate(2024, 3, 10), QTime(3, 0)}},
        {"America/New_York", {QDate(2024, 11, 2), QTime(23, 0)}, 4.0 / 24, {QDate(2024, 11, 3), QTime(3, 0)}},
        {"America/New_York", {QDate(2024, 11, 4), QTime(6, 0)}, -1, {QDate(2024, 11, 3), QTime(6, 0)}},
        // London: forward at 01:00 on 2024/03/31, back at 02:00 on 2024/10/27.
        {"Europe/London", {QDate(2024, 3, 30), QTime(12, 0)}, 1, {QDate(2024, 3, 31), QTime(12, 0)}},
        {"Europe/London", {QDate(2024, 10, 27), QTime(0, 0)}, 0.5, {QDate(2024, 10, 27), QTime(12, 0)}},
    };
    for (const Case& c : cases) {
        useZone(c.zone);
        const QString what = QString::fromLatin1(c.zone) + u' ' + c.from.toString(Qt::ISODate) + u' ' + QString::number(c.days);
        // Fractions such as 4.0 / 24 have no exact binary form, so CDate has to round the sum to
        // the intended clock time for this equality to hold.
        EXPECT_EQ(vb::CDate(vb::CDbl(c.from) + c.days), c.to) << what.toStdString();
        // Format gets the bare day number and must reach the same clock time without a CDate in
        // between.
        EXPECT_EQ(vb::Format(vb::CDbl(c.from) + c.days, QStringLiteral("YYYY/MM/DD hh:mm")),
                  c.to.toString(QStringLiteral("yyyy/MM/dd HH:mm")))
            << what.toStdString();
    }

    // A difference in hours counts the clock: midnight to noon is 12 hours on
    // both changing days, though 11 and 13 hours pass.
    useZone("America/New_York");
    for (const QDate day : {QDate(2024, 3, 10), QDate(2024, 11, 3)}) {
        // The day numbers differ by exactly 0.5, and times 24 that is 12.
        const double hours = (vb::CDbl(QDateTime(day, QTime(12, 0))) - vb::CDbl(QDateTime(day, QTime(0, 0)))) * 24;
        EXPECT_DOUBLE_EQ(hours, 12) << day.toString(Qt::ISODate).toStdString();
    }
}

struct FormatCase {
    QVariant value;
    // UTF-8 text, since some patterns contain Chinese characters; the test decodes it with
    // fromUtf8.
    const char* pattern;
    QString text;
};

const FormatCase kFormatCases[] = {
    // Dates and times
    {kMoment, "YYYY/MM/DD", "2024/03/05"},
    {kMoment, "yyyy/MM/dd", "2024/03/05"},
    {kMoment, "YYYYMMDD", "20240305"},
    {kMoment, "YYMMDD", "240305"},
    {kMoment, "YYYY/MM", "2024/03"},
    {kMoment, "MMDD", "0305"},
    {kMoment, "yyyy-MM-dd", "2024-03-05"},
    {kMoment, "hh:mm", "14:05"},
    {kMoment, "HH:mm", "14:05"},
    {kMoment, "HH:nn", "14:05"},
    {kMoment, "hhmm", "1405"},
    {kMoment, "hh:mm:ss", "14:05:09"},
    {kMoment, "MM/DD hh:mm", "03/05 14:05"},
    {kMoment, "YYYY/MM/DD hh:mm:ss", "2024/03/05 14:05:09"},
    {kMoment, "YYYY/MM/DD HH:mm:SS", "2024/03/05 14:05:09"},
    {kMoment, "yyyy/mm/dd HH:mm:ss", "2024/03/05 14:05:09"},
    {kMoment, "YYYY-MM-DD hh:mm:ss", "2024-03-05 14:05:09"},
    {kMoment, "YYMMDD_hhmm", "240305_1405"},
    {kMoment, "YYYYMMDD-HHmmSS", "20240305-140509"},
    {kMoment, "mm:ss", "05:09"},
    {kMoment, "MM月DD日", "03月05日"},
    {kMoment, "m/d h:n:s", "3/5 14:5:9"},
    {kMoment, "\\hh \"mm\"", "h14 mm"},
    {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 0)), "hh:mm", "07:08"},
    {QStringLiteral("14:05:09"), "hh:mm", "14:05"},
    {QStringLiteral("09:30"), "hhmm", "0930"},
    {QStringLiteral("2024/03/05"), "YYYYMMDD", "20240305"},
    {QStringLiteral("abc"), "hh:mm", "abc"},
    {QTime(23, 59, 58), "hh:mm:ss", "23:59:58"},
    {45356.5, "YYYY/MM/DD hh:mm", "2024/03/05 12:00"},
    // Numbers
    {7, "0000", "0007"},
    {12345, "0000", "12345"},
    {0, "0000", "0000"},
    {7, "000", "007"},
    {1234, "000", "1234"},
    {5, "00", "05"},
    {5, "-000", "-005"},
    {-5, "0000", "-0005"},
    {QStringLiteral("12"), "0000", "0012"},
    {QStringLiteral(" 7 "), "0000", "0007"},
    {QStringLiteral("abc"), "0000", "abc"},
    {1234.6, "#,##0", "1,235"},
    {1234, "#,##0", "1,234"},
    {-1234, "#,##0", "-1,234"},
    {1234567.891, "#,##0", "1,234,568"},
    {0, "#,##0", "0"},
    {999.5, "#,##0", "1,000"},
    {123, "#,##0", "123"},
    {1234.5, "#,##0.00", "1,234.50"},
    {0.005, "#,##0.00", "0.01"},
    {1.005, "0.00", "1.01"},
    {2.675, "0.00", "2.68"},
    {-0.004, "0.00", "0.00"},
    {-0.4, "0", "0"},
    {2.5, "0", "3"},
    {3.5, "0", "4"},
    {-2.5, "0", "-3"},
    {0, "#", ""},
    {12, "#", "12"},
    {0.5, "#.##", ".5"},
    {12, "##0", "12"},
    {0.25, "0%", "25%"},
    {3, "0 元", "3 元"},
    {5, "0;(0)", "5"},
    {-5, "0;(0)", "(5)"},
    {0, "0;(0);零", "零"},
    {5, "\"none\"", "none"},
    {true, "0", "-1"},
    {1e20, "0", "100000000000000000000"},
    {1.5, "", "1.5"},
    {QVariant(), "0000", ""},
    {kNull, "0000", ""},
};

TEST(Format, WritesThePatternsThePartsUse)
{
    for (const FormatCase& c : kFormatCases)
        EXPECT_EQ(vb::Format(c.value, QString::fromUtf8(c.pattern)), c.text)
            << vb::CStr(c.value).toStdString() << " with " << c.pattern;
}

TEST(Format, IgnoresTheMachinesLocale)
{
    // Holds the default locale for the last line to restore. The checks between are EXPECTs, which
    // carry on after a failure, so the restore is still reached; a failing ASSERT would return
    // before it.
    QLocale previous;
    // German swaps the two marks, so a conversion that followed the locale would write 1.234,50
    // and accept "1,5" as a number.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(vb::Format(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1,234.50"));
    EXPECT_EQ(vb::CStr(1.5), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(vb::Val(QStringLiteral("1.5")), 1.5);
    EXPECT_FALSE(vb::IsNumeric(QStringLiteral("1,5")));
    EXPECT_EQ(vb::Format(kMoment, QStringLiteral("YYYY/MM/DD hh:mm")), QStringLiteral("2024/03/05 14:05"));
    QLocale::setDefault(previous);
}

}  // namespace
