// Reads and sets the back colour and text colour of any control, so that the
// form helpers (locking fields grey or light yellow, flashing a control) need
// not know each control class. A control of our own exposes Qt properties
// "backColor" and "foreColor" to join in.
#pragma once

#include <QColor>

class QWidget;

namespace platform::WidgetColor {

QColor backColor(const QWidget* widget);
void setBackColor(QWidget* widget, const QColor& colour);

QColor foreColor(const QWidget* widget);
void setForeColor(QWidget* widget, const QColor& colour);

}  // namespace platform::WidgetColor
