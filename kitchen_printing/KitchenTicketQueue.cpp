// The delayed-ticket queue's entry: the queue row of a delayed batch.
#include "KitchenTicketQueue.h"

#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

// NotDelayed leaves the ticket to be printed now and stores nothing. Queued means the row is in
// KPDelayLog. QueueFailed means the delay applied but the row was refused.
DelayDecision queueDelayedTicket(const KPortTicketBatch& call, const QString& storeID)
{
    if (fdQM3::gKPDelay != u"Y" && fdQM3::gKPDelay != u"TO")
        return DelayDecision::NotDelayed;
    basBase::WriteLog(QStringLiteral("KPDelay:") + storeID);
    // The first character is dropped before the number is read, so "@15" gives 15. The test below
    // still wants the "@" itself, and "@" alone or "@0" counts as no delay.
    const double minutes = vb::Val(storeID.mid(1));
    if (!storeID.startsWith(u'@') || minutes <= 0)
        return DelayDecision::NotDelayed;
    basBase::WriteLog(QStringLiteral("延單處理:") + call.orderPID + u'/' + call.orderTime + u'/' + call.kPort + u'/' +
                      call.printer);
    fdQM3::KPDelayLogRec record;
    // The minutes become whole seconds: "@1.5" is due 90 seconds from now.
    record.DoTime = platform::Clock::now().addSecs(static_cast<qint64>(minutes * 60)).toString(kDelayDueFormat);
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
