// Reads and sets the caption or the text of any control by what it is, so that
// routines that walk a window's controls by name (captions from a file, form
// helpers, text boxes loaded from files) need not know each control class.
// A control of our own exposes a Qt property "caption" or "text" to join in.
#pragma once

#include <QString>

class QWidget;

namespace platform::WidgetText {

// Buttons, check boxes, labels: their text; frames: their title; windows:
// their title.
QString caption(const QWidget* widget);
void setCaption(QWidget* widget, const QString& caption);

// Text boxes (one line or many) and editable combo boxes: their text.
QString text(const QWidget* widget);
void setText(QWidget* widget, const QString& text);

}  // namespace platform::WidgetText
