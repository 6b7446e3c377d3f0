// The frame of the print control's dialogs.
#include "PrintControlDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

PrintControlDialog::PrintControlDialog(const QString& name, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // Added to the layout before the button row, so whatever a derived dialog puts in through
    // fields() appears above the buttons.
    fields_ = new QVBoxLayout;
    layout->addLayout(fields_);

    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        // The answer is stored before the dialog is hidden, so a caller that goes on after the
        // hide finds it in confirmed().
        confirmed_ = true;
        hide();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Clears a confirmation left by an earlier showing of the same dialog object.
        confirmed_ = false;
        hide();
    });
}

}  // namespace platform
