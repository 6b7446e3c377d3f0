// The short device-font line with which a receipt printer changes its ink
// ("8 cpi (RED)" for the second ink, "8 cpi" for black), after which the
// slip moves the print position back up so that the next row takes the
// spacer's place.
#pragma once

#include <QString>

namespace platform {
class PrintDocument;
}

// Prints the spacer text (its line break included) in the font already set
// and moves up by moveUp twips, but never above the spacer's own top on its
// page: where the printer's spacer line is lower than moveUp, the next row
// would otherwise print over the row above it.
void inkSpacerLine(platform::PrintDocument& vsp, const QString& spacer, double moveUp);
