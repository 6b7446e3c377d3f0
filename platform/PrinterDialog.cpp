// The printer dialog of the print document.
#include "PrinterDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

PrinterDialog::PrinterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPrinter"));
    setWindowTitle(QStringLiteral("指定印表機"));
    auto* layout = new QVBoxLayout(this);

    auto* printerLabel = new QLabel(QStringLiteral("印表機:"), this);
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    layout->addWidget(printerLabel);
    layout->addWidget(cboPrinter);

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
        confirmed_ = true;
        hide();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        confirmed_ = false;
        hide();
    });
}

void PrinterDialog::setChoices(const QStringList& printers, const QString& current)
{
    cboPrinter->clear();
    cboPrinter->addItems(printers);
    cboPrinter->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
}

QString PrinterDialog::printer() const
{
    return cboPrinter->currentText();
}

}  // namespace platform
