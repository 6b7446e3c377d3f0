#include "Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace platform {
namespace {

MessageHandler messageHandler;
ModalHandler modalHandler;
std::function<void(QWidget*)> unansweredHandler;
std::function<void()> beepHandler;

QMessageBox::Icon iconOf(int icon)
{
    switch (icon) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QList<MsgAnswer> answersOf(int buttons)
{
    switch (buttons) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

QString captionOf(MsgAnswer answer)
{
    switch (answer) {
    case vbOK: return QStringLiteral("確定");
    case vbCancel: return QStringLiteral("取消");
    case vbAbort: return QStringLiteral("中止");
    case vbRetry: return QStringLiteral("重試");
    case vbIgnore: return QStringLiteral("略過");
    case vbYes: return QStringLiteral("是");
    case vbNo: return QStringLiteral("否");
    }
    return {};
}

QMessageBox::ButtonRole roleOf(MsgAnswer answer)
{
    switch (answer) {
    case vbOK: case vbYes: case vbRetry: return QMessageBox::AcceptRole;
    case vbCancel: case vbAbort: return QMessageBox::RejectRole;
    default: return QMessageBox::NoRole;
    }
}

// Waits, with the event pump running, until the window is hidden.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            loop_.quit();
        return false;
    }

private:
    QEventLoop& loop_;
};

}  // namespace

int MsgBox(const QString& prompt, int style, const QString& title)
{
    MessageRequest request{prompt, style, title.isEmpty() ? QApplication::applicationDisplayName() : title};
    if (messageHandler)
        return messageHandler(request);

    QMessageBox box(iconOf(request.icon()), request.title, prompt);
    QList<MsgAnswer> answers = answersOf(request.buttons());
    QList<QAbstractButton*> buttons;
    for (MsgAnswer answer : answers)
        buttons.append(box.addButton(captionOf(answer), roleOf(answer)));
    int defaultIndex = (style & 0xF00) / 256;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex]));
    if (style & vbSystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    qsizetype clicked = buttons.indexOf(box.clickedButton());
    if (clicked < 0)  // closed by the window's close box or Esc
        return answers.contains(vbCancel) ? vbCancel : answers.last();
    return answers[clicked];
}

void ShowModal(QWidget* window)
{
    if (modalHandler) {
        QPointer<QWidget> guard(window);
        window->show();
        modalHandler(window);
        if (guard && guard->isVisible()) {
            guard->hide();
            if (unansweredHandler)
                unansweredHandler(guard);
        }
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QPointer<QWidget> guard(window);
    Qt::WindowModality before = window->windowModality();
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->installEventFilter(&watcher);
    window->show();
    loop.exec();
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->setWindowModality(before);
    }
}

void setMessageHandler(MessageHandler handler)
{
    messageHandler = std::move(handler);
}

void setModalHandler(ModalHandler handler)
{
    modalHandler = std::move(handler);
}

void setUnansweredHandler(std::function<void(QWidget*)> handler)
{
    unansweredHandler = std::move(handler);
}

void clearPromptHandlers()
{
    messageHandler = nullptr;
    modalHandler = nullptr;
    unansweredHandler = nullptr;
    beepHandler = nullptr;
}

void Beep()
{
    if (beepHandler)
        beepHandler();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))  // a program without windows has no beep
        QApplication::beep();
}

void setBeepHandler(std::function<void()> handler)
{
    beepHandler = std::move(handler);
}

}  // namespace platform
