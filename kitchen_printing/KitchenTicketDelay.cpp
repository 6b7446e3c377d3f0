// Delayed kitchen printing: the release of the queued batches (see the header).
#include "KitchenTicketDelay.h"

#include "KitchenTicketDriver.h"
#include "KitchenTicketQueue.h"
#include "StationClaims.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace {

const QString kProcName = QStringLiteral("printDueDelayedTickets");

// Not yet done. "P" is a claim of the program's earlier form, which kept it
// in the row itself: the row is free unless its claim here is fresh.
const QString kNotDone = QStringLiteral("(DoFlag IS NULL OR DoFlag IN ('', 'P'))");

// The due rows that no station holds a claim on that this one may not take
// over, oldest first.
platform::AdoRecordset dueRows(const QString& due)
{
    platform::AdoConnection& store = basADODB::gCnn;
    return store.execute(
        QStringLiteral("SELECT * FROM KPDelayLog d WHERE OPDate IS NULL AND ") + kNotDone +
            QStringLiteral(" AND DoTime <= ? AND NOT EXISTS (SELECT 1 FROM KPDelayClaim c WHERE c.DelayRNo = d.RNo "
                           "AND NOT (") +
            stationClaims::takeableSql(store, QStringLiteral("c.ClaimedAt")) +
            QStringLiteral(")) ORDER BY DoTime, RNo"),
        {due});
}

// Claims a row for this program in one guarded statement: only while it is
// not done, and only when no station holds it or this one may take the
// claim over.
bool claim(const QVariant& rowNumber)
{
    platform::AdoConnection& store = basADODB::gCnn;
    long claimed = 0;
    store.execute(QStringLiteral("INSERT INTO KPDelayClaim (DelayRNo, Claimant, ClaimedAt) SELECT RNo, ?, ") +
                      stationClaims::storeNowSql(store) + QStringLiteral(" FROM KPDelayLog WHERE RNo = ? AND ") +
                      kNotDone +
                      QStringLiteral(" ON CONFLICT (DelayRNo) DO UPDATE SET Claimant = excluded.Claimant, "
                                     "ClaimedAt = excluded.ClaimedAt WHERE ") +
                      stationClaims::takeableSql(store, QStringLiteral("KPDelayClaim.ClaimedAt")),
                  {stationClaims::thisClaimant(), rowNumber}, &claimed);
    return claimed == 1;
}

// A batch refused before anything printed goes back to the queue.
void giveBack(const QVariant& rowNumber)
{
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM KPDelayClaim WHERE DelayRNo = ? AND Claimant = ?"),
                           {rowNumber, stationClaims::thisClaimant()});
}

// The row is done and its claim goes with it, in one transaction.
void markDone(const QVariant& rowNumber)
{
    platform::AdoConnection& store = basADODB::gCnn;
    platform::inOneTransaction(store, [&] {
        store.executeBatch({{QStringLiteral("UPDATE KPDelayLog SET DoFlag = 'Y' WHERE RNo = ?"), {rowNumber}},
                            {QStringLiteral("DELETE FROM KPDelayClaim WHERE DelayRNo = ?"), {rowNumber}}});
    });
}

QString recordKey(const QVariant& rowNumber)
{
    return QStringLiteral("KPDelayLog:") + vb::CStr(rowNumber);
}

}  // namespace

int printDueDelayedTickets(frmTMSlip& form)
{
    form.printRecords.retry();
    int printed = 0;
    try {
        platform::AdoRecordset rows = dueRows(platform::Clock::now().toString(kDelayDueFormat));
        stationClaims::storeAnswered();
        for (; !rows.eof(); rows.moveNext()) {
            const QVariant rowNumber = rows.value(QStringLiteral("RNo"));
            // A batch this program printed waits for its record, not for paper.
            if (form.printRecords.holds(recordKey(rowNumber)) || !claim(rowNumber))
                continue;
            KPortTicketBatch call;
            call.orderPID = basADODB::FieldText(rows, QStringLiteral("OrderPID"));
            call.orderTime = basADODB::FieldText(rows, QStringLiteral("OrderTime"));
            call.kPort = basADODB::FieldText(rows, QStringLiteral("KPort"));
            call.printer = basADODB::FieldText(rows, QStringLiteral("KPortPrinter"));
            call.printList = basADODB::FieldText(rows, QStringLiteral("PrintList"));
            call.printItem = basADODB::FieldText(rows, QStringLiteral("PrintItem"));
            if (runKitchenTicket(form, call, false)) {
                // Done right after the printer took the batch, in one statement.
                form.printRecords.write(recordKey(rowNumber), kProcName,
                                        QStringLiteral("延單已印, 資料庫未能記錄, 稍後再記:") + call.orderPID + u'/' +
                                            call.orderTime,
                                        [rowNumber] { markDone(rowNumber); });
                ++printed;
                continue;
            }
            // Refused before anything printed. An order closed meanwhile
            // has nothing left to print; otherwise (no printer, another job)
            // the next round tries again. A put-back that fails leaves the
            // claim, which expires.
            platform::AdoRecordset head = basADODB::gCnn.execute(
                QStringLiteral("SELECT RNo FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {call.orderPID});
            if (head.eof()) {
                basBase::WriteLog(QStringLiteral("延單取消, 點單已結:") + call.orderPID + u'/' + call.orderTime);
                markDone(rowNumber);
                continue;
            }
            basBase::WriteLog(QStringLiteral("延單列印失敗, 稍後再印:") + call.orderPID + u'/' + call.orderTime);
            giveBack(rowNumber);
        }
    } catch (...) {
        stationClaims::storeFailed();
        basBase::LogError(kProcName);
    }
    return printed;
}

void removeFinishedDelayClaims(platform::AdoConnection& store)
{
    store.execute(QStringLiteral("DELETE FROM KPDelayClaim WHERE DelayRNo NOT IN (SELECT RNo FROM KPDelayLog WHERE "
                                 "OPDate IS NULL AND ") +
                  kNotDone + u')');
}
