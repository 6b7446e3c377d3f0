// PrintKListBrask: the counted pick-up slips of one order batch. One small
// slip, a print job of its own, for every whole unit of the batch's summed
// kitchen quantity: a rule and the order's table text in large bold type.
//
// A batch with an absurd quantity (a typing slip, a bulk order) would tie the
// printer up for minutes: a call prints at most the form's KListBraskMax
// slips and logs how many it left out. Any error ends the call with False;
// slips already ended stay printed, a slip that was started is ended.
#include "ListTicket.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <cmath>

namespace {

const QString kProcName = QStringLiteral("frmTMSlip_PrintKListBrask");

// The table text of an order key ("<table>-<running number>"): the part
// before the first "-", or the whole key when there is none before it.
QString tableText(const QString& orderPID)
{
    const int dash = orderPID.indexOf(u'-');
    return dash < 1 ? orderPID : orderPID.left(dash);
}

}  // namespace

bool frmTMSlip::PrintKListBrask(const QVariant& pvOrderPID, const QVariant& pvOrderTime,
                                const QVariant& pvKPortPrinter)
{
    const QString orderPID = listticket::text(pvOrderPID);
    const QString orderTime = listticket::text(pvOrderTime);
    const QString printer = listticket::text(pvKPortPrinter);
    return listticket::runJob(*this, kProcName, orderPID, [&] {
        try {
            if (!IsPrinterInstalled(printer))
                throw platform::AppError(482, QStringLiteral("印表機無法使用: ") + printer);
            vsp->setDevice(printer);
            const QString table = tableText(orderPID);
            platform::AdoRecordset sum = basADODB::gCnn.execute(
                QStringLiteral("SELECT SUM(Qty) AS SumQty FROM ORDERI WHERE OPDate IS NULL AND OrderPID = ? "
                               "AND RefKPType LIKE 'K%' AND KPort <> '補單' AND substr(ItemName, 1, 1) <> '^' "
                               "AND OrderTime = ?"),
                {orderPID.trimmed(), orderTime.trimmed()});
            const double units = sum.eof() ? 0 : vb::Val(basADODB::FieldTextIfAny(sum, QStringLiteral("SumQTy")));
            long slips = units >= 1 ? static_cast<long>(std::floor(units)) : 0;
            const long bound = static_cast<long>(settings.KListBraskMax);
            if (slips > bound) {
                basBase::WriteLog(QStringLiteral("PrintKListBrask: ") + orderPID + u'/' + orderTime +
                                  QStringLiteral(" 份數 ") + QString::number(slips) + QStringLiteral(" 超過上限 ") +
                                  QString::number(bound) + QStringLiteral(", 未印 ") +
                                  QString::number(slips - bound) + QStringLiteral(" 張"));
                slips = bound;
            }
            for (long i = 1; i <= slips; ++i) {
                startDocument(vsp->DocName());
                vsp->setSpaceAfter(10);
                vsp->setLineSpacing(80);
                vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
                vsp->setCurrentY(vsp->CurrentY() + 50);
                vsp->DrawLine(vsp->CurrentX(), vsp->CurrentY(), 3600, vsp->CurrentY());
                vsp->setCurrentY(vsp->CurrentY() + 200);
                vsp->setFontSize(15);
                vsp->setFontBold(true);
                vsp->Text(QStringLiteral("    ") + table + QStringLiteral("\r\n"));
                vsp->EndDoc();
            }
            return true;
        } catch (...) {
            basBase::LogError(kProcName);
            return false;
        }
    });
}
