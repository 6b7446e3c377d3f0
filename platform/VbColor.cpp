#include "VbColor.h"

#include "AppError.h"

#include <QApplication>
#include <QPalette>

namespace platform::VbColor {
namespace {

constexpr quint32 kSystemColourFlag = 0x80000000u;

// The desktop scheme's colours by the original's index (vbScrollBars = 0 ...
// vbInfoBackground = 0x18), as roles of the palette.
QColor systemColour(quint32 index)
{
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 0x02: case 0x0D: return palette.color(QPalette::Highlight);       // active title bar, highlight
    case 0x05: return palette.color(QPalette::Base);                        // window background
    case 0x06: case 0x08: return palette.color(QPalette::Text);             // window frame, window text
    case 0x07: return palette.color(QPalette::WindowText);                  // menu text
    case 0x09: case 0x0E: return palette.color(QPalette::HighlightedText);  // title bar text, highlight text
    case 0x03: case 0x0A: case 0x0B: return palette.color(QPalette::Mid);   // inactive title bar, borders
    case 0x0F: return palette.color(QPalette::Button);                      // button face
    case 0x10: return palette.color(QPalette::Dark);                        // button shadow
    case 0x11: case 0x13: return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 0x12: return palette.color(QPalette::ButtonText);
    case 0x14: return palette.color(QPalette::Light);                       // 3D highlight
    case 0x15: return palette.color(QPalette::Shadow);                      // 3D dark shadow
    case 0x16: return palette.color(QPalette::Midlight);                    // 3D light
    case 0x17: return palette.color(QPalette::ToolTipText);
    case 0x18: return palette.color(QPalette::ToolTipBase);
    // The application workspace: the darker grey a grid shows beyond its
    // rows, so rows in the button face's grey stand out from it.
    case 0x0C: return palette.color(QPalette::Dark);
    default: return palette.color(QPalette::Window);                        // scroll bars, desktop, menus
    }
}

}  // namespace

QColor toColor(qint64 value)
{
    quint32 bits = quint32(value & 0xFFFFFFFF);
    if (bits & kSystemColourFlag)
        return systemColour(bits & 0xFF);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

qint64 fromColor(const QColor& colour)
{
    return qint64(colour.red()) | (qint64(colour.green()) << 8) | (qint64(colour.blue()) << 16);
}

QColor RGB(int red, int green, int blue)
{
    return QColor(red & 0xFF, green & 0xFF, blue & 0xFF);
}

QColor QBColor(int index)
{
    static const quint32 palette[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    if (index < 0 || index > 15)
        throw AppError(5, QStringLiteral("Invalid procedure call or argument"));
    return toColor(palette[index]);
}

}  // namespace platform::VbColor
