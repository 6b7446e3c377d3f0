// Sizes and places of the original's forms and controls are written in twips.
// On our screens one pixel is 15 twips, so every size given in twips (column
// widths, row heights, control places, window positions) converts here.
#pragma once

class QWidget;

namespace platform::Twips {

constexpr int kPerPixel = 15;
// Paper and print margins are measured in millimetres too.
constexpr double kPerMillimetre = 1440.0 / 25.4;

// Twips to whole pixels, rounded to the nearest.
int toPixels(double twips);
// Pixels to twips.
int fromPixels(int pixels);

// Places a control at left, top with width and height, all in twips; on a
// form that fills its window (DesignScale) the place is mapped as the
// design is, and width and height give back the designed twips.
void place(QWidget* widget, double left, double top, double width, double height);

// A control's width and height in twips.
int width(const QWidget* widget);
int height(const QWidget* widget);

}  // namespace platform::Twips
