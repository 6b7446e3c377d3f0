#include "InputBox.h"

#include "Prompts.h"

#include <QApplication>
#include <QInputDialog>

namespace platform {

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("確定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    ShowModal(&dialog);
    return dialog.result() == QDialog::Accepted ? dialog.textValue() : QString();
}

}  // namespace platform
