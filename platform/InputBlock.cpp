#include "InputBlock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool isClick(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

bool isTouch(QEvent::Type type)
{
    return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd;
}

}  // namespace

InputBlock::InputBlock(QWidget* window, const QList<QWidget*>& clickedAfterwards)
    : window_(window), clickedAfterwards_(clickedAfterwards)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    application->removeEventFilter(this);
    for (HeldBack& held : heldBack_)
        if (held.target)
            QCoreApplication::postEvent(held.target, held.event.release());
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (!window_ || !isInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window_)
        return false;
    if (!clickedAfterwards_.contains(widget))
        return true;
    // A touch screen's touch passes: the button takes the click the system
    // makes of it, which is held back with the others. The event is the
    // system's to free: a copy of it comes back after the step.
    if (isTouch(event->type()))
        return false;
    if (isClick(event->type()))
        heldBack_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

}  // namespace platform
