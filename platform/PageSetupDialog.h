// The print control's page set-up dialog (PrintDocument::PrintDialog(1)):
// the document's paper, orientation and margins. Qt's page set-up is not
// used: it needs a QPrinter, and a QPrinter asks the print scheduler for its
// default printer without a deadline. Shown through the modal seam, so a
// test works it through its controls: cboPaper (named sizes, and "自訂" for
// any other), txtPaperWidth and txtPaperHeight (portrait, millimetres),
// cboOrientation (直印, 橫印), txtMarginLeft, txtMarginTop, txtMarginRight,
// txtMarginBottom (millimetres), cmdOK, cmdCancel.
#pragma once

#include "PrintControlDialog.h"

#include <QMarginsF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;

namespace platform {

class PageSetupDialog : public PrintControlDialog {
    Q_OBJECT
public:
    struct Page {
        QSizeF paperMm;  // portrait
        bool landscape = false;
        QMarginsF marginsTwips;
    };

    explicit PageSetupDialog(QWidget* parent = nullptr);

    void setPage(const Page& page);
    Page page() const;

private:
    void showPaperName();

    QComboBox* cboPaper;
    QDoubleSpinBox* txtPaperWidth;
    QDoubleSpinBox* txtPaperHeight;
    QComboBox* cboOrientation;
    QDoubleSpinBox* txtMarginLeft;
    QDoubleSpinBox* txtMarginTop;
    QDoubleSpinBox* txtMarginRight;
    QDoubleSpinBox* txtMarginBottom;
};

}  // namespace platform
