// fmZANPrint::PrintKPort, the older kitchen-port item batch: the label
// form's batch (KPortLabelBatch.h) run with the older generation's rules.
// It knows no take-out rule, gives rush calls and returns a slip too, and
// leaves the set-meal rows to its slips, which list and mark them under the
// main row and move the record set over them; the batch goes on after them.
#include "KPortLabelBatch.h"
#include "fmZANPrint.h"

#include <AdoRecordset.h>

namespace {

// The older slips for a label type: "L90P35" and "WINP35" the 35 mm slip
// (which draws its table header for "WINP35" itself), "WINP40" the 40 mm
// slip; any other type leaves the page empty.
labelbatch::KPortSlipDrawer olderSlip(fmZANPrint& form, const QString& kPortType)
{
    using Slip = labelbatch::KPortSlip;
    if (kPortType == u"L90P35" || kPortType == u"WINP35")
        return [&form](platform::AdoRecordset& rows, const Slip& s) {
            return form.PrintItem_P35(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                      qlonglong(s.printQty), s.kPortType);
        };
    if (kPortType == u"WINP40")
        return [&form](platform::AdoRecordset& rows, const Slip& s) {
            return form.PrintItem_P40(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                      qlonglong(s.printQty), s.kPortType);
        };
    return {};
}

}  // namespace

bool fmZANPrint::PrintKPort(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                            const QString& pvPrinter, const QString& pvKPMark, const QString& pvKPortType)
{
    labelbatch::KPortBatchRules rules;
    rules.takeOutOnlyForTables = false;
    rules.slipsForEveryQuantity = true;
    rules.batchGathersSetMeals = false;
    rules.drawSlip = olderSlip(*this, pvKPortType);
    return labelbatch::printKPortBatch(*this, KPortSlipNo, rules,
                                       {pvOrderPID, pvOrderTime, pvKPort, pvPrinter, pvKPMark, pvKPortType});
}
