// The label settings that the item labels, item slips and port streams read.
// frmL90 loads them from the store at its load step; the older item-slip form
// fmZANPrint has none of its own and prints as if they stood at their fixed
// values (olderFormSettings), which is how one layout serves both forms.
#pragma once

#include <QString>

struct LabelSettings {
    QString KPLabelFontSKT;          // "Y" or "1": the labels print in 標楷體
    QString KPPrintMenuRemark;       // "N" when not set
    double PrintLabelFontSize = 0;   // points; 11 when not set or below 5
    QString PrintLabelMenuRemark;    // "N" when not set
    QString KPLabelNoPrice;          // "Y" leaves the price off; "N" when not set
    QString PrintLabelTakeOut;       // "N" when not set
    QString KPSortByType;            // kept as it was when not set
    QString SlipRemark1;             // trimmed; "" when not set
    double KPLabelFontSize = 0;      // points; 12 when not set or below 5
};

// The older form's fixed values: no bold face, prices always, its label
// size for the slips and the 35 mm item line of 11 points (10 when long).
inline LabelSettings olderFormSettings(double labelFontSize, const QString& slipRemark1)
{
    LabelSettings settings;
    settings.KPPrintMenuRemark = QStringLiteral("N");
    settings.PrintLabelFontSize = 11;
    settings.PrintLabelMenuRemark = QStringLiteral("N");
    settings.KPLabelNoPrice = QStringLiteral("N");
    settings.PrintLabelTakeOut = QStringLiteral("N");
    settings.SlipRemark1 = slipRemark1;
    settings.KPLabelFontSize = labelFontSize;
    return settings;
}
