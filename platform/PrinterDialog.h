// The print control's own dialogs: choose a printer from the installed list,
// or set the page up (orientation). Shown through the modal seam, so a test
// works it through its controls: cboPrinter, optPortrait, optLandscape,
// cmdOK, cmdCancel.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QRadioButton;

namespace platform {

class PrinterDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { PageSetup, ChoosePrinter };
    explicit PrinterDialog(Kind kind, QWidget* parent = nullptr);

    void setChoices(const QStringList& printers, const QString& current, int orientation);
    bool confirmed() const { return confirmed_; }
    QString printer() const;
    int orientation() const;

private:
    QComboBox* cboPrinter;
    QRadioButton* optPortrait;
    QRadioButton* optLandscape;
    bool confirmed_ = false;
};

}  // namespace platform
