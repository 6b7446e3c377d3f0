/*
 * Gets and sets a control's back and text colour by one of two ways. A control whose class
 * declares the matching colour property is read and set through it; for the others the palette
 * role is chosen from the widget's class. Getter and setter make the same choice, so a colour that
 * was set is read from the same place.
 */
#include "WidgetColor.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace platform::WidgetColor {
namespace {

// The meta-object lists declared properties, inherited ones included, but not dynamic ones added
// to a single widget at run time.
bool hasProperty(const QWidget* widget, const char* name)
{
    return widget->metaObject()->indexOfProperty(name) >= 0;
}

// Which palette role a control paints its face with: text boxes, lists and
// combo boxes their input area, buttons their face, everything else its
// window background.
QPalette::ColorRole backRole(const QWidget* widget)
{
    // Multi-line text boxes and item views are scroll areas too, so this test covers them.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractScrollArea*>(widget))
        return QPalette::Base;
    if (qobject_cast<const QAbstractButton*>(widget))
        return QPalette::Button;
    return QPalette::Window;
}

// Follows backRole, so that text and face colours come from a matching pair of roles.
QPalette::ColorRole foreRole(const QWidget* widget)
{
    QPalette::ColorRole back = backRole(widget);
    if (back == QPalette::Base)
        return QPalette::Text;
    if (back == QPalette::Button)
        return QPalette::ButtonText;
    return QPalette::WindowText;
}

void setRole(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Without a colour group this sets the active, inactive and disabled colours alike, so a
    // disabled control shows the colour too.
    palette.setColor(role, colour);
    if (role == QPalette::Button)  // some styles paint a button's face from Window
        palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A child widget such as a label does not fill its background by default, and the parent would
    // show through.
    if (role == QPalette::Window || role == QPalette::Button)
        widget->setAutoFillBackground(true);
}

QColor colourOf(const QWidget* widget, const char* property, QPalette::ColorRole role)
{
    if (hasProperty(widget, property))
        return widget->property(property).value<QColor>();
    return widget->palette().color(role);
}

void setColourOf(QWidget* widget, const char* property, QPalette::ColorRole role, const QColor& colour)
{
    if (hasProperty(widget, property))
        widget->setProperty(property, colour);
    else
        setRole(widget, role, colour);
}

}  // namespace

QColor backColor(const QWidget* widget)
{
    return colourOf(widget, "backColor", backRole(widget));
}

void setBackColor(QWidget* widget, const QColor& colour)
{
    setColourOf(widget, "backColor", backRole(widget), colour);
}

QColor foreColor(const QWidget* widget)
{
    return colourOf(widget, "foreColor", foreRole(widget));
}

void setForeColor(QWidget* widget, const QColor& colour)
{
    setColourOf(widget, "foreColor", foreRole(widget), colour);
}

}  // namespace platform::WidgetColor
