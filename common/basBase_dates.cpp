// Dates: the SQL date literal of the connected database's dialect, the
// display and entry forms that the Calendar setting prescribes, and the
// Taiwanese (ROC) calendar, whose year is the Gregorian year minus 1911.
// Every date text is built with vb::Format, so no routine depends on the
// machine's regional settings.
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Clock.h>

namespace basBase {
namespace {

constexpr int kRocYearOffset = 1911;

// The mask pads to two digits but never cuts, so the width varies: 1999 gives "88", 2024 gives
// "113" and 1912 gives "01". Whatever is built on this text is one character longer from 2011 on.
QString rocYear(const QDate& date)
{
    return vb::Format(date.year() - kRocYearOffset, QStringLiteral("00"));
}

// The date an optional argument means: today when it is absent.
QDate dateArgument(const QVariant& value)
{
    // Only an absent argument means today; any other value goes to the conversion, and its time of
    // day is dropped.
    if (vb::IsEmpty(value))
        return platform::Clock::today();
    return vb::CDate(value).date();
}

QString oracleLiteral(const QDateTime& moment)
{
    // Two masks with different rules meet here: in the first, for vb::Format, mm after hh means
    // minutes; the second is Oracle's own, where minutes are MI and the 24-hour clock is HH24.
    // Both must describe the same layout, as in TO_DATE('2024/03/05 14:07:09','YYYY/MM/DD
    // HH24:MI:SS').
    return QStringLiteral("TO_DATE('") + vb::Format(moment, QStringLiteral("YYYY/MM/DD hh:mm:ss")) +
           QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
}

bool allDigits(const QString& text)
{
    // An empty text has no character to fail the loop, so it is refused here.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "YYYY/MM/DD" from an ROC year text and the month and day texts, or "" when
// the year is no number or the whole is no valid date.
QString gregorianFromRoc(const QString& year, const QString& month, const QString& day)
{
    // toInt alone would let a sign or surrounding blanks through, so the year is checked digit by
    // digit first.
    if (!allDigits(year))
        return {};
    // "113", "03", "05" become "2024/03/05". Month and day are joined unchecked; the IsDate test
    // on the whole text judges them.
    QString date = QString::number(year.toInt() + kRocYearOffset) + u'/' + month + u'/' + day;
    return vb::IsDate(date) ? date : QString();
}

// ROC year and "MMDD": "1130305".
QString rocCompact(const QDate& date)
{
    return rocYear(date) + vb::Format(date, QStringLiteral("MMDD"));
}

// Runs a routine's body under its error trap: the error box with the
// routine's name, and "" as the result.
template <typename Body>
QString withErrorBox(const char* name, Body body)
{
    try {
        return body();
    } catch (...) {
        // ShowError is given just the name and takes number and description from
        // platform::currentError, so it has to run inside the handler.
        ShowError(QString::fromLatin1(name));
        return {};
    }
}

}  // namespace

QString StoredDateText(const QVariant& value)
{
    if (!vb::IsDate(value))
        return {};
    QString text = vb::Format(vb::CDate(value), QStringLiteral("YYYY-MM-DD hh:mm:ss"));
    // A value at midnight counts as a plain date and keeps its first 10 characters: "2024-03-05
    // 00:00:00" becomes "2024-03-05". The test covers the full time, so 10:00:00 stays.
    if (text.endsWith(QStringLiteral("00:00:00")))
        text.truncate(10);
    return text;
}

// The result carries its own quotes and goes into the SQL as it is. A value that is no date gives
// the bare word NULL, whereas an error gives "".
QString QuotDate(const QVariant& value, const QVariant& provider)
{
    return withErrorBox("QuotDate", [&]() -> QString {
        QString result;
        if (!vb::IsDate(value))
            return QStringLiteral("NULL");
        QDateTime moment = vb::CDate(value);
        // The provider name forces the Oracle form whatever gDateQuote holds, so this test comes
        // before the quote marks are looked at.
        if (gDateQuote == QStringLiteral("TO_DATE") || vb::CStr(provider) == QStringLiteral("MSDAORA"))
            result = oracleLiteral(moment);
        else if (gDateQuote == QStringLiteral("'"))
            result = u'\'' + StoredDateText(moment) + u'\'';
        else
            result = gDateQuote + vb::Format(moment, QStringLiteral("YYYY/MM/DD hh:mm:ss")) + gDateQuote;
        return result;
    });
}

QString DBDateDisp(const QVariant& value, const QVariant& pattern)
{
    return withErrorBox("DBDateDisp", [&]() -> QString {
        QString result;
        if (!vb::IsDate(value))
            return {};
        const QDate date = vb::CDate(value).date();
        // The form is compared exactly, case included. In the day forms a slash stands for
        // gDateSep: with "-" as separator, CC/MM/DD shows 5 March 2024 as "113-03-05".
        const QString form = vb::IsEmpty(pattern) ? gCalendar : vb::CStr(pattern);
        const QString mm = vb::Format(date.month(), QStringLiteral("00"));
        const QString dd = vb::Format(date.day(), QStringLiteral("00"));
        if (form == QStringLiteral("CCMMDD"))
            result = rocYear(date) + mm + dd;
        else if (form == QStringLiteral("YYYY/MM"))
            result = vb::Format(date, QStringLiteral("YYYY/MM"));
        else if (form == QStringLiteral("YYMMDD"))
            result = vb::Format(date, QStringLiteral("YYMMDD"));
        else if (form == QStringLiteral("CC/MM/DD"))
            result = rocYear(date) + gDateSep + mm + gDateSep + dd;
        else if (form == QStringLiteral("YYYY/MM/DD"))
            result = vb::Format(date, QStringLiteral("YYYY")) + gDateSep + mm + gDateSep + dd;
        else if (form == QStringLiteral("YY/MM/DD"))
            result = vb::Format(date, QStringLiteral("YY")) + gDateSep + mm + gDateSep + dd;
        else
            result = vb::Format(date, gCalendar);
        return result;
    });
}

QString DBDateSave(const QVariant& entry)
{
    return withErrorBox("DBDateSave", [&]() -> QString {
        QString result;
        // Lengths are measured on the entry as passed, but the parts are cut from the trimmed
        // text. " 88/12/31" counts 9 characters, so its year is read as "88/" and the result is
        // "".
        const QString asPassed = vb::CStr(entry);
        const QString text = vb::Trim(asPassed);
        if (gCalendar == QStringLiteral("CC/MM/DD")) {
            if (vb::IsNull(entry))
                throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
            // Two-digit ROC years ("88/12/31") and three-digit ones
            // ("113/03/05"), which every date since 2011 needs.
            if (asPassed.size() == 8)
                result = gregorianFromRoc(text.left(2), text.mid(3, 2), text.right(2));
            else if (asPassed.size() == 9)
                result = gregorianFromRoc(text.left(3), text.mid(4, 2), text.right(2));
        } else if (gCalendar == QStringLiteral("YYYY/MM/DD") || gCalendar == QStringLiteral("yyyy-MM-dd") ||
                   gCalendar == QStringLiteral("yyyy-MM-DD") || gCalendar == QStringLiteral("YYYY-MM-DD")) {
            // The entry is returned unconverted, and a short form such as "2024/3/5" gives ""
            // because it lacks the 10 characters.
            if (asPassed.size() == 10 && vb::IsDate(text))
                result = text;
        } else {
            // The century is fixed: "24/03/05" becomes "2024/03/05", and "99/12/31" means 2099.
            QString withCentury = QStringLiteral("20") + text;
            if (vb::IsDate(withCentury))
                result = withCentury;
        }
        return result;
    });
}

QString ROCSDate(const QVariant& date)
{
    return withErrorBox("ROCSDate", [&]() -> QString { return rocCompact(dateArgument(date)); });
}

// Same result as ROCSDate: six characters for 1912 to 2010 ("881231"), seven from 2011 on.
QString ROCDate6(const QVariant& date)
{
    return withErrorBox("ROCDate6", [&]() -> QString { return rocCompact(dateArgument(date)); });
}

// The slashes are fixed and do not follow gDateSep. ROCToDate can read this form back.
QString ROCDate8(const QVariant& date)
{
    return withErrorBox("ROCDate8", [&]() -> QString {
        QDate day = dateArgument(date);
        return rocYear(day) + u'/' + vb::Format(day, QStringLiteral("MM/DD"));
    });
}

QString ROCDate12(const QVariant& date)
{
    // Null must be caught before dateArgument, which tests just for an absent value; it yields the
    // blank form, while an absent date yields today.
    if (vb::IsNull(date))
        return QStringLiteral("  年  月  日");
    return withErrorBox("ROCDate12", [&]() -> QString {
        QDate day = dateArgument(date);
        return rocYear(day) + QStringLiteral("年") + vb::Format(day, QStringLiteral("MM月DD日"));
    });
}

// Takes the slashed form by its length, 9 characters for a three-digit year and 8 for a two-digit
// one. Any other length, or an error, gives "" with neither box nor log entry.
QString ROCToDate(const QVariant& rocText)
{
    try {
        const QString text = vb::CStr(rocText);
        if (text.size() == 9)
            return gregorianFromRoc(text.left(3), text.mid(4, 2), text.right(2));
        if (text.size() == 8)
            return gregorianFromRoc(text.left(2), text.mid(3, 2), text.right(2));
    } catch (...) {
    }
    return {};
}

QVariant CWeekDay(const QVariant& value)
{
    static const QString names[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                    QStringLiteral("日")};
    try {
        if (!vb::IsDate(value))
            return QString();
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus 1 and Sunday's place
        // at the end of the table.
        return names[vb::CDate(value).date().dayOfWeek() - 1];
    } catch (...) {
        // A failure here goes to the error log without a box, unlike the routines under
        // withErrorBox.
        LogError(QStringLiteral("basBase_CWeekDay"));
    }
    return QString();
}

QString dateAddSep(const QVariant& text)
{
    return withErrorBox("dateAddSep", [&]() -> QString {
        QString result;
        const QString compact = vb::CStr(text);
        // An empty separator counts as found in every non-empty text, as the
        // runtime's InStr finds "" at position 1.
        if (!compact.isEmpty() && compact.contains(gDateSep))
            return compact;
        // With "/" as separator, "240305" becomes "24/03/05" and "20240305" becomes "2024/03/05".
        // Other lengths leave the result empty.
        if (compact.size() == 6)
            result = compact.left(2) + gDateSep + compact.mid(2, 2) + gDateSep + compact.right(2);
        else if (compact.size() == 8)
            result = compact.left(4) + gDateSep + compact.mid(4, 2) + gDateSep + compact.right(2);
        return result;
    });
}

}  // namespace basBase
