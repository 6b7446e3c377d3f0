// The printer and page set-up dialog of the print document.
#include "PrinterDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace platform {

PrinterDialog::PrinterDialog(Kind kind, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPrinter"));
    setWindowTitle(kind == ChoosePrinter ? QStringLiteral("指定印表機") : QStringLiteral("版面設定"));
    auto* layout = new QVBoxLayout(this);

    auto* printerLabel = new QLabel(QStringLiteral("印表機:"), this);
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    layout->addWidget(printerLabel);
    layout->addWidget(cboPrinter);

    optPortrait = new QRadioButton(QStringLiteral("直印"), this);
    optPortrait->setObjectName(QStringLiteral("optPortrait"));
    optLandscape = new QRadioButton(QStringLiteral("橫印"), this);
    optLandscape->setObjectName(QStringLiteral("optLandscape"));
    auto* orientationRow = new QHBoxLayout;
    orientationRow->addWidget(optPortrait);
    orientationRow->addWidget(optLandscape);
    layout->addLayout(orientationRow);

    printerLabel->setVisible(kind == ChoosePrinter);
    cboPrinter->setVisible(kind == ChoosePrinter);
    optPortrait->setVisible(kind == PageSetup);
    optLandscape->setVisible(kind == PageSetup);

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

void PrinterDialog::setChoices(const QStringList& printers, const QString& current, int orientation)
{
    cboPrinter->clear();
    cboPrinter->addItems(printers);
    cboPrinter->setCurrentIndex(std::max(0, int(printers.indexOf(current))));
    (orientation == 1 ? optLandscape : optPortrait)->setChecked(true);
}

QString PrinterDialog::printer() const
{
    return cboPrinter->currentText();
}

int PrinterDialog::orientation() const
{
    return optLandscape->isChecked() ? 1 : 0;
}

}  // namespace platform
