/*
 * Converts between twips and whole pixels at kPerPixel; placing a widget applies DesignScale's
 * mapping, and width() and height() divide its factor out again.
 */
#include "Twips.h"

#include "DesignScale.h"

#include <QWidget>
#include <cmath>

namespace platform::Twips {

int toPixels(double twips)
{
    return int(std::lround(twips / kPerPixel));
}

int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

void place(QWidget* widget, double left, double top, double width, double height)
{
    DesignScale::place(widget, QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height)));
}

int width(const QWidget* widget)
{
    // At a factor of 2, 200 pixels are 3000 twips and give back 1500.
    return int(std::lround(fromPixels(widget->width()) / DesignScale::of(widget)));
}

int height(const QWidget* widget)
{
    return int(std::lround(fromPixels(widget->height()) / DesignScale::of(widget)));
}

}  // namespace platform::Twips
