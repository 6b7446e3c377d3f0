// The font faces that the layouts name, on Linux. The Windows faces
// (新細明體, 細明體, 標楷體, Arial ...) map to installed CJK and Latin faces, and
// the receipt printers' device fonts ("8 cpi", "8 cpi (RED)", "control") to a
// monospaced CJK face where they are drawn at all. Sizes are points; fonts
// are made in twips (1 pt = 20 twips) so that measures come out in twips.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform::PrintFonts {

// The device fonts of the receipt printers' drivers.
inline const QString kDeviceFont = QStringLiteral("8 cpi");
inline const QString kDeviceFontRed = QStringLiteral("8 cpi (RED)");
inline const QString kControlFont = QStringLiteral("control");

// Installed families tried, in order, for a face name.
QStringList familiesFor(const QString& faceName);

// The font of a face at a size in points, with its pixel size in twips.
QFont font(const QString& faceName, double points, bool bold);

// Width of a text in twips.
double textWidth(const QString& text, const QString& faceName, double points, bool bold);

// Height of one line of text in twips at 100 % line spacing. A fixed
// proportion of the size (the Windows faces' line height), not the installed
// face's own, so that the print position after a line is the same on every
// machine and the layouts' own offsets (a line up by 200 twips after an
// 8-point line) keep their meaning.
double lineHeight(double points);

// Distance from the top of a line to its base line, twips (in proportion to
// the line height above: the text sits in its line as the Windows faces do).
double baseline(double points);

// The pieces of a text that fit the room: the first piece in firstWidth, the
// others in nextWidth (twips). Latin words break at blanks, Chinese text
// between any two characters; a character wider than a whole line still gets
// a line of its own. The layout and the painter wrap by this one rule.
QStringList wrap(const QString& text, const QString& faceName, double points, bool bold, double firstWidth,
                 double nextWidth);

}  // namespace platform::PrintFonts
