// The store's side of a KDS dish slip: its rows, its claim, its print mark,
// and the take-over of a slip left unprinted (see KdsSlipStore.h).
#include "KdsSlipStore.h"

#include "StationClaims.h"

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace kdsSlipStore {
namespace {

// The dish's rows in the order the slip lists them.
const QString kDishColumns =
    QStringLiteral("SELECT RNo, ItemType, RefKPType, Price, PriceCap, ServType, Remark, Qty, DelMark FROM ORDERI");
// The slip builder merges only neighbouring rows with equal grouping columns, so those columns
// must sort ahead of RNo. Sorted by RNo alone, rows priced 680, 700, 680 would print as three
// lines instead of two.
const QString kDishOrder =
    QStringLiteral(" ORDER BY ItemName, ItemType, RefKPType, Price, PriceCap, ServType, Remark, RNo");

// The open, unprinted, unserved rows of the dish on the port within the RNo
// range; void rows (negative quantities) never count. UpdDate is compared as
// text too: an embedded store may hold an empty text where a server keeps NULL.
const QString kOpenRowCondition = QStringLiteral(
    " WHERE OPDate IS NULL"
    "   AND RNo >= ? AND RNo <= ?"
    "   AND ItemName = ? AND KPort = ?"
    "   AND substr(ItemName, 1, 1) <> '^'"
    "   AND (KSMark = '' OR KSMark IS NULL)"
    "   AND (UpdDate IS NULL OR CAST(UpdDate AS varchar) = '')"
    "   AND Qty > 0");

const QString kSlipColumns =
    QStringLiteral("SELECT RNo, KPort, SlipNo, ItemName, Printer, PrintTime, BusinessDay FROM KdsSlip");

// The six key values are positional: the slip compares index 2, the price, as a number and reads
// its texts from indexes 3 to 5. DelMark becomes the voided portions, so Qty 3 with DelMark 1
// prints as 2 while the slip's total still counts 3.
QList<KdsDishRow> dishRows(platform::AdoRecordset rows)
{
    QList<KdsDishRow> found;
    for (; !rows.eof(); rows.moveNext())
        found.append({{rows.value(QStringLiteral("ItemType")), rows.value(QStringLiteral("RefKPType")),
                       rows.value(QStringLiteral("Price")), rows.value(QStringLiteral("PriceCap")),
                       rows.value(QStringLiteral("ServType")), rows.value(QStringLiteral("Remark"))},
                      vb::Val(rows.value(QStringLiteral("Qty"))),
                      vb::Val(basADODB::FieldText(rows, QStringLiteral("DelMark"))),
                      static_cast<qint64>(vb::Val(rows.value(QStringLiteral("RNo"))))});
    return found;
}

}  // namespace

// Both ends of the RNo range are included. Reading reserves nothing: another screen may stamp
// these rows before claim() runs, which is why claim() tests each mark again.
QList<KdsDishRow> openDishRows(const QString& itemName, const QString& kport, const QVariant& beginRNo,
                               const QVariant& endRNo)
{
    return dishRows(basADODB::gCnn.execute(kDishColumns + kOpenRowCondition + kDishOrder,
                                           {vb::Val(beginRNo), vb::Val(endRNo), itemName, kport}));
}

// Finds the rows through KdsSlipRow, not through the open-row condition, since claimed rows
// already carry a KSMark and would fail it. The shared order gives a reprint the same grouping as
// the first attempt.
QList<KdsDishRow> slipRows(qint64 slipRNo)
{
    return dishRows(basADODB::gCnn.execute(
        kDishColumns + QStringLiteral(" WHERE RNo IN (SELECT ItemRNo FROM KdsSlipRow WHERE SlipRNo = ?)") + kDishOrder,
        {slipRNo}));
}

// Returns the rows this slip really got, in the order given, and fills slip.rNo, which giveBack()
// and removePrinted() need later.
QList<KdsDishRow> claim(KdsSlipRecord& slip, const QList<KdsDishRow>& rows)
{
    platform::AdoConnection& store = basADODB::gCnn;
    QList<KdsDishRow> taken;
    // Head, stamps and row links commit together; a stamp without its link could not be found
    // again by slipRows() or giveBack().
    platform::inOneTransaction(store, [&] {
        platform::AdoRecordset made = store.execute(
            QStringLiteral("INSERT INTO KdsSlip (KPort, SlipNo, ItemName, Printer, PrintTime, BusinessDay, Claimant, "
                           "ClaimedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ") +
                stationClaims::storeNowSql(store) + QStringLiteral(") RETURNING RNo"),
            {slip.kport, slip.slipNo, slip.itemName, slip.printer, slip.printTime, slip.businessDay,
             stationClaims::thisClaimant()});
        slip.rNo = static_cast<qint64>(vb::Val(made.value(0)));
        for (const KdsDishRow& row : rows) {
            long stamped = 0;
            // Testing the mark inside the UPDATE lets only one slip win a row. If three rows were
            // found and another screen stamped one meanwhile, that one reports 0 and two are
            // returned.
            store.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ? AND COALESCE(KSMark, '') = ''"),
                          {slip.slipNo, row.rNo}, &stamped);
            if (stamped != 1)
                continue;  // on another screen's slip meanwhile
            store.execute(QStringLiteral("INSERT INTO KdsSlipRow (SlipRNo, ItemRNo) VALUES (?, ?)"),
                          {slip.rNo, row.rNo});
            taken.append(row);
        }
        // A head without rows would otherwise come up in slipsToTakeOver() later and print an
        // empty slip.
        if (taken.isEmpty())
            store.execute(QStringLiteral("DELETE FROM KdsSlip WHERE RNo = ?"), {slip.rNo});
    });
    return taken;
}

// Undoes claim(): the cleared marks let openDishRows() find the rows again for a later slip.
void giveBack(const KdsSlipRecord& slip)
{
    platform::AdoConnection& store = basADODB::gCnn;
    platform::inOneTransaction(store, [&] {
        // Must run before the links are deleted, because the subquery reads them. Matching the
        // slip number as well leaves a row alone when it has since received a different mark.
        store.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL WHERE KSMark = ? AND RNo IN "
                                     "(SELECT ItemRNo FROM KdsSlipRow WHERE SlipRNo = ?)"),
                      {slip.slipNo, slip.rNo});
        store.execute(QStringLiteral("DELETE FROM KdsSlipRow WHERE SlipRNo = ?"), {slip.rNo});
        store.execute(QStringLiteral("DELETE FROM KdsSlip WHERE RNo = ?"), {slip.rNo});
    });
}

// Leaves KSMark on the ORDERI rows, which keeps them off later slips. A repeated call deletes
// nothing more, so a retry does no harm.
void removePrinted(qint64 slipRNo)
{
    platform::AdoConnection& store = basADODB::gCnn;
    platform::inOneTransaction(store, [&] {
        store.executeBatch({{QStringLiteral("DELETE FROM KdsSlip WHERE RNo = ?"), {slipRNo}},
                            {QStringLiteral("DELETE FROM KdsSlipRow WHERE SlipRNo = ?"), {slipRNo}}});
    });
}

// Only lists candidates; each must still be won with takeOver(). The stored number, time and
// business day are read back so that a reprint shows the original ones.
QList<KdsSlipRecord> slipsToTakeOver()
{
    platform::AdoRecordset rows = basADODB::gCnn.execute(
        kSlipColumns + QStringLiteral(" WHERE Printed IS NULL AND ") +
        stationClaims::takeableSql(basADODB::gCnn, QStringLiteral("ClaimedAt")) + QStringLiteral(" ORDER BY RNo"));
    QList<KdsSlipRecord> slips;
    for (; !rows.eof(); rows.moveNext())
        slips.append({static_cast<qint64>(vb::Val(rows.value(QStringLiteral("RNo")))),
                      basADODB::FieldText(rows, QStringLiteral("KPort")), basADODB::FieldText(rows, QStringLiteral("SlipNo")),
                      basADODB::FieldText(rows, QStringLiteral("ItemName")), basADODB::FieldText(rows, QStringLiteral("Printer")),
                      basADODB::FieldText(rows, QStringLiteral("PrintTime")), basADODB::FieldText(rows, QStringLiteral("BusinessDay"))});
    return slips;
}

bool takeOver(qint64 slipRNo)
{
    platform::AdoConnection& store = basADODB::gCnn;
    long taken = 0;
    // The expiry test is repeated in the UPDATE: when two stations try the same slip, the first
    // renews ClaimedAt, so the second matches no row and gets false.
    store.execute(QStringLiteral("UPDATE KdsSlip SET Claimant = ?, ClaimedAt = ") + stationClaims::storeNowSql(store) +
                      QStringLiteral(" WHERE RNo = ? AND Printed IS NULL AND ") +
                      stationClaims::takeableSql(store, QStringLiteral("ClaimedAt")),
                  {stationClaims::thisClaimant(), slipRNo}, &taken);
    return taken == 1;
}

// Unlike giveBack(), this keeps the slip, its number and its stamped rows, so it prints later as
// the same slip. The Claimant test protects the claim of a station that took it over meanwhile.
void letGo(qint64 slipRNo)
{
    // A claim time of 0 has expired for every station.
    basADODB::gCnn.execute(
        QStringLiteral("UPDATE KdsSlip SET ClaimedAt = 0 WHERE RNo = ? AND Claimant = ? AND Printed IS NULL"),
        {slipRNo, stationClaims::thisClaimant()});
}

void removeFinished(platform::AdoConnection& store)
{
    // Also clears links whose head no longer exists. Links of unprinted slips stay, as a take-over
    // reads its rows from them.
    store.execute(QStringLiteral("DELETE FROM KdsSlipRow WHERE SlipRNo NOT IN (SELECT RNo FROM KdsSlip WHERE Printed IS NULL)"));
    store.execute(QStringLiteral("DELETE FROM KdsSlip WHERE Printed IS NOT NULL"));
}

}  // namespace kdsSlipStore
