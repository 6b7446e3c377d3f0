/*
 * Asks a person through message boxes and modal windows, or answers in the person's place. MsgBox
 * and ShowModal each try three roads in the same order: the unattended one, then an installed
 * handler, then a real box or window that blocks in an event loop. The choice rests on file-wide
 * state: the handlers, the log, and a flag that PromptScope objects set and restore as they nest.
 * None of this state is locked.
 */
#include "Prompts.h"
#include "DesignScale.h"
#include "UnattendedNotice.h"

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
// An empty log is the off switch: unattended() tests it, so the code behind that test may call it
// unchecked.
UnattendedLog unattendedLog;
int unattendedNoticeSeconds = 60;
bool inServiceStep = false;

// The order counts: defaultIndexOf picks by position, and a closed box without Cancel gives the
// last entry. The list is never empty, which first() and last() need.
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

QString nameOf(MsgAnswer answer)
{
    switch (answer) {
    case vbOK: return QStringLiteral("vbOK");
    case vbCancel: return QStringLiteral("vbCancel");
    case vbAbort: return QStringLiteral("vbAbort");
    case vbRetry: return QStringLiteral("vbRetry");
    case vbIgnore: return QStringLiteral("vbIgnore");
    case vbYes: return QStringLiteral("vbYes");
    case vbNo: return QStringLiteral("vbNo");
    }
    return {};
}

// Qt takes a lone reject button, else a lone "no" button, as the one Esc presses, so Esc on a
// Yes/No box gives vbNo. The answer itself comes from the clicked button, not from its role.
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
        // False lets the window handle the event itself as well; the filter only listens.
        return false;
    }

private:
    QEventLoop& loop_;
};

// The position, from 0, of the default button. Style 292 (vbYesNo 4 + vbQuestion 32 +
// vbDefaultButton2 256) gives 256 / 256 = 1, which is vbNo in answersOf.
int defaultIndexOf(int style)
{
    return (style & 0xF00) / 256;
}

// The box's text as one log line.
QString logLineOf(const MessageRequest& request)
{
    QString text = request.prompt;
    // The pair goes first, so that a Windows line end becomes one blank and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    return QStringLiteral("訊息視窗:") + text;
}

// Logged, shown as a notice, answered with the default button.
int answerUnattended(const MessageRequest& request)
{
    if (!request.logged)
        unattendedLog(logLineOf(request));
    UnattendedNotice::show(request, unattendedNoticeSeconds);
    const QList<MsgAnswer> answers = answersOf(request.buttons());
    // A position past the last button falls back to the first: vbOKOnly with vbDefaultButton3 asks
    // for index 2 of one answer and gets vbOK.
    return answers.value(defaultIndexOf(request.style), answers.first());
}

}  // namespace

int MsgBox(const QString& prompt, int style, const QString& title)
{
    return MsgBox(MessageRequest{prompt, style, title});
}

int MsgBox(MessageRequest request)
{
    // Filled in before the roads part, so the notice and a handler see the same title as a real
    // box.
    if (request.title.isEmpty())
        request.title = QApplication::applicationDisplayName();
    if (unattended())
        return answerUnattended(request);
    if (messageHandler)
        return messageHandler(request);

    // Over a kitchen screen the box stands on its monitor, as large as it
    // reads.
    QWidget* screen = DesignScale::opener();
    QMessageBox box(UnattendedNotice::iconOf(request.icon()), request.title, request.prompt, QMessageBox::NoButton,
                    screen);

    // Named, so that a watcher of the shown windows knows a box, and its
    // buttons by the answer they give.
    box.setObjectName(QStringLiteral("MsgBox"));
    QList<MsgAnswer> answers = answersOf(request.buttons());
    QList<QAbstractButton*> buttons;
    for (MsgAnswer answer : answers) {
        buttons.append(box.addButton(captionOf(answer), roleOf(answer)));
        buttons.last()->setObjectName(nameOf(answer));
    }
    // The box's text and buttons keep fonts of their own: each grows.
    for (QWidget* part : box.findChildren<QWidget*>())
        part->setFont(DesignScale::openerFont(part->font()));
    int defaultIndex = defaultIndexOf(request.style);
    if (defaultIndex < buttons.size())
        box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex]));
    if (request.style & vbSystemModal)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // buttons and answers were filled in step, so a button's position is also its answer's.
    qsizetype clicked = buttons.indexOf(box.clickedButton());
    if (clicked < 0)  // closed by the window's close box or Esc
        return answers.contains(vbCancel) ? vbCancel : answers.last();
    return answers[clicked];
}

void ShowModal(QWidget* window)
{
    if (unattended()) {
        // Nobody would answer it, and it may be a person's question already
        // open: it is neither shown nor hidden, and stays unanswered.
        unattendedLog(QStringLiteral("無人回應, 視窗未顯示:") + window->objectName() + u' ' + window->windowTitle());
        return;
    }
    // Done before either road shows the window.
    DesignScale::followOpener(window);
    if (modalHandler) {
        // The handler may delete the window; the guard then turns null and the window is not
        // touched again.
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
    // Set before show(), because Qt does not apply a changed modality to a window already visible.
    // The former value is put back after the wait.
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(loop);
    // A window destroyed while it is open ends the wait too, and leaves guard null.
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

void setUnattendedPrompts(UnattendedLog log, int noticeSeconds)
{
    unattendedLog = std::move(log);
    unattendedNoticeSeconds = noticeSeconds;
    if (!unattendedLog)
        UnattendedNotice::closeAll();
}

bool unattended()
{
    return unattendedLog && inServiceStep;
}

// The flag is saved before the body overwrites it. An attended scope inside a service step goes
// true, false, then true again, provided scopes end in the reverse order of their start.
PromptScope::PromptScope(bool serviceStep) : previous_(inServiceStep)
{
    inServiceStep = serviceStep;
}

PromptScope::~PromptScope()
{
    inServiceStep = previous_;
}

void clearPromptHandlers()
{
    // Also puts the notice time back to its default of 60 seconds. The service step flag is left
    // alone, as it belongs to the scopes still open.
    setUnattendedPrompts(nullptr);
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
