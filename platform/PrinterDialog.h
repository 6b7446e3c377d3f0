// The print control's printer dialog: choose a printer from the installed
// list. Shown through the modal seam, so a test works it through its
// controls: cboPrinter, cmdOK, cmdCancel. (The page set-up is
// PageSetupDialog.)
#pragma once

#include "PrintControlDialog.h"

#include <QStringList>

class QComboBox;

namespace platform {

class PrinterDialog : public PrintControlDialog {
    Q_OBJECT
public:
    explicit PrinterDialog(QWidget* parent = nullptr);

    void setChoices(const QStringList& printers, const QString& current);
    QString printer() const;

private:
    QComboBox* cboPrinter;
};

}  // namespace platform
