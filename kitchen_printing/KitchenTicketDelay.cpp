// Delayed kitchen printing: the release of the queued batches (see the header).
#include "KitchenTicketDelay.h"

#include "KitchenTicketDriver.h"
#include "KitchenTicketQueue.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace {

// Far longer than a batch's print can take, every write of it waiting on its
// printer at most a few seconds.
constexpr qint64 kStaleClaimSeconds = 120;

QString text(platform::AdoRecordset& rows, const QString& name)
{
    const QVariant value = rows.value(name);
    return value.isNull() ? QString() : vb::CStr(value);
}

}  // namespace

int printDueDelayedTickets(frmTMSlip& form)
{
    int printed = 0;
    try {
        const QDateTime now = platform::Clock::now();
        const QString due = now.toString(kDelayDueFormat);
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
