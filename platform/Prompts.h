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

    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0xF0; }
};

using MessageHandler = std::function<int(const MessageRequest&)>;
using ModalHandler = std::function<void(QWidget* window)>;

// Shows a modal message box and returns the answer (MsgAnswer). An empty title
// shows the program's title.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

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
void clearPromptHandlers();

// The short beep of the original's error boxes and status lines. A test
// installs a handler to hear the beeps instead.
void Beep();
void setBeepHandler(std::function<void()> handler);

}  // namespace platform
