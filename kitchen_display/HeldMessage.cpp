#include "HeldMessage.h"

#include <Clock.h>
#include <ElasticPanel.h>
#include <basVS.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kitchen_display {

HeldMessage::HeldMessage(platform::ElasticPanel* panel) : QObject(panel), panel_(panel) {}

void HeldMessage::show(const QString& text, bool flash)
{
    // Held before it is shown: the flash lets the screen's timers run, and
    // a tick that writes the panel then finds the message held.
    text_ = text;
    until_ = platform::Clock::steadyNow() + kReadingTime;
    if (!watching_) {
        QCoreApplication::instance()->installEventFilter(this);
        watching_ = true;
    }
    if (flash)
        basVS::DispElaMsg(panel_, text);
    else
        panel_->setCaption(text);
}

bool HeldMessage::holding() const
{
    return watching_ && platform::Clock::steadyNow() < until_ && panel_->Caption() == text_;
}

void HeldMessage::setCaption(const QString& text)
{
    if (holding())
        return;
    release();
    panel_->setCaption(text);
}

void HeldMessage::release()
{
    if (!watching_)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    watching_ = false;
}

// A touch or a key on the panel's window: the person is there and has
// read it; the screen may write the panel again.
bool HeldMessage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::KeyPress) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == panel_->window())
        release();
    return false;
}

}  // namespace kitchen_display
