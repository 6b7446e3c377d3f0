// The fonts of the forms' controls: the designed face (細明體, 新細明體,
// Times New Roman, Tahoma, Arial ...) mapped to installed faces as printed
// text maps it (PrintFonts::familiesFor, always ending in a Traditional
// Chinese face, so Chinese captions show in every control whatever Latin face
// it names), at the designed points made at 15 twips per pixel as the forms'
// places and sizes are, so a control and its text keep their designed
// proportions on any screen.
#pragma once

#include <QFont>
#include <QString>

namespace platform::ScreenFonts {

// The font of a face at a size in points.
QFont font(const QString& faceName, double points, bool bold = false);

}  // namespace platform::ScreenFonts
