// The conversions of the original's language runtime that the library and the
// programs lean on everywhere, in one place: the text form of a value, and
// (with the date and number helpers) Val, CInt/CLng and the Format patterns.
// None of them depends on the machine's locale.
//
// A value is a QVariant: invalid = Empty; valid and null = Null (a database
// NULL as QtSql returns it).
#pragma once

#include <QString>
#include <QVariant>

namespace vb {

bool IsEmpty(const QVariant& value);
bool IsNull(const QVariant& value);

// The ordinary text form of a value: Empty and Null give ""; Booleans "True"
// and "False"; numbers in plain decimal form with up to 15 significant digits
// ("5", "1.5", "0.3"); a date "YYYY/MM/DD", a date and time
// "YYYY/MM/DD HH:MM:SS" (the date alone at midnight), a time "HH:MM:SS".
QString CStr(const QVariant& value);

}  // namespace vb
