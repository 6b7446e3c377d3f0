// The font faces the forms were designed with (細明體, 新細明體, Times New
// Roman, Tahoma, Arial ...) on Linux: each maps to installed faces, always
// ending in a Traditional Chinese face, so that Chinese captions show in
// every control whatever Latin face it names. Sizes are the designed points,
// made at 15 twips per pixel as the forms' places and sizes are, so a control
// and its text keep their designed proportions on any screen.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform::ScreenFonts {

// Installed families tried, in order, for a face name.
QStringList familiesFor(const QString& faceName);

// The font of a face at a size in points.
QFont font(const QString& faceName, double points, bool bold = false);

}  // namespace platform::ScreenFonts
