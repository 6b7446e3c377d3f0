// The one road by which the programs ask a person something: message boxes
// and modal windows. By default a real box or window is shown and waited for.
// A test (or a service window running unattended) installs a handler instead,
// which answers the box or works the window's own controls, so nothing ever
// waits for a person who is not there.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Buttons, icons and answers, numbered as the original's message boxes are.
enum MsgStyle {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512,
    vbSystemModal = 4096,
};
enum MsgAnswer { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MessageRequest {
    QString prompt;
    int style = vbOKOnly;
    QString title;
    // The text is in a log already (an error box's entry in the error log):
    // an unattended box does not write it again.
    bool logged = false;

    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0xF0; }
};

using MessageHandler = std::function<int(const MessageRequest&)>;
using ModalHandler = std::function<void(QWidget* window)>;

// Shows a modal message box and returns the answer (MsgAnswer). An empty title
// shows the program's title.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());
int MsgBox(MessageRequest request);

// Shows the window modally and returns when it is hidden again (a dialog's own
// OK or Cancel hides it; the window is not destroyed).
void ShowModal(QWidget* window);

// Replaces the person: each box goes to the message handler, each modal window
// to the modal handler, called with the window already shown. A window still
// visible when the handler returns was left unanswered: it is hidden, and the
// unanswered handler (if set) is told, so a test fails instead of hanging.
void setMessageHandler(MessageHandler handler);
void setModalHandler(ModalHandler handler);
void setUnansweredHandler(std::function<void(QWidget* window)> handler);
// Also turns unattended boxes off and closes their open notices.
void clearPromptHandlers();

// Unattended boxes. A program that runs with nobody at its window (the
// import service) turns them on once with the log their texts go to. From
// then on a box raised inside a service step (an UnattendedScope) never
// waits: its text goes to the log, a notice window shows it without holding
// anything and closes itself after noticeSeconds (or when its OK is
// pressed), and the call returns the box's default button at once. A modal
// window asked inside a step is not shown at all (nobody would answer it).
// A question that a person's own action asks (an AttendedScope, e.g. the
// exit button clicked while a step lets events run) stays modal.
using UnattendedLog = std::function<void(const QString& text)>;
void setUnattendedPrompts(UnattendedLog log, int noticeSeconds = 60);  // nullptr: off
// Whether a box asked now goes unattended.
bool unattended();

// The innermost scope decides how boxes are asked; the program's default
// (outside every scope) is a person's box.
class PromptScope {
public:
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;
    ~PromptScope();

protected:
    explicit PromptScope(bool serviceStep);

private:
    bool previous_;
};
// A service step (start, tick, import): its boxes go unattended.
class UnattendedScope : public PromptScope {
public:
    UnattendedScope() : PromptScope(true) {}
};
// A person's own action: its questions stay modal.
class AttendedScope : public PromptScope {
public:
    AttendedScope() : PromptScope(false) {}
};

// The short beep of the original's error boxes and status lines. A test
// installs a handler to hear the beeps instead.
void Beep();
void setBeepHandler(std::function<void()> handler);

}  // namespace platform
