#include "DesignScale.h"

#include "FlexGrid.h"
#include "Twips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform::DesignScale {

namespace {

// Dynamic properties: the form's factor and offset, and each control's
// design (place in pixels at 15 twips, font) with what was last applied, so
// that a control the code placed or gave a font since is taken as designed
// anew.
const char* const kScale = "designScale";
const char* const kOffsetX = "designOffsetX";
const char* const kOffsetY = "designOffsetY";
const char* const kDesignWidth = "designWidthTwips";
const char* const kDesignHeight = "designHeightTwips";
const char* const kDesignRect = "designRect";
const char* const kAppliedRect = "designAppliedRect";
const char* const kDesignFont = "designFont";
const char* const kAppliedFont = "designAppliedFont";

class Watcher : public QObject {
public:
    explicit Watcher(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply(form_);
        return false;
    }

private:
    QWidget* form_;
};

QWidget* designedForm(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (at->property(kScale).isValid())
            return const_cast<QWidget*>(at);
    return nullptr;
}

QRect scaled(const QRect& designed, double scale, QPoint offset)
{
    const int left = int(std::lround(designed.left() * scale));
    const int top = int(std::lround(designed.top() * scale));
    const int right = int(std::lround((designed.left() + designed.width()) * scale));
    const int bottom = int(std::lround((designed.top() + designed.height()) * scale));
    return QRect(left + offset.x(), top + offset.y(), right - left, bottom - top);
}

QFont scaledFont(QFont font, double scale)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

QPoint offsetOf(const QWidget* form, const QWidget* control)
{
    if (control->parentWidget() != form)
        return QPoint();
    return QPoint(form->property(kOffsetX).toInt(), form->property(kOffsetY).toInt());
}

// Controls that draw their own insides; their children are not the design's.
bool isSingleControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || widget->layout();
}

void fitFont(QWidget* control, double scale)
{
    if (auto* grid = qobject_cast<FlexGrid*>(control)) {
        grid->setDesignScale(scale);
        return;
    }
    if (!control->testAttribute(Qt::WA_SetFont))
        return;
    const QVariant applied = control->property(kAppliedFont);
    if (!applied.isValid() || applied.value<QFont>() != control->font())
        control->setProperty(kDesignFont, control->font());
    const QFont font = scaledFont(control->property(kDesignFont).value<QFont>(), scale);
    control->setFont(font);
    control->setProperty(kAppliedFont, control->font());
}

void fitControl(QWidget* form, QWidget* control, double scale)
{
    const QVariant applied = control->property(kAppliedRect);
    if (!applied.isValid() || applied.toRect() != control->geometry())
        control->setProperty(kDesignRect, control->geometry().translated(-offsetOf(form, control)));
    control->setGeometry(scaled(control->property(kDesignRect).toRect(), scale, offsetOf(form, control)));
    control->setProperty(kAppliedRect, control->geometry());
    fitFont(control, scale);
    if (isSingleControl(control))
        return;
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (!child->isWindow())
            fitControl(form, child, scale);
}

}  // namespace

void attach(QWidget* form, double designWidthTwips, double designHeightTwips)
{
    form->setProperty(kDesignWidth, designWidthTwips);
    form->setProperty(kDesignHeight, designHeightTwips);
    form->setProperty(kScale, 1.0);
    form->setProperty(kOffsetX, 0);
    form->setProperty(kOffsetY, 0);
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(Twips::toPixels(designWidthTwips), Twips::toPixels(designHeightTwips));
    new Watcher(form);
}

double of(const QWidget* widget)
{
    const QWidget* form = designedForm(widget);
    return form ? form->property(kScale).toDouble() : 1.0;
}

void place(QWidget* control, const QRect& designed)
{
    QWidget* form = designedForm(control->parentWidget());
    if (!form) {
        control->setGeometry(designed);
        return;
    }
    control->setProperty(kDesignRect, designed);
    control->setGeometry(scaled(designed, of(form), offsetOf(form, control)));
    control->setProperty(kAppliedRect, control->geometry());
}

void apply(QWidget* form)
{
    const double designWidth = Twips::toPixels(form->property(kDesignWidth).toDouble());
    const double designHeight = Twips::toPixels(form->property(kDesignHeight).toDouble());
    if (designWidth <= 0 || designHeight <= 0 || form->width() <= 0 || form->height() <= 0)
        return;
    const double scale = std::min(form->width() / designWidth, form->height() / designHeight);
    form->setProperty(kScale, scale);
    form->setProperty(kOffsetX, int(std::lround((form->width() - designWidth * scale) / 2)));
    form->setProperty(kOffsetY, int(std::lround((form->height() - designHeight * scale) / 2)));
    // Controls that inherit the window's font grow with it.
    if (!form->property(kDesignFont).isValid())
        form->setProperty(kDesignFont, form->font());
    form->setFont(scaledFont(form->property(kDesignFont).value<QFont>(), scale));
    const QList<QWidget*> children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (!child->isWindow())
            fitControl(form, child, scale);
}

void setMaximized(QWidget* form)
{
    QScreen* monitor = QGuiApplication::screenAt(form->geometry().center());
    if (!monitor)
        monitor = form->screen();
    if (monitor)
        form->setGeometry(monitor->availableGeometry());
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

}  // namespace platform::DesignScale
