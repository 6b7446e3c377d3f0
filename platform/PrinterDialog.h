// The print control's printer dialog: choose a printer from the installed
// list. Shown through the modal seam, so a test works it through its
// controls: cboPrinter, cmdOK, cmdCancel. (The page set-up is Qt's own
// dialog, PrintDocument::PrintDialog(1).)
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace platform {

class PrinterDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrinterDialog(QWidget* parent = nullptr);

    void setChoices(const QStringList& printers, const QString& current);
    bool confirmed() const { return confirmed_; }
    QString printer() const;

private:
    QComboBox* cboPrinter;
    bool confirmed_ = false;
};

}  // namespace platform
