// The text form of values, and the decimal digits of numbers that the text
// form and the Format patterns share.
#include "VbRuntime.h"
#include "VbRuntime_internal.h"

#include <AppError.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace vb {
namespace detail {

// Digits "12345" with exponent 3 give "123". When the exponent exceeds the digit count, the
// stripped zeros are put back: "1" with exponent 6 gives "100000".
QString Decimal::integerDigits() const
{
    if (exponent <= 0)
        return {};
    if (exponent >= digits.size())
        return digits + QString(exponent - digits.size(), u'0');
    return digits.left(exponent);
}

// The counterpart of integerDigits: "12345" with exponent 3 gives "45". A negative exponent stands
// for zeros right after the point, so "1" with exponent -2 gives "001", the fraction of 0.001.
QString Decimal::fractionDigits() const
{
    if (exponent >= digits.size())
        return {};
    if (exponent < 0)
        return QString(-exponent, u'0') + digits;
    return digits.mid(exponent);
}

// Lets the Qt number formatter do the rounding and takes its exponent form apart, so the value has
// to be finite. 123.45 at 15 digits is written 1.23450000000000e+02 and ends as digits "12345",
// exponent 3.
Decimal toDecimal(double value, int significant)
{
    Decimal number;
    number.negative = std::signbit(value);
    // "d.ddddde+XX": the digits without the point, and the exponent of the
    // first digit.
    QString text = QString::number(std::fabs(value), 'e', significant - 1);
    qsizetype e = text.indexOf(u'e');
    QString digits = text.left(1) + text.mid(2, e - 2);
    // One is added because Decimal puts the point before the first digit, the exponent form after
    // it: 1.2345e+02 is 0.12345 x 10^3.
    number.exponent = text.mid(e + 1).toInt() + 1;
    while (!digits.isEmpty() && digits.back() == u'0')
        digits.chop(1);
    number.digits = digits;
    // Zero has one form only, without sign or exponent, so a negative zero is never written as
    // "-0".
    if (number.isZero()) {
        number.negative = false;
        number.exponent = 0;
    }
    return number;
}

Decimal roundedTo(const Decimal& number, int decimals)
{
    // The number of leading digits that stay. For 2.345 (digits "2345", exponent 1) at 2 decimals
    // it is 3; the next digit, 5, rounds the result up to 2.35.
    qsizetype keep = qsizetype(number.exponent) + decimals;
    if (keep >= number.digits.size())
        return number;
    Decimal result = number;
    // The first digit lies beyond the first dropped place, so nothing can round up: 0.004 at 1
    // decimal is 0. With keep at 0 it still can: 0.06 at 1 decimal becomes 0.1.
    if (keep < 0) {
        result.digits.clear();
    } else {
        bool up = number.digits[keep] >= u'5';
        result.digits = number.digits.left(keep);
        if (up) {
            // The carry runs left through the nines. 9.96 at 1 decimal keeps "99", which turns to
            // "00"; a 1 is put in front and the exponent rises to 2, giving 10.
            qsizetype i = keep - 1;
            while (i >= 0 && result.digits[i] == u'9')
                result.digits[i--] = u'0';
            if (i >= 0) {
                result.digits[i] = QChar(result.digits[i].unicode() + 1);
            } else {
                result.digits.prepend(u'1');
                ++result.exponent;
            }
        }
        // Restores the rule that digits have no trailing zeros, which the carry or the cut may
        // have broken: 1.203 at 2 decimals keeps "120" and ends as "12".
        while (!result.digits.isEmpty() && result.digits.back() == u'0')
            result.digits.chop(1);
    }
    if (result.isZero()) {
        result.negative = false;
        result.exponent = 0;
    }
    return result;
}

QString plainText(const Decimal& number)
{
    if (number.isZero())
        return QStringLiteral("0");
    QString whole = number.integerDigits();
    QString fraction = number.fractionDigits();
    QString text = number.negative ? QStringLiteral("-") : QString();
    // integerDigits is empty below 1, so the zero before the point is supplied here: 0.5 and not
    // .5.
    text += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return text;
}

void throwTypeMismatch()
{
    throw platform::AppError(13, QStringLiteral("Type mismatch"));
}

void throwInvalidUseOfNull()
{
    throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
}

void throwOverflow()
{
    throw platform::AppError(6, QStringLiteral("Overflow"));
}

}  // namespace detail

namespace {

QString numberText(double d, int significant)
{
    // These have no decimal digits for toDecimal to take apart, so Qt's own text for them is used.
    if (std::isnan(d) || std::isinf(d))
        return QString::number(d);
    return detail::plainText(detail::toDecimal(d, significant));
}

}  // namespace

bool IsEmpty(const QVariant& value)
{
    return !value.isValid();
}

bool IsNull(const QVariant& value)
{
    // isNull alone would also be true for Empty; the validity test keeps the two states apart.
    return value.isValid() && value.isNull();
}

QString CStr(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 reads "0.3". A Float
        // carries fewer reliable digits, so it is cut at 7.
        return numberText(value.toDouble(), 15);
    case QMetaType::Float:
        return numberText(value.toFloat(), 7);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        QDateTime moment = value.toDateTime();
        // A moment at midnight reads as a bare date, the same text a QDate gives; the time
        // 00:00:00 does not show in the text.
        if (moment.time() == QTime(0, 0))
            return moment.date().toString(QStringLiteral("yyyy/MM/dd"));
        return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

// Strips the space character only; tabs and line breaks stay, unlike with QString::trimmed. In a
// text of blanks alone, begin reaches end and the result is empty.
QString Trim(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace vb
