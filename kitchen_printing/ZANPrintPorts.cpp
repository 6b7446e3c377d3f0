// The older item-slip form's raw-port operations, its ESC/POS 35 mm label
// stream and its price tag: frmL90's, reported under this form's name. The
// stream has no setting to leave the price off, so every label carries it.
#include "ItemLabelLayouts.h"
#include "LabelPorts.h"
#include "LabelSettings.h"
#include "fmZANPrint.h"

bool fmZANPrint::openport(QString& pvLPTport, qint16& piFNo)
{
    return LabelPorts::openPort(objectName(), pvLPTport, piFNo);
}

void fmZANPrint::CutLabel(qint16& piFNo)
{
    LabelPorts::cutLabel(objectName(), piFNo);
}

void fmZANPrint::OpenDrawer(const QVariant&)
{
    // The label printers have no drawer.
}

bool fmZANPrint::L90P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                        const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo,
                        const QVariant& pvCheckNo, const QVariant& pvTotalCount, const QVariant& pvPrintCount,
                        const QVariant& pvTblName)
{
    LabelSettings settings = fixedSettings();
    const bool written = LabelPorts::writeL90P35(objectName(), settings, pvCount, pvItemName, pvPrice, pvPriceCap,
                                                 pvRemark, piFNo, pvCheckNo, pvTotalCount, pvPrintCount, pvTblName);
    keepSlipRemark(settings);
    return written;
}

bool fmZANPrint::WIN_30S(const QVariant& pvCount, const QVariant& pvItemCode, const QVariant& pvPrice)
{
    ItemLabelArgs args;
    args.pvCount = pvCount;
    args.pvPrice = pvPrice;
    args.extraText = pvItemCode;
    LabelSettings settings = fixedSettings();
    ItemLabelRun label(settings, *vsp, args);
    return runOlderPriceTag(label);
}
