// Helpers shared by the runtime conversions' source files (text form, numbers,
// dates, Format); not for use outside VbRuntime_*.cpp.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace vb::detail {

// A finite number as decimal digits: |value| = 0.digits x 10^exponent.
// digits has no trailing zeros; zero has no digits.
struct Decimal {
    bool negative = false;
    QString digits;
    int exponent = 0;

    bool isZero() const { return digits.isEmpty(); }
    QString integerDigits() const;   // "" when below 1
    QString fractionDigits() const;  // "" when whole
};

// The value with that many significant digits (rounded as printf does on the
// exact binary value).
Decimal toDecimal(double value, int significant);

// Rounded half away from zero to `decimals` digits after the point.
Decimal roundedTo(const Decimal& number, int decimals);

// "-123.45", "0.001", "100000": no exponent, no trailing zeros.
QString plainText(const Decimal& number);

// The number a whole text holds (blanks around it allowed), or nothing.
std::optional<double> parseNumber(const QString& text);

// The number a value holds as CDbl reads it, or nothing (Null, texts that are
// no number, other types).
std::optional<double> numberOf(const QVariant& value);

// The date a value reads as, or nothing.
std::optional<QDateTime> dateOf(const QVariant& value);

// Day 0 of the runtime's date serial numbers.
inline QDate dateZero() { return QDate(1899, 12, 30); }

[[noreturn]] void throwTypeMismatch();
[[noreturn]] void throwInvalidUseOfNull();
[[noreturn]] void throwOverflow();

}  // namespace vb::detail
