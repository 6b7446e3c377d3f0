/*
 * Asks for one line of text in a modal dialog; the two public functions share one helper and
 * differ only in whether the typed text shows.
 */
#include "InputBox.h"

#include "Prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace platform {

namespace {

QString askText(const QString& prompt, const QString& title, const QString& defaultText, QLineEdit::EchoMode echo)
{
    QInputDialog dialog;
    dialog.setTextEchoMode(echo);
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("確定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    ShowModal(&dialog);
    // The answer is read from the dialog itself after it has closed. An empty field confirmed with
    // OK gives an empty text too, so isEmpty() does not tell it from Cancel.
    return dialog.result() == QDialog::Accepted ? dialog.textValue() : QString();
}

}  // namespace

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return askText(prompt, title, defaultText, QLineEdit::Normal);
}

QString PasswordBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return askText(prompt, title, defaultText, QLineEdit::Password);
}

}  // namespace platform
