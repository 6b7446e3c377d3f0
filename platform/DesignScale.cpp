/*
 * Fits a form laid out in twips to the window it gets, keeping all its state in dynamic properties
 * on the widgets. attach records the design and hangs an event filter on the form, whose resize
 * and show events run apply; that finds one factor and a centring offset, and fitAll walks the
 * controls. Places and fonts are computed from the stored design, not from the last result, so
 * repeated fits do not pile up rounding. followOpener takes the factor of a filling form for
 * another window and runs the same walk. place and designed let other code set and read places in
 * design pixels.
 */
#include "DesignScale.h"

#include "FlexGrid.h"
#include "Twips.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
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
// The margins that centre the design, in real pixels: they are added after scaling and are not
// scaled themselves.
const char* const kOffsetX = "designOffsetX";
const char* const kOffsetY = "designOffsetY";
const char* const kDesignWidth = "designWidthTwips";
const char* const kDesignHeight = "designHeightTwips";
const char* const kDesignRect = "designRect";
const char* const kAppliedRect = "designAppliedRect";
const char* const kDesignFont = "designFont";
const char* const kAppliedFont = "designAppliedFont";
// Set by attach alone. openingScreen looks for it, and followOpener leaves a window that has it as
// it is.
const char* const kFills = "designFillsWindow";

// Refits the form at each resize and show. It is the form's child, so it goes when the form goes.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The form already has its new size when a resize event arrives, so apply can read it from
        // the form. Fitting on show as well picks up controls added or moved since the last
        // resize.
        if (watched == form_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply(form_);
        return false;
    }

private:
    QWidget* form_;
};

// Climbs from the widget itself to the nearest one that carries a factor; null when there is none,
// or when widget is null.
QWidget* designedForm(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (at->property(kScale).isValid())
            return const_cast<QWidget*>(at);
    return nullptr;
}

// Rounds the edges, not the sizes, so controls that touch in the design still touch. At 1.5,
// neighbours 0 to 5 and 5 to 10 become 0 to 8 and 8 to 15; rounding each width instead would make
// both 8 wide and overrun the end at 15.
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
    // A font sized in points reports -1 pixels and is scaled in points. The floor of 1 is there
    // because Qt refuses a pixel size of 0.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// Only the form's direct children are shifted. Deeper controls sit in a parent that has already
// moved, and would be shifted twice.
QPoint offsetOf(const QWidget* form, const QWidget* control)
{
    if (control->parentWidget() != form)
        return QPoint();
    return QPoint(form->property(kOffsetX).toInt(), form->property(kOffsetY).toInt());
}

// Controls that draw their own insides; their children are not the design's.
bool isSingleControl(const QWidget* widget)
{
    // A widget with a layout counts too, since the layout places its children and would undo a
    // geometry set from here.
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || widget->layout();
}

// The place is marked as applied before it is set, so that a control that
// asks for its design while it is being resized gets the design, not its
// new place taken as one.
void setScaledGeometry(QWidget* control, const QRect& place)
{
    control->setProperty(kAppliedRect, place);
    control->setGeometry(place);
    // Read back because size limits can make the control settle on another rectangle than asked.
    // Otherwise the next fit would see a difference and take the limited place for a new design.
    control->setProperty(kAppliedRect, control->geometry());
}

void fitFont(QWidget* control, double scale)
{
    if (auto* grid = qobject_cast<FlexGrid*>(control)) {
        grid->setDesignScale(scale);
        return;
    }
    // A control without a font of its own inherits the form's, which fitAll has already scaled.
    // Scaling it here would do so twice: 10 points at 1.5 would end at 22.5 instead of 15.
    if (!control->testAttribute(Qt::WA_SetFont))
        return;
    const QVariant applied = control->property(kAppliedFont);
    if (!applied.isValid() || applied.value<QFont>() != control->font())
        control->setProperty(kDesignFont, control->font());
    const QFont font = scaledFont(control->property(kDesignFont).value<QFont>(), scale);
    control->setFont(font);
    // The font is read back because Qt fills in what was not set from the parent; the comparison
    // above must see the same font next time.
    control->setProperty(kAppliedFont, control->font());
}

void fitControl(QWidget* form, QWidget* control, double scale)
{
    const QVariant applied = control->property(kAppliedRect);
    // A place set directly by code is read as design pixels, with only the offset taken out. At
    // factor 2 and offset (100, 0), a control put at (110, 20) sized 50 x 30 gets the design (10,
    // 20) and lands at (120, 40) sized 100 x 60.
    if (!applied.isValid() || applied.toRect() != control->geometry())
        control->setProperty(kDesignRect, control->geometry().translated(-offsetOf(form, control)));
    setScaledGeometry(control, scaled(control->property(kDesignRect).toRect(), scale, offsetOf(form, control)));
    fitFont(control, scale);
    // Tab pages fill their tab control by its own layout; their controls
    // are placed as designed.
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        for (int page = 0; page < tabs->count(); ++page)
            for (QWidget* child : tabs->widget(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (!child->isWindow())
                    fitControl(form, child, scale);
        return;
    }
    if (isSingleControl(control))
        return;
    const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Dialogs parented to a control are among its children too; as windows they keep their own
    // place and factor.
    for (QWidget* child : children)
        if (!child->isWindow())
            fitControl(form, child, scale);
}

// The form's own font (inherited by its controls without one) and every
// control's place, size and font at the factor.
void fitAll(QWidget* form, double scale)
{
    // Taken once, at the first fit. Unlike a control's, a font given to the form later is replaced
    // at the next fit.
    if (!form->property(kDesignFont).isValid())
        form->setProperty(kDesignFont, form->font());
    form->setFont(scaledFont(form->property(kDesignFont).value<QFont>(), scale));
    const QList<QWidget*> children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        if (!child->isWindow())
            fitControl(form, child, scale);
}

// The kitchen screen a window opens over: the active window when it fills
// its monitor with its design, else the one shown that does.
QWidget* openingScreen(const QWidget* window)
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != window && active->property(kFills).toBool())
        return active;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* candidate : windows)
        if (candidate != window && candidate->isVisible() && candidate->property(kFills).toBool())
            return candidate;
    return nullptr;
}

// The designed size of a window in pixels at 15 twips.
QSizeF designedSize(const QWidget* window)
{
    if (window->property(kDesignWidth).isValid())
        return QSizeF(Twips::toPixels(window->property(kDesignWidth).toDouble()),
                      Twips::toPixels(window->property(kDesignHeight).toDouble()));
    // Without a recorded design the present size is divided by the factor: 600 pixels at 1.5 were
    // designed as 400.
    const double scale = window->property(kScale).isValid() ? window->property(kScale).toDouble() : 1.0;
    return QSizeF(window->width() / scale, window->height() / scale);
}

void resizeTo(QWidget* window, QSize size)
{
    // Equal limits mean a fixed size, which a plain resize could not leave.
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(size);
    else
        window->resize(size);
}

}  // namespace

void attach(QWidget* form, double designWidthTwips, double designHeightTwips)
{
    form->setProperty(kFills, true);
    form->setProperty(kDesignWidth, designWidthTwips);
    form->setProperty(kDesignHeight, designHeightTwips);
    form->setProperty(kScale, 1.0);
    form->setProperty(kOffsetX, 0);
    form->setProperty(kOffsetY, 0);
    // Lifts any fixed size, which would keep the form from filling the monitor.
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(Twips::toPixels(designWidthTwips), Twips::toPixels(designHeightTwips));
    // The form owns the watcher. Each call adds another, so a form is attached once.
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
    // Stored before the control is resized: a resize handler that asks designed() meanwhile, as
    // ElasticPanel's does, must get the new rectangle.
    control->setProperty(kDesignRect, designed);
    setScaledGeometry(control, scaled(designed, of(form), offsetOf(form, control)));
}

QRect designed(const QWidget* control)
{
    const QVariant applied = control->property(kAppliedRect);
    // The stored design is returned rather than the place divided by the factor, which would not
    // come back exactly: 5 at 1.5 is placed at 8, and 8 / 1.5 is not 5.
    if (applied.isValid() && applied.toRect() == control->geometry())
        return control->property(kDesignRect).toRect();
    const QWidget* form = designedForm(control->parentWidget());
    return form ? control->geometry().translated(-offsetOf(form, control)) : control->geometry();
}

void apply(QWidget* form)
{
    const double designWidth = Twips::toPixels(form->property(kDesignWidth).toDouble());
    const double designHeight = Twips::toPixels(form->property(kDesignHeight).toDouble());
    // A form without a recorded design, or with no area yet, keeps its last factor; going on would
    // divide by zero or shrink everything to nothing.
    if (designWidth <= 0 || designHeight <= 0 || form->width() <= 0 || form->height() <= 0)
        return;
    // The tighter direction decides. A design of 800 x 600 pixels in a 1920 x 1080 window has
    // ratios 2.4 and 1.8, so it takes 1.8, is 1440 wide, and gets a left offset of 240 and a top
    // offset of 0.
    const double scale = std::min(form->width() / designWidth, form->height() / designHeight);
    form->setProperty(kScale, scale);
    form->setProperty(kOffsetX, int(std::lround((form->width() - designWidth * scale) / 2)));
    form->setProperty(kOffsetY, int(std::lround((form->height() - designHeight * scale) / 2)));
    // Runs last, since the walk reads the offsets back from the form's properties.
    fitAll(form, scale);
}

void setClientSize(QWidget* window, double widthTwips, double heightTwips)
{
    window->setProperty(kDesignWidth, widthTwips);
    window->setProperty(kDesignHeight, heightTwips);
    const double scale = window->property(kScale).isValid() ? window->property(kScale).toDouble() : 1.0;
    window->setFixedSize(int(std::lround(Twips::toPixels(widthTwips) * scale)),
                         int(std::lround(Twips::toPixels(heightTwips) * scale)));
}

void followOpener(QWidget* window)
{
    if (window->property(kFills).toBool())
        return;
    QWidget* screen = openingScreen(window);
    const double wanted = screen ? screen->property(kScale).toDouble() : 1.0;
    const double current = window->property(kScale).isValid() ? window->property(kScale).toDouble() : 1.0;
    // Worked out before the new factor is stored, because it may divide the present size by the
    // old one.
    const QSizeF design = designedSize(window);
    QScreen* monitor = screen ? screen->screen() : window->screen();
    // Never larger than the monitor it stands on.
    double scale = wanted;
    // With a wanted factor of 2, a design of 800 x 600 on a free area of 1280 x 1024 is held to
    // 1.6.
    if (monitor && design.width() > 0 && design.height() > 0)
        scale = std::min({wanted, monitor->availableGeometry().width() / design.width(),
                          monitor->availableGeometry().height() / design.height()});
    // Opened windows grow but do not shrink below their design: an opener at 0.8 gives 1.
    scale = std::max(scale, 1.0);
    if (monitor && window->screen() != monitor) {
        window->setScreen(monitor);
        window->move(monitor->availableGeometry().topLeft());
    }
    // A window that has no factor yet goes on even at 1, so that its design is recorded and place
    // finds it.
    if (std::abs(scale - current) < 1e-9 && window->property(kScale).isValid())
        return;
    window->setProperty(kScale, scale);
    // The window is sized to the design's own proportions, so there is nothing to centre.
    window->setProperty(kOffsetX, 0);
    window->setProperty(kOffsetY, 0);
    resizeTo(window, QSize(int(std::lround(design.width() * scale)), int(std::lround(design.height() * scale))));
    fitAll(window, scale);
}

QFont openerFont(const QFont& font)
{
    QWidget* screen = openingScreen(nullptr);
    return screen ? scaledFont(font, screen->property(kScale).toDouble()) : font;
}

QWidget* opener()
{
    return openingScreen(nullptr);
}

void setMaximized(QWidget* form)
{
    // Null when the form's centre lies on no monitor; the screen Qt assigns to the form is used
    // then.
    QScreen* monitor = QGuiApplication::screenAt(form->geometry().center());
    if (!monitor)
        monitor = form->screen();
    if (monitor)
        form->setGeometry(monitor->availableGeometry());
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

}  // namespace platform::DesignScale
