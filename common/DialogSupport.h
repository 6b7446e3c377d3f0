// What the touch-screen dialogs of the library share: reading an argument as
// the text a caption or display shows (where the original's assignment of a
// Null to a caption failed), the colours they were designed with, and the
// face of their keys.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

class QFont;

namespace DialogSupport {

// The value's text; Null fails with error 94 "Invalid use of Null", as
// writing it into a caption or text box did.
QString textOf(const QVariant& value);

// An optional argument's text: the default when the argument was not given
// (Empty).
QString textOr(const QVariant& value, const QString& whenMissing);

// A colour written as &H00BBGGRR.
QColor colour(qint64 value);

// Digit keys (Times New Roman 24 bold) and function keys (18 bold).
QFont digitKeyFont();
QFont functionKeyFont();

}  // namespace DialogSupport
