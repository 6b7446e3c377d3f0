// The original's InputBox: a modal prompt with one line of text. It goes
// through platform::ShowModal, so a test (or an unattended service) answers it
// by working the dialog's own text field and buttons.
#pragma once

#include <QString>

namespace platform {

// The text typed when OK was pressed; "" after Cancel or the close box. An
// empty title shows the program's title.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

// The same box for a password: what is typed (and the offered answer) shows
// as dots.
QString PasswordBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

}  // namespace platform
