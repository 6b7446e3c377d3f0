#include "Form.h"

#include "DesignScale.h"
#include "ScreenFonts.h"
#include "Twips.h"
#include "VbKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

namespace platform {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The forms were designed on Traditional Chinese Windows, whose forms
    // and the controls without a font of their own (the grids) write in
    // 新細明體 9: its digits are half as wide as its characters, so times
    // and quantities fit the columns designed for them.
    setFont(ScreenFonts::font(QStringLiteral("新細明體"), 9));
}

void Form::Unload()
{
    unloaded_ = true;
    hide();
}

void Form::setCaptionButtons(bool closeBox, bool minBox, bool maxBox, bool titleBar)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (titleBar)
        flags |= Qt::WindowTitleHint;
    if (titleBar && closeBox)
        flags |= Qt::WindowCloseButtonHint;
    if (titleBar && minBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (titleBar && maxBox)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags | (windowFlags() & Qt::WindowStaysOnTopHint));
}

void Form::placeBy(const std::function<void(QWidget*)>& placement)
{
    placement_ = placement;
    if (placement_)
        placement_(this);
}

void Form::setClientSizeTwips(double width, double height)
{
    DesignScale::setClientSize(this, width, height);
}

void Form::Form_KeyDown(int&, int) {}

void Form::Form_KeyPress(int&) {}

void Form::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    event->accept();
    unloaded_ = true;
}

void Form::showEvent(QShowEvent* event)
{
    watchKeys();
    QWidget::showEvent(event);
    if (placement_)
        placement_(this);
}

// Every key of the window passes here first: the controls are watched, and
// so is the window itself for keys that reach it without a focused control.
void Form::watchKeys()
{
    installEventFilter(this);
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (QWidget* control : controls)
        control->installEventFilter(this);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || delivering_)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnabled() || previewKey(key)) {
        event->accept();
        return true;
    }
    // The key goes on to the control in one delivery of its own, so that a key
    // the control passes up to its parents is not previewed a second time.
    delivering_ = true;
    QCoreApplication::sendEvent(watched, event);
    delivering_ = false;
    event->accept();  // delivered: the outer delivery stops here
    return true;
}

// Enter and Esc press the default and cancel buttons; then, with key
// preview, the form's handlers see the key. True when the key was taken.
bool Form::previewKey(QKeyEvent* event)
{
    if (pressButtonFor(event))
        return true;
    if (!keyPreview_)
        return false;
    QPointer<Form> self(this);
    int keyCode = VbKeys::keyCode(event);
    const bool downTaken = keyCode != 0 && (Form_KeyDown(keyCode, VbKeys::shiftState(event->modifiers())), keyCode == 0);
    if (!self)
        return true;
    const QString text = event->text();
    if (text.size() == 1) {
        int keyAscii = text.at(0).unicode();
        Form_KeyPress(keyAscii);
        if (keyAscii == 0)
            return true;
    }
    return downTaken && text.isEmpty();
}

bool Form::pressButtonFor(QKeyEvent* event)
{
    auto usable = [this](QAbstractButton* button) {
        return button && button->isVisibleTo(this) && button->isEnabled();
    };
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused && isAncestorOf(focused) && usable(focused)) {
            focused->click();
            return true;
        }
        if (usable(defaultButton_)) {
            defaultButton_->click();
            return true;
        }
    } else if (key == Qt::Key_Escape && usable(cancelButton_)) {
        cancelButton_->click();
        return true;
    }
    return false;
}

}  // namespace platform
