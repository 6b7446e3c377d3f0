/*
 * Builds a control's font from a designed face and size, in whole pixels and at least 1: 12 points
 * are 240 twips, so 16 pixels.
 */
#include "ScreenFonts.h"

#include "PrintFonts.h"
#include "Twips.h"

#include <cmath>

namespace platform::ScreenFonts {

QFont font(const QString& faceName, double points, bool bold)
{
    QFont result;
    result.setFamilies(PrintFonts::familiesFor(faceName));
    // Points are 20 twips; a pixel is 15.
    result.setPixelSize(std::max(1, int(std::lround(points * 20.0 / Twips::kPerPixel))));
    result.setBold(bold);
    return result;
}

}  // namespace platform::ScreenFonts
