// What the print control's dialogs share (the printer dialog and the page
// set-up): a dialog with its fields above OK (cmdOK) and Cancel (cmdCancel),
// either of which closes it; confirmed() tells which one did.
#pragma once

#include <QDialog>

class QVBoxLayout;

namespace platform {

class PrintControlDialog : public QDialog {
    Q_OBJECT
public:
    bool confirmed() const { return confirmed_; }

protected:
    PrintControlDialog(const QString& name, const QString& title, QWidget* parent);
    // Where the dialog's own fields go, above the buttons.
    QVBoxLayout* fields() const { return fields_; }

private:
    QVBoxLayout* fields_;
    bool confirmed_ = false;
};

}  // namespace platform
