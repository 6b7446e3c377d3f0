// fmZANPrint: the older item-slip form ("ZAN列印預覽視窗"), never shown. It
// is the label print form of an earlier generation with a load step that
// reads no settings (left margin 90 twips, 細明體, label size 12 points), its
// own kitchen item slip PrintZANItem, and the same printer check. ZAN_PF
// loads it at its first printer check and prints its marked-item tickets on
// its print document.
#pragma once

#include "LabelPrintForm.h"

class fmZANPrint : public LabelPrintForm {
    Q_OBJECT
public:
    // The form, loaded (and its load step run) on first use.
    static fmZANPrint& instance();

    // The load step: prepares vsp with the fixed margin and font.
    void Form_Load();

    // One kitchen item slip on the printer: the order key, the order time
    // (its hours and minutes), the time of printing, and a row of the item
    // with its remark and quantity; a negative quantity prints as a return
    // "[退]". pvQty is read for the number it begins with. False when the
    // printer is not installed (nothing is printed) or the slip could not be
    // sent (the reason in the error log under "PrintZANItem").
    bool PrintZANItem(const QString& pvPrinter, const QString& pvOrderPID, const QString& pvOrderTime,
                      const QString& pvItemName, const QString& pvQty, const QString& pvRemark);

    static constexpr double kLeftMarginTwips = 90;
    double labelFontSize = 0;  // points, fixed at 12 by the load step
    QString SlipRemark1;       // the slip footer; empty at load
    long KPortSlipNo = 0;      // the public number of the form's last kitchen-port batch

private:
    fmZANPrint();
};
