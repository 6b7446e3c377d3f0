// The conversions of the original's language runtime that the library and the
// programs lean on everywhere, in one place: the text form of a value, the
// number a text holds (Val, IsNumeric, CDbl), whole numbers rounded half to
// even (CInt, CLng), which values read as dates (IsDate, CDate) and the
// Format patterns. Call these; never re-derive them.
//
// None of them depends on the machine's locale: the decimal point is always
// ".", the thousands separator ",", and date separators in patterns are the
// literal characters written there.
//
// A value is a QVariant: invalid = Empty; valid and null = Null (a database
// NULL as QtSql returns it).
//
// The throwing conversions (CDbl, CInt, CLng, CDate) throw
// platform::AppError with the runtime's numbers: 6 "Overflow",
// 13 "Type mismatch", 94 "Invalid use of Null".
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vb {

bool IsEmpty(const QVariant& value);
bool IsNull(const QVariant& value);

// ---------------------------------------------------------------------------
// Text form.
// ---------------------------------------------------------------------------

// The ordinary text form of a value: Empty and Null give ""; Booleans "True"
// and "False"; numbers in their shortest plain decimal form with up to 15
// significant digits (7 for single precision), never with an exponent ("5",
// "1.5", "0.3", "-20", "100000000000000000000"); a date "YYYY/MM/DD", a date
// and time "YYYY/MM/DD HH:MM:SS" (the date alone at midnight), a time
// "HH:MM:SS".
QString CStr(const QVariant& value);

// The text without the blanks (" " only, not tabs) at both ends.
QString Trim(const QString& text);

// ---------------------------------------------------------------------------
// Numbers.
// ---------------------------------------------------------------------------

// The number at the start of the value's text form: blanks, tabs and line
// feeds anywhere are skipped, then an optional sign, digits with one optional
// decimal point and an optional exponent ("E" or "D") are read up to the first
// character that does not fit. No number gives 0: Val("12a") = 12,
// Val(" -1.5e2x") = -150, Val("1,234") = 1, Val("abc") = 0. Empty and Null
// give 0. A "&H" prefix is not read (gives 0).
double Val(const QVariant& value);

// True when the value reads as a number as a whole: a number, a Boolean, or a
// text of an optional sign, digits with at most one decimal point (at least
// one digit) and an optional exponent, with blanks allowed around it. Empty,
// Null, "" and thousands separators ("1,234") are not numbers.
bool IsNumeric(const QVariant& value);

// The value as a floating-point number: numbers as they are, True -1, False
// 0, Empty 0, a numeric text its number, a date its day count from
// 1899/12/30 with the time as the fraction. Null and other texts throw.
double CDbl(const QVariant& value);

// CDbl rounded to a whole number, halves to the even neighbour
// (CInt(2.5) = 2, CInt(3.5) = 4, CInt(-2.5) = -2); out of the 16-bit
// (CInt) or 32-bit (CLng) range throws Overflow.
qint16 CInt(const QVariant& value);
qint32 CLng(const QVariant& value);

// Round half to even, the rounding CInt and CLng use.
double RoundHalfEven(double value);

// ---------------------------------------------------------------------------
// Dates.
// ---------------------------------------------------------------------------

// True when the value reads as a date: a QDate, QDateTime or QTime, or a
// text (blanks around it allowed) of the forms
//   YYYY/M/D  or  YYYY-M-D          (month and day with one or two digits)
//   either of them, a blank and  h:mm  or  h:mm:ss  (hour 0..23)
//   h:mm  or  h:mm:ss  alone         (a time of day on 1899/12/30)
// with a valid calendar date (2024/02/30 is no date). Numbers, Empty, Null
// and "" are not dates.
bool IsDate(const QVariant& value);

// The date the value reads as (local time); a time alone falls on
// 1899/12/30. Null throws Invalid use of Null, anything else that is no date
// Type mismatch.
QDateTime CDate(const QVariant& value);

// ---------------------------------------------------------------------------
// Format patterns.
// ---------------------------------------------------------------------------

// The value written with a pattern, as the runtime's Format does. Empty and
// Null give ""; an empty pattern gives CStr.
//
// A pattern holding any of the letters y, m, d, h, n, s (either case) is a
// date pattern; the value is read with CDate (a number as a day count from
// 1899/12/30); a value that is no date comes back as its text form.
//   yyyy  four-digit year     yy  last two digits of the year
//   mm    two-digit month, or minutes right after an hour or before seconds
//   m     month (or minutes) without leading zero
//   dd d  day                 hh h  hour 00..23     nn n  minutes
//   ss s  seconds
// Every other character stands for itself ("/", ":", "-", "_", "年" ...);
// "\" takes the next character literally, "..." a quoted run.
//   Format(2024-03-05 14:05:09, "YYYY/MM/DD") = "2024/03/05"
//   Format(..., "MM/DD hh:mm") = "03/05 14:05"; "hhmm" = "1405"
//   Format("14:05:09", "hh:mm") = "14:05"
//
// Any other pattern is a number pattern; the value is read with CDbl (a text
// that is no number comes back unchanged). "0" is a digit always written,
// "#" a digit written only when significant, "." the decimal point, "," between
// digit placeholders groups thousands, "%" multiplies by 100; other
// characters before or after the digits stand for themselves. Up to three
// sections split by ";" give positive, negative and zero forms. Numbers are
// rounded half away from zero at the last decimal shown, on their
// 15-significant-digit value; a value that rounds to zero has no sign.
//   Format(7, "0000") = "0007"; Format(12345, "0000") = "12345"
//   Format(1234.6, "#,##0") = "1,235"; Format(-1234, "#,##0") = "-1,234"
//   Format(1234.5, "#,##0.00") = "1,234.50"; Format(5, "-000") = "-005"
//   Format(0, "#") = ""; Format(2.5, "0") = "3"
QString Format(const QVariant& value, const QString& pattern);

}  // namespace vb
