// The printer dialog of the print document.
#include "PrinterDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace platform {

// Adds a label and a printer list to the fields area of the base dialog. The caller fills the list
// with setChoices before showing the dialog and reads the choice back with printer.
PrinterDialog::PrinterDialog(QWidget* parent)
    : PrintControlDialog(QStringLiteral("dlgPrinter"), QStringLiteral("指定印表機"), parent)
{
    auto* printerLabel = new QLabel(QStringLiteral("印表機:"), this);
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    fields()->addWidget(printerLabel);
    fields()->addWidget(cboPrinter);
}

void PrinterDialog::setChoices(const QStringList& printers, const QString& current)
{
    cboPrinter->clear();
    cboPrinter->addItems(printers);
    // indexOf gives -1 for a printer not in the list, and the first entry is chosen instead. With
    // an empty list nothing is selected and printer returns an empty text.
    cboPrinter->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
}

QString PrinterDialog::printer() const
{
    return cboPrinter->currentText();
}

}  // namespace platform
