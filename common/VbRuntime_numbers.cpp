// The number a value holds: Val (the number at the start of a text),
// IsNumeric and CDbl (a value as a whole), and the whole-number conversions
// CInt and CLng with their half-to-even rounding.
#include "VbRuntime.h"
#include "VbRuntime_internal.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace vb {
namespace detail {

// The pattern is anchored at both ends, so the whole text has to be a number: "12abc" gives
// nothing here, while Val reads 12 from it. At least one digit is needed before or after the
// point: "5." and ".5" pass, "." does not.
std::optional<double> parseNumber(const QString& text)
{
    // Sign, digits with one optional point, optional exponent ("D" is the
    // runtime's double-precision exponent letter).
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))(?:[eEdD]([+-]?[0-9]+))?[ \\t]*$"));
    QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString normal = match.captured(1);
    if (match.hasCaptured(2))
        normal += u'e' + match.captured(2);
    bool ok = false;
    double value = normal.toDouble(&ok);
    // A well-formed text can still lie outside the range of a double, such as "1e999"; it counts
    // as no number, so an infinity is not passed on.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> numberOf(const QVariant& value)
{
    // An invalid QVariant also answers true to isNull, so this test has to come first; after the
    // Null test, Empty would give nothing instead of 0.
    if (!value.isValid())
        return 0.0;
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case QMetaType::QString:
        return parseNumber(value.toString());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: {
        QDateTime moment = *dateOf(value);
        double days = double(dateZero().daysTo(moment.date()));
        // The time of day is the fraction of the serial number: noon on 1900-01-01 is 2 days after
        // day 0 plus 43200000 / 86400000, which makes 2.5.
        return days + moment.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default:
        // canConvert speaks only for the pair of types; whether this particular value converted is
        // known from ok.
        if (QMetaType::canConvert(value.metaType(), QMetaType::fromType<double>())) {
            bool ok = false;
            double d = value.toDouble(&ok);
            if (ok)
                return d;
        }
        return std::nullopt;
    }
}

}  // namespace detail

// Whole-number types skip the text form; the rest is read from what CStr writes. A Boolean
// therefore gives 0 ("True" starts with no digit), a date gives its year, and Empty and Null give
// 0 through the empty text.
double Val(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();  // a whole number reads as itself (row numbers, counts: every row of a list)
    default:
        break;
    }
    // Blanks, tabs and line feeds are dropped everywhere, not just in front: "1 234 abc" is read
    // as "1234abc" and gives 1234.
    QString text = CStr(value);
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            kept.append(c);

    qsizetype i = 0;
    // Returns the index after the run of digits, or `from` itself when there is none; the callers
    // detect a missing digit by that. isDigit also accepts digits of other scripts, hence the
    // limit to ASCII.
    auto digitsFrom = [&kept](qsizetype from) {
        qsizetype j = from;
        while (j < kept.size() && kept[j].isDigit() && kept[j].unicode() < 128)
            ++j;
        return j;
    };
    if (i < kept.size() && (kept[i] == u'+' || kept[i] == u'-'))
        ++i;
    qsizetype end = digitsFrom(i);
    bool anyDigit = end > i;
    if (end < kept.size() && kept[end] == u'.') {
        qsizetype fractionEnd = digitsFrom(end + 1);
        anyDigit = anyDigit || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!anyDigit)
        return 0.0;
    QString number = kept.left(end);
    // The letter counts as an exponent only when a digit follows it, after an optional sign:
    // "3D2x" gives 300, while "12e" stays 12.
    if (end < kept.size() && QStringLiteral("eEdD").contains(kept[end])) {
        qsizetype e = end + 1;
        if (e < kept.size() && (kept[e] == u'+' || kept[e] == u'-'))
            ++e;
        qsizetype exponentEnd = digitsFrom(e);
        if (exponentEnd > e)
            number += u'e' + kept.mid(end + 1, exponentEnd - end - 1);
    }
    bool ok = false;
    double result = number.toDouble(&ok);
    if (!ok || !std::isfinite(result))
        detail::throwOverflow();
    return result;
}

// Narrower than numberOf, which has a number for Empty and for dates; both answer false here
// although CDbl converts them.
bool IsNumeric(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return false;
    default:
        return detail::numberOf(value).has_value();
    }
}

double CDbl(const QVariant& value)
{
    // numberOf returns nothing for Null as well, so Null is singled out beforehand to get its own
    // error instead of a type mismatch.
    if (IsNull(value))
        detail::throwInvalidUseOfNull();
    std::optional<double> number = detail::numberOf(value);
    if (!number)
        detail::throwTypeMismatch();
    return *number;
}

double RoundHalfEven(double value)
{
    double whole = std::floor(value);
    double fraction = value - whole;
    if (fraction > 0.5)
        return whole + 1;
    if (fraction < 0.5)
        return whole;
    // Exactly half: the even neighbour wins. 2.5 goes to 2 and 3.5 to 4; -2.5 has floor -3, which
    // is odd, so the result is -2.
    return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

namespace {

template <typename Whole>
Whole wholeNumber(const QVariant& value)
{
    double rounded = RoundHalfEven(CDbl(value));
    // The range is checked after rounding and before the cast, because casting a double beyond the
    // target's range is undefined. For qint16, 32767.4 rounds to 32767 and fits; 32767.5 rounds to
    // 32768 and overflows.
    if (rounded < double(std::numeric_limits<Whole>::min()) || rounded > double(std::numeric_limits<Whole>::max()))
        detail::throwOverflow();
    return Whole(rounded);
}

}  // namespace

qint16 CInt(const QVariant& value)
{
    return wholeNumber<qint16>(value);
}

qint32 CLng(const QVariant& value)
{
    return wholeNumber<qint32>(value);
}

}  // namespace vb
