// Dates: SQL date literals, display and entry forms, the ROC calendar.
#include "TestSupport.h"

#include <VbRuntime.h>
#include <basBase.h>

namespace {

// Holds the type QString but no value, so it is null yet still typed. QVariant() has no type at
// all, and the tests pass both because callers can produce either.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());
// Month, day and second have one digit, so a missing leading zero shows up in the expected texts.
const QDateTime kMoment(QDate(2024, 3, 5), QTime(14, 5, 9));   // a Tuesday
const QDateTime kMidnight(QDate(2024, 3, 5), QTime(0, 0));

// The clock stands at kMoment; the library's date globals at their start-up
// defaults.
class Dates : public testsupport::ProgramFolderTest {
protected:
    // The three globals are shared by the whole process and many tests overwrite them, so they are
    // set again before each test and no result depends on the order of the tests.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        basBase::gDateQuote = QStringLiteral("'");
        basBase::gCalendar = QStringLiteral("YYYY/MM/DD");
        basBase::gDateSep = QStringLiteral("/");
    }
    // The quote goes back to ' while calendar and separator are left empty, which is not what
    // SetUp gives them. A test outside this fixture must set the two itself.
    void TearDown() override
    {
        basBase::gDateQuote = QStringLiteral("'");
        basBase::gCalendar.clear();
        basBase::gDateSep.clear();
        ProgramFolderTest::TearDown();
    }
};

// The quote global picks the dialect. With ' the date is written with dashes and a midnight time
// is dropped; with # or no quote it is written with slashes and the time stays, even 00:00:00. The
// provider MSDAORA, in exactly this case, overrides the quote and gives TO_DATE. What is no date,
// the number 45000 included, becomes a bare NULL without quotes.
TEST_F(Dates, QuotDateWritesTheDialectsLiteral)
{
    struct Case {
        const char* quote;
        // An empty {} for the provider is an invalid QVariant, which leaves the choice of dialect
        // to the quote global.
        QVariant value, provider;
        QString literal;
    } cases[] = {
        {"'", kMoment, {}, "'2024-03-05 14:05:09'"},
        {"'", kMidnight, {}, "'2024-03-05'"},
        {"'", QDate(2024, 3, 5), {}, "'2024-03-05'"},
        {"'", QStringLiteral("2024/03/05 14:05"), {}, "'2024-03-05 14:05:00'"},
        {"'", QStringLiteral("2024/3/5"), {}, "'2024-03-05'"},
        {"#", kMoment, {}, "#2024/03/05 14:05:09#"},
        {"#", kMidnight, {}, "#2024/03/05 00:00:00#"},
        {"", kMoment, {}, "2024/03/05 14:05:09"},
        {"TO_DATE", kMoment, {}, "TO_DATE('2024/03/05 14:05:09','YYYY/MM/DD HH24:MI:SS')"},
        {"'", kMoment, QStringLiteral("MSDAORA"), "TO_DATE('2024/03/05 14:05:09','YYYY/MM/DD HH24:MI:SS')"},
        {"#", kMoment, QStringLiteral("MSDAORA"), "TO_DATE('2024/03/05 14:05:09','YYYY/MM/DD HH24:MI:SS')"},
        {"'", kMoment, QStringLiteral("msdaora"), "'2024-03-05 14:05:09'"},
        {"'", QStringLiteral("abc"), {}, "NULL"},
        {"'", QString(), {}, "NULL"},
        {"'", kNull, {}, "NULL"},
        {"'", QVariant(), {}, "NULL"},
        {"'", 45000, {}, "NULL"},
        {"'", QStringLiteral("2024/02/30"), {}, "NULL"},
    };
    for (const Case& c : cases) {
        basBase::gDateQuote = QString::fromLatin1(c.quote);
        EXPECT_EQ(basBase::QuotDate(c.value, c.provider), c.literal) << c.literal.toStdString();
    }
    // A value that is no date turns into NULL silently; no box may appear for it.
    EXPECT_TRUE(shownMessages.isEmpty());
}

// Ties two routines together: under the ' dialect, QuotDate must give StoredDateText between
// quotes. If one of them changes its form alone, texts written by one no longer match those
// written by the other.
TEST_F(Dates, TheQuotedFormIsTheStoredForm)
{
    for (const QDateTime& moment : {kMoment, kMidnight, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))}) {
        QString stored = basBase::StoredDateText(moment);
        EXPECT_EQ(basBase::QuotDate(moment), u'\'' + stored + u'\'');
        // The stored text reads back as the same moment.
        EXPECT_EQ(vb::CDate(stored), moment);
    }
    EXPECT_EQ(basBase::StoredDateText(kMoment), QStringLiteral("2024-03-05 14:05:09"));
    EXPECT_EQ(basBase::StoredDateText(kMidnight), QStringLiteral("2024-03-05"));
    // Unlike QuotDate, which writes NULL, the stored form of a non-date is an empty text.
    EXPECT_EQ(basBase::StoredDateText(QStringLiteral("x")), QString());
}

// CC stands for the ROC year, which is the Gregorian year less 1911: 2024 - 1911 = 113. Patterns
// are matched with their case, so "cc/mm/dd" is not the ROC pattern and falls back to the calendar
// global.
TEST_F(Dates, DBDateDispWritesTheCalendarsForm)
{
    struct Case {
        QVariant pattern;
        QString text;
    } cases[] = {
        {QStringLiteral("CCMMDD"), "1130305"},
        {QStringLiteral("YYYY/MM"), "2024/03"},
        {QStringLiteral("YYMMDD"), "240305"},
        {QStringLiteral("CC/MM/DD"), "113/03/05"},
        {QStringLiteral("YYYY/MM/DD"), "2024/03/05"},
        {QStringLiteral("YY/MM/DD"), "24/03/05"},
        {QVariant(), "2024/03/05"},
        // Any other pattern formats with the Calendar setting itself.
        {QStringLiteral("cc/mm/dd"), "2024/03/05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::DBDateDisp(kMoment, c.pattern), c.text) << c.text.toStdString();

    // The separator global replaces the slashes of CC/MM/DD, but YYYY/MM keeps its slash whatever
    // the setting.
    basBase::gDateSep = QStringLiteral("-");
    EXPECT_EQ(basBase::DBDateDisp(kMoment, QStringLiteral("CC/MM/DD")), QStringLiteral("113-03-05"));
    EXPECT_EQ(basBase::DBDateDisp(kMoment, QStringLiteral("YYYY/MM")), QStringLiteral("2024/03"));
    basBase::gCalendar = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(basBase::DBDateDisp(kMoment), QStringLiteral("2024-03-05"));
    // 1999 - 1911 = 88, and the year is not padded to three digits, so this text has six digits
    // where 2024 gives seven.
    EXPECT_EQ(basBase::DBDateDisp(QDate(1999, 12, 31), QStringLiteral("CCMMDD")), QStringLiteral("881231"));
    EXPECT_EQ(basBase::DBDateDisp(QStringLiteral("abc")), QString());
    EXPECT_EQ(basBase::DBDateDisp(kNull), QString());
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The calendar global says how the entry is read. ROC years gain 1911 (99 becomes 2010, 100
// becomes 2011) and YY years here gain 2000. An entry of the wrong length or with an impossible
// day gives an empty text. The separators need not match the pattern: "2024/03/05" passes under
// yyyy-MM-DD and keeps its slashes. With its two blanks " 2024/3/5 " is ten characters long, so it
// passes the length test and is trimmed afterwards.
TEST_F(Dates, DBDateSaveTurnsTheEntryIntoTheStoredForm)
{
    struct Case {
        const char* calendar;
        QVariant entry;
        QString stored;
    } cases[] = {
        {"CC/MM/DD", QStringLiteral("88/12/31"), "1999/12/31"},
        {"CC/MM/DD", QStringLiteral("99/12/31"), "2010/12/31"},
        {"CC/MM/DD", QStringLiteral("113/03/05"), "2024/03/05"},   // three-digit ROC years are taken
        {"CC/MM/DD", QStringLiteral("100/01/01"), "2011/01/01"},
        {"CC/MM/DD", QStringLiteral("113/02/30"), ""},
        {"CC/MM/DD", QStringLiteral("ab/12/31"), ""},
        {"CC/MM/DD", QStringLiteral("8/12/31"), ""},
        {"CC/MM/DD", QStringLiteral("1130305"), ""},
        {"YYYY/MM/DD", QStringLiteral("2024/03/05"), "2024/03/05"},
        {"YYYY/MM/DD", QStringLiteral("2024/3/5"), ""},
        {"YYYY/MM/DD", QStringLiteral("2024/02/30"), ""},
        {"YYYY/MM/DD", QStringLiteral(" 2024/3/5 "), "2024/3/5"},   // the length counts as passed
        {"YYYY-MM-DD", QStringLiteral("2024-03-05"), "2024-03-05"},
        {"yyyy-MM-dd", QStringLiteral("2024-03-05"), "2024-03-05"},
        {"yyyy-MM-DD", QStringLiteral("2024/03/05"), "2024/03/05"},
        {"YY/MM/DD", QStringLiteral("24/03/05"), "2024/03/05"},
        {"YY/MM/DD", QStringLiteral(" 24/03/05 "), "2024/03/05"},
        {"YY/MM/DD", QStringLiteral("24/13/05"), ""},
        {"YYMMDD", QStringLiteral("240305"), ""},
        {"YY/MM/DD", kNull, ""},
    };
    for (const Case& c : cases) {
        basBase::gCalendar = QString::fromLatin1(c.calendar);
        EXPECT_EQ(basBase::DBDateSave(c.entry), c.stored) << c.calendar << " " << vb::CStr(c.entry).toStdString();
    }
    EXPECT_TRUE(shownMessages.isEmpty());

    // Null is silent under YY/MM/DD, as the last row shows, but under the ROC calendar it also
    // raises an error box. Both return an empty text.
    basBase::gCalendar = QStringLiteral("CC/MM/DD");
    EXPECT_EQ(basBase::DBDateSave(kNull), QString());
    // ASSERT stops the test here when no box came, since the next line would index an empty list.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(DBDateSave)")));
}

// ROCSDate and ROCDate6 give the same text, seven digits long from ROC year 100 on. A text
// argument is first read as a date: "2012-05-03" gives 2012 - 1911 = 101.
TEST_F(Dates, RocTextsOfADate)
{
    EXPECT_EQ(basBase::ROCSDate(kMoment), QStringLiteral("1130305"));
    EXPECT_EQ(basBase::ROCDate6(kMoment), QStringLiteral("1130305"));
    EXPECT_EQ(basBase::ROCSDate(QDate(1999, 12, 31)), QStringLiteral("881231"));
    EXPECT_EQ(basBase::ROCDate8(kMoment), QStringLiteral("113/03/05"));
    EXPECT_EQ(basBase::ROCDate8(QStringLiteral("2012-05-03")), QStringLiteral("101/05/03"));
    EXPECT_EQ(basBase::ROCDate12(kMoment), QStringLiteral("113年03月05日"));
    EXPECT_EQ(basBase::ROCDate12(QDate(2010, 1, 2)), QStringLiteral("99年01月02日"));
    // Null gives the blank form, two spaces for each number, and counts as no error here.
    EXPECT_EQ(basBase::ROCDate12(kNull), QStringLiteral("  年  月  日"));
    // Without an argument: today by the clock.
    EXPECT_EQ(basBase::ROCSDate(), QStringLiteral("1130305"));
    EXPECT_EQ(basBase::ROCDate8(), QStringLiteral("113/03/05"));
    EXPECT_EQ(basBase::ROCDate12(), QStringLiteral("113年03月05日"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

// Each failing call returns an empty text and shows one box that names its own procedure, so the
// boxes are checked in call order. Null is an error for ROCDate6, although ROCDate12 accepts it.
TEST_F(Dates, RocTextsOfANonDateShowTheErrorBox)
{
    EXPECT_EQ(basBase::ROCSDate(QStringLiteral("abc")), QString());
    EXPECT_EQ(basBase::ROCDate6(kNull), QString());
    EXPECT_EQ(basBase::ROCDate8(QStringLiteral("abc")), QString());
    EXPECT_EQ(basBase::ROCDate12(QStringLiteral("abc")), QString());
    ASSERT_EQ(shownMessages.size(), 4);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(ROCSDate)")));
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("(ROCDate6)")));
    EXPECT_TRUE(shownMessages[2].contains(QStringLiteral("(ROCDate8)")));
    EXPECT_TRUE(shownMessages[3].contains(QStringLiteral("(ROCDate12)")));
}

// The reverse of ROCDate8: 113 + 1911 = 2024. Month and day must have two digits, and dashes are
// read as well, though the result has slashes. Anything else gives an empty text without a box.
TEST_F(Dates, ROCToDateReadsTwoAndThreeDigitYears)
{
    struct Case {
        QVariant text;
        QString date;
    } cases[] = {
        {QStringLiteral("113/03/05"), "2024/03/05"},
        {QStringLiteral("88/12/31"), "1999/12/31"},
        {QStringLiteral("113-03-05"), "2024/03/05"},
        {QStringLiteral("113/02/30"), ""},
        {QStringLiteral("1130305"), ""},
        {QStringLiteral("abc/03/05"), ""},
        {QStringLiteral("113/3/5"), ""},
        {QString(), ""},
        {kNull, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::ROCToDate(c.text), c.date) << vb::CStr(c.text).toStdString();
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(Dates, CWeekDayNamesTheDayInChinese)
{
    const char* names[] = {"一", "二", "三", "四", "五", "六", "日"};
    // The days run from 4 to 10 March, Monday to Sunday, in step with the names array.
    for (int i = 0; i < 7; ++i)   // 2024/03/04 is a Monday
        EXPECT_EQ(basBase::CWeekDay(QDate(2024, 3, 4 + i)).toString(), QString::fromUtf8(names[i]));
    EXPECT_EQ(basBase::CWeekDay(kMoment).toString(), QStringLiteral("二"));
    EXPECT_EQ(basBase::CWeekDay(QStringLiteral("abc")).toString(), QString());
    EXPECT_EQ(basBase::CWeekDay(kNull).toString(), QString());
}

// Only the length decides: six characters split 2-2-2, eight split 4-2-2, a text that already has
// its separators stays as it is, and a length such as four gives an empty text. With an empty
// separator the text comes back unchanged, so "2403" survives there.
TEST_F(Dates, DateAddSepPutsTheSeparatorIn)
{
    struct Case {
        const char* separator;
        QVariant text;
        QString result;
    } cases[] = {
        {"/", QStringLiteral("240305"), "24/03/05"},
        {"/", QStringLiteral("20240305"), "2024/03/05"},
        {"/", QStringLiteral("2024/03/05"), "2024/03/05"},
        {"/", QStringLiteral("2403"), ""},
        {"/", QString(), ""},
        {"-", QStringLiteral("20240305"), "2024-03-05"},
        {"", QStringLiteral("20240305"), "20240305"},
        {"", QStringLiteral("2403"), "2403"},
        {"", QString(), ""},
    };
    for (const Case& c : cases) {
        basBase::gDateSep = QString::fromLatin1(c.separator);
        EXPECT_EQ(basBase::dateAddSep(c.text), c.result) << vb::CStr(c.text).toStdString();
    }
}

}  // namespace
