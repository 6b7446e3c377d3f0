// Colours as the original writes them: a long value &H00BBGGRR (blue in the
// high byte, red in the low one), or a system colour &H800000nn that stands for
// a colour of the desktop scheme (&H8000000F the button face). Every colour
// literal of the forms and every colour read from a setting converts here.
#pragma once

#include <QColor>

namespace platform::VbColor {

// &H00BBGGRR or a system colour to a Qt colour. System colours take the
// application palette's colour of the same role. The value may come as the
// unsigned literal (0x8000000F) or as the original's signed long.
QColor toColor(qint64 value);

// A Qt colour to &H00BBGGRR.
qint64 fromColor(const QColor& colour);

// The original's RGB(red, green, blue) and QBColor(0..15) palette.
QColor RGB(int red, int green, int blue);
QColor QBColor(int index);

}  // namespace platform::VbColor
