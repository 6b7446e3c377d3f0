// fmZANPrint: the older item-slip form ("ZAN列印預覽視窗"), never shown. It
// is the label print form of an earlier generation with a load step that
// reads no settings (left margin 90 twips, 細明體, label size 12 points), its
// own kitchen item slip PrintZANItem, and the same printer check. ZAN_PF
// loads it at its first printer check and prints its marked-item tickets on
// its print document.
#pragma once

#include "LabelPrintForm.h"

#include <QVariant>

struct ItemLabelArgs;
struct LabelSettings;
namespace platform {
class AdoRecordset;
}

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

    // The older kitchen-port item batch (ZANPrintBatch.cpp): frmL90::PrintKPort
    // with this form's slips, no take-out rule, slips for rush calls and
    // returns too, and the set-meal rows left to the single slips that list
    // them. Same answers, numbers, marks and log lines as frmL90's.
    bool PrintKPort(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                    const QString& pvPrinter, const QString& pvKPMark, const QString& pvKPortType);

    // The older kitchen item slips and 35 mm item label (ZANPrintSlips.cpp):
    // frmL90's twins drawn with this form's fixed values (label size 12, no
    // bold, prices always), the slips' table number as read and the "x" of
    // the quantity always shown, WINP35's footer without the check number.
    bool PrintItem_P40(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                       const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                       const QVariant& pvPrintQty, const QVariant& pvKPortType);
    bool PrintItem_P35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                       const QVariant& pvCustTotal, const QVariant& pvKPName, const QVariant& pvTotalQty,
                       const QVariant& pvPrintQty, const QVariant& pvKPortType);
    bool WINP35(const ItemLabelArgs& args);

    // The raw-port operations, the older ESC/POS 35 mm label stream (always
    // with its price line) and the price tag in the label size
    // (ZANPrintPorts.cpp); errors are reported as "fmZANPrint_<name>".
    bool openport(QString& pvLPTport, qint16& piFNo);
    void CutLabel(qint16& piFNo);
    void OpenDrawer(const QVariant& pvControlCode);
    bool L90P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvPrice,
                const QVariant& pvPriceCap, const QVariant& pvRemark, qint16& piFNo, const QVariant& pvCheckNo,
                const QVariant& pvTotalCount, const QVariant& pvPrintCount, const QVariant& pvTblName);
    bool WIN_30S(const QVariant& pvCount, const QVariant& pvItemCode, const QVariant& pvPrice);

    static constexpr double kLeftMarginTwips = 90;
    double labelFontSize = 0;  // points, fixed at 12 by the load step
    QString SlipRemark1;       // the slip footer; empty at load
    long KPortSlipNo = 0;      // the public number of the form's last kitchen-port batch

private:
    fmZANPrint();

    // The label settings the shared layouts read, at this form's fixed
    // values; keepSlipRemark takes back the footer text a layout read afresh.
    LabelSettings fixedSettings() const;
    void keepSlipRemark(const LabelSettings& settings);
};
