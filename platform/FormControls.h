// Building a form's controls as they were designed: each control gets its
// name (the caption file and the form routines find it by that name) and its
// place and size in twips; buttons get their caption, font and face colour.
// Pictures the designed buttons carried are drawn from a glyph.
#pragma once

#include "Twips.h"

#include <QIcon>
#include <QString>
#include <QWidget>

class QFont;
class QPushButton;

namespace platform::FormControls {

template <class Control>
Control* add(QWidget* parent, const QString& name, double left, double top, double width, double height)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    Twips::place(control, left, top, width, height);
    return control;
}

// A button with its caption, font and face colour (&H00BBGGRR).
QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, double left, double top,
                       double width, double height, const QFont& font, qint64 faceColour);

// A picture of one glyph ("←", "▼"), for buttons designed with a picture and
// no caption.
QIcon glyphIcon(const QString& glyph, int pixels, const QColor& colour = Qt::black);

}  // namespace platform::FormControls
