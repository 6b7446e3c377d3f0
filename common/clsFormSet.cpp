#include "clsFormSet.h"

#include <Twips.h>

clsFormSet::clsFormSet() : snapDistance_(10L * platform::Twips::kPerPixel) {}

void clsFormSet::setAlwaysOnTop(bool onTop)
{
    alwaysOnTop_ = onTop;
    if (!parentForm_)
        return;
    QWidget* window = parentForm_->window();
    // Changing a window's flags hides it; it comes back where it was.
    const QRect place = window->geometry();
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(place);
    if (shown)
        window->show();
}
