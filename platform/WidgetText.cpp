/*
 * Gets and sets a widget's caption or text by trying the known Qt classes in turn and falling back
 * on a property. Each setter tests the classes in the same order as its getter, so both reach the
 * same place; a class added to one must be added to the other.
 */
#include "WidgetText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace platform::WidgetText {

QString caption(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    // Unlike a class test, this also finds a dynamic property; an invalid value means the widget
    // has none, and the window title serves.
    QVariant property = widget->property("caption");
    if (property.isValid())
        return property.toString();
    return widget->windowTitle();
}

void setCaption(QWidget* widget, const QString& caption)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(caption);
    else if (widget->property("caption").isValid())
        widget->setProperty("caption", caption);
    else
        widget->setWindowTitle(caption);
}

QString text(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->toPlainText();
    // Formatting is dropped; only the characters come back.
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    // A widget without the property gives an empty string.
    return widget->property("text").toString();
}

void setText(QWidget* widget, const QString& text)
{
    // Rich text boxes get plain text, so markup in it shows as typed. A combo box that is not
    // editable changes only if an item matches. In the last branch an undeclared property is
    // created on the widget, where the getter finds it.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        rich->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(text);
    else
        widget->setProperty("text", text);
}

}  // namespace platform::WidgetText
