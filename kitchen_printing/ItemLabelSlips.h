// The kitchen item slips on 40 mm (P40) and 35 mm (P35) labels that both
// kitchen print forms draw for the record set's current ORDERI row: frmL90
// after its label settings, fmZANPrint (the older generation) after its
// fixed values and the few points in which its slips depart (the rows of
// ItemSlipGeneration). A slip draws on vsp's current page; a main item
// printed whole moves the record set over its set parts and marks them
// (LabelPrintForm::markSetPart: the drawing batch's, or at once).
#pragma once

#include <QVariant>

class LabelPrintForm;
struct LabelSettings;
namespace platform {
class AdoRecordset;
}

enum class ItemSlipSize { P40, P35 };

// Where one form's slips depart from the other's.
struct ItemSlipGeneration {
    bool boldP40;               // the 40 mm slip in bold
    bool setsLeftMarginP40;     // the 40 mm slip starts at margin 0, CurrentX 0; else where the caller left it
    bool tableNumberRunsTo60;   // HideTimeMark "A" shows the table number modulo 60 (0 as 60)
    bool alwaysTimesQuantity;   // the 40 mm whole row shows "x" and the quantity also for 1
    double tableLineSizeP35;    // points of the 35 mm "桌: " line; 0: the label size
};
extern const ItemSlipGeneration kLabelFormSlips;  // frmL90
extern const ItemSlipGeneration kOlderFormSlips;  // fmZANPrint

// One slip. False after an error, logged silently under "PrintItem_P40" or
// "PrintItem_P35"; what was drawn stays on the page.
bool printKitchenItemSlip(LabelPrintForm& form, const LabelSettings& settings, const ItemSlipGeneration& generation,
                          ItemSlipSize size, platform::AdoRecordset& rows, const QVariant& printSNo,
                          const QVariant& splitCount, const QVariant& kpName, const QVariant& totalQty,
                          const QVariant& printQty, const QVariant& kPortType);
