// Delayed kitchen printing: the queue row and its release (see the header).
#include "KitchenTicketDelay.h"

#include "KitchenTicketDriver.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {

const QString kDueFormat = QStringLiteral("yyMMdd_HHmm");
// Far longer than a batch's print can take, every write of it waiting on its
// printer at most a few seconds.
constexpr qint64 kStaleClaimSeconds = 120;

QString text(platform::AdoRecordset& rows, const QString& name)
{
    const QVariant value = rows.value(name);
    return value.isNull() ? QString() : vb::CStr(value);
}

}  // namespace

DelayDecision queueDelayedTicket(const KPortTicketBatch& call, const QString& storeID)
{
    if (fdQM3::gKPDelay != u"Y" && fdQM3::gKPDelay != u"TO")
        return DelayDecision::NotDelayed;
    basBase::WriteLog(QStringLiteral("KPDelay:") + storeID);
    const double minutes = vb::Val(storeID.mid(1));
    if (!storeID.startsWith(u'@') || minutes <= 0)
        return DelayDecision::NotDelayed;
    basBase::WriteLog(QStringLiteral("延單處理:") + call.orderPID + u'/' + call.orderTime + u'/' + call.kPort + u'/' +
                      call.printer);
    fdQM3::KPDelayLogRec record;
    record.DoTime = platform::Clock::now().addSecs(static_cast<qint64>(minutes * 60)).toString(kDueFormat);
    record.DoFlag = QString();
    // Values are stored trimmed, as the queue's reader compares them.
    record.OrderPID = call.orderPID.trimmed();
    record.OrderTime = call.orderTime.trimmed();
    record.KPort = call.kPort.trimmed();
    record.KPortType = QStringLiteral("EPSONTM");
    record.KPortPrinter = call.printer.trimmed();
    record.PrintList = call.printList.trimmed();
    record.PrintItem = call.printItem.trimmed();
    record.Remark = QString();
    if (fdQM3::ADD_KPDelayLog(record, basADODB::gCnn))
        return DelayDecision::Queued;
    basBase::WriteLog(QStringLiteral("延單處理錯誤, 無法加入資料."));
    return DelayDecision::QueueFailed;
}

int printDueDelayedTickets(frmTMSlip& form)
{
    int printed = 0;
    try {
        const QDateTime now = platform::Clock::now();
        const QString due = now.toString(kDueFormat);
        // A claim older than any print can take was left by a program that
        // ended between its claim and its print: the batch is free again.
        const QDateTime staleBefore = now.addSecs(-kStaleClaimSeconds);
        const QString free = QStringLiteral("(DoFlag IS NULL OR DoFlag = '' OR (DoFlag = 'P' AND UpdDate < ?))");
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM KPDelayLog WHERE OPDate IS NULL AND ") + free +
                QStringLiteral(" AND DoTime <= ? ORDER BY DoTime, RNo"),
            {staleBefore, due});
        for (; !rows.eof(); rows.moveNext()) {
            const QVariant rowNumber = rows.value(QStringLiteral("RNo"));
            long claimed = 0;
            basADODB::gCnn.execute(
                QStringLiteral("UPDATE KPDelayLog SET DoFlag = 'P', UpdDate = ? WHERE RNo = ? AND ") + free,
                {now, rowNumber, staleBefore}, &claimed);
            if (claimed != 1)
                continue;  // another caller took it
            KPortTicketBatch call;
            call.orderPID = text(rows, QStringLiteral("OrderPID"));
            call.orderTime = text(rows, QStringLiteral("OrderTime"));
            call.kPort = text(rows, QStringLiteral("KPort"));
            call.printer = text(rows, QStringLiteral("KPortPrinter"));
            call.printList = text(rows, QStringLiteral("PrintList"));
            call.printItem = text(rows, QStringLiteral("PrintItem"));
            if (runKitchenTicket(form, call, false)) {
                // Done only once the printer took the batch, and only while
                // the claim is still this one's.
                basADODB::gCnn.execute(
                    QStringLiteral("UPDATE KPDelayLog SET DoFlag = 'Y' WHERE RNo = ? AND DoFlag = 'P' AND UpdDate = ?"),
                    {rowNumber, now});
                ++printed;
                continue;
            }
            // Refused before anything printed. An order closed meanwhile
            // has nothing left to print; otherwise (no printer, another job)
            // the next round tries again. A put-back that fails leaves the
            // claim, which goes stale.
            platform::AdoRecordset head = basADODB::gCnn.execute(
                QStringLiteral("SELECT RNo FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {call.orderPID});
            if (head.eof()) {
                basBase::WriteLog(QStringLiteral("延單取消, 點單已結:") + call.orderPID + u'/' + call.orderTime);
                basADODB::gCnn.execute(QStringLiteral("UPDATE KPDelayLog SET DoFlag = 'Y' WHERE RNo = ?"), {rowNumber});
                continue;
            }
            basBase::WriteLog(QStringLiteral("延單列印失敗, 稍後再印:") + call.orderPID + u'/' + call.orderTime);
            basADODB::gCnn.execute(QStringLiteral("UPDATE KPDelayLog SET DoFlag = '' WHERE RNo = ? AND DoFlag = 'P'"),
                                   {rowNumber});
        }
    } catch (...) {
        basBase::LogError(QStringLiteral("printDueDelayedTickets"));
    }
    return printed;
}
