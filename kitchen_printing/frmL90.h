// frmL90: the label print form of the kitchen display ("L90列印預覽視窗"),
// never shown. Its print document vsp prints the labels and item slips on
// the label printers; its label settings, read once at load, tell the
// layouts the margin, the font and what to leave off. The labels, slips and
// raw-port streams are its members as they come.
#pragma once

#include "LabelPrintForm.h"

class frmL90 : public LabelPrintForm {
    Q_OBJECT
public:
    // The form, loaded (and its load step run) on first use.
    static frmL90& instance();

    // The label settings. A store parameter counts as set when its row
    // exists and its value is not empty; otherwise the default applies.
    double TMXLT = 0;                // left margin, twips: QM3\TM\TMXLT, 90 when empty or out of 0..300
    QString KPLabelFontSKT;          // "Y" or "1": the labels print in 標楷體
    QString KPPrintMenuRemark;       // "N" when not set
    double PrintLabelFontSize = 0;   // points; 11 when not set or below 5
    QString PrintLabelMenuRemark;    // "N" when not set
    QString KPLabelNoPrice;          // "Y" leaves the price off; "N" when not set
    QString PrintLabelTakeOut;       // "N" when not set
    QString KPSortByType;            // kept as it was when not set
    QString SlipRemark1;             // trimmed; "" when not set
    double KPLabelFontSize = 0;      // points; 12 when not set or below 5

    // The load step: reads the settings and prepares vsp. An error ends it
    // there (box "Form_Load"); the settings not read keep their values.
    void Form_Load();

    // The public number of the form's last kitchen-port batch.
    long KPortSlipNo = 0;

private:
    frmL90();
};
