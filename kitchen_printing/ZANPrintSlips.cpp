// The older item-slip form's kitchen item slips (40 mm and 35 mm) and its
// 35 mm item label. They are frmL90's slips and label drawn after this
// form's fixed values: the points where the older generation departs are
// rows of the shared tables (kOlderFormSlips, the older WINP35 label).
#include "ItemLabelLayouts.h"
#include "ItemLabelSlips.h"
#include "LabelSettings.h"
#include "fmZANPrint.h"

LabelSettings fmZANPrint::fixedSettings() const
{
    return olderFormSettings(labelFontSize, SlipRemark1);
}

void fmZANPrint::keepSlipRemark(const LabelSettings& settings)
{
    SlipRemark1 = settings.SlipRemark1;
}

bool fmZANPrint::PrintItem_P40(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo,
                               const QVariant& pvSplitCount, const QVariant&, const QVariant& pvKPName,
                               const QVariant& pvTotalQty, const QVariant& pvPrintQty, const QVariant& pvKPortType)
{
    return printKitchenItemSlip(*this, fixedSettings(), kOlderFormSlips, ItemSlipSize::P40, pRST, pvPrintSNo,
                                pvSplitCount, pvKPName, pvTotalQty, pvPrintQty, pvKPortType);
}

bool fmZANPrint::PrintItem_P35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo,
                               const QVariant& pvSplitCount, const QVariant&, const QVariant& pvKPName,
                               const QVariant& pvTotalQty, const QVariant& pvPrintQty, const QVariant& pvKPortType)
{
    // The header's store text is the one this form's 35 mm labels last read.
    return printKitchenItemSlip(*this, fixedSettings(), kOlderFormSlips, ItemSlipSize::P35, pRST, pvPrintSNo,
                                pvSplitCount, pvKPName, pvTotalQty, pvPrintQty, pvKPortType);
}

bool fmZANPrint::WINP35(const ItemLabelArgs& args)
{
    LabelSettings settings = fixedSettings();
    ItemLabelRun label(settings, *vsp, args);
    const bool drawn = runOlderWinp35(label);
    keepSlipRemark(settings);
    return drawn;
}
