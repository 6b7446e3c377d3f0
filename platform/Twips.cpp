#include "Twips.h"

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
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

int width(const QWidget* widget)
{
    return fromPixels(widget->width());
}

int height(const QWidget* widget)
{
    return fromPixels(widget->height());
}

}  // namespace platform::Twips
