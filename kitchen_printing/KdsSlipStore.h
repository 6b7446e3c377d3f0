// The store's side of a KDS dish slip, from its claim to its print (tables
// KdsSlip and KdsSlipRow). A slip is claimed before it prints, in one short
// transaction on gCnn: its row in KdsSlip (number, port, dish, printer, the
// time and business day it shows, this program's claim) and each of its
// ORDERI rows stamped with the number, each only while its KSMark is empty,
// so two control screens never put one row on two slips. No transaction is
// open while the slip prints: imports and other screens write the store
// meanwhile. Once the printer took the slip, its record removes it from
// KdsSlip and KdsSlipRow (the rows keep the slip's number in KSMark): the
// tables hold only slips on their way to paper.
//
// A slip left unprinted by a program that ended (or was cut off from the
// store) between claim and record is taken over by a screen once the claim
// may be taken (StationClaims) and printed again as it was first drawn. A
// slip the printer refused gives its rows back.
#pragma once

#include <AdoConnection.h>

#include <QList>
#include <QString>
#include <QVariantList>

// A slip as the store keeps it.
struct KdsSlipRecord {
    qint64 rNo = 0;  // KdsSlip.RNo, once claimed
    QString kport, slipNo, itemName, printer;
    QString printTime;    // "hh:mm:ss", as the slip shows it
    QString businessDay;  // "YYYY/MM/DD", as the slip shows it
};

// One ORDERI row of a slip's dish as the slip sums it.
struct KdsDishRow {
    QVariantList key;  // ItemType, RefKPType, Price, PriceCap, ServType, Remark
    double qty = 0, voided = 0;
    qint64 rNo = 0;
};

namespace kdsSlipStore {

// The open rows of the dish on the port within the RNo range that are on
// no slip and not served, in the slip's order. Throws when they cannot be read.
QList<KdsDishRow> openDishRows(const QString& itemName, const QString& kport, const QVariant& beginRNo,
                               const QVariant& endRNo);
// A claimed slip's own rows, in the slip's order.
QList<KdsDishRow> slipRows(qint64 slipRNo);

// Claims the rows for a new slip (slip.rNo is set); answers the rows taken,
// those another slip took meanwhile left out. When none is left nothing is
// written. Throws when the claim failed (nothing is written then).
QList<KdsDishRow> claim(KdsSlipRecord& slip, const QList<KdsDishRow>& rows);
// A slip the printer refused: its rows are free again (KSMark empty) and the
// slip is gone, in one transaction. Throws when that failed: the slip then
// stays claimed and is printed once its claim may be taken over.
void giveBack(const KdsSlipRecord& slip);
// The record after the printer took the slip: the slip and its list of rows
// go, in one transaction.
void removePrinted(qint64 slipRNo);

// Unprinted slips this screen may take over now, oldest first.
QList<KdsSlipRecord> slipsToTakeOver();
// Takes such a slip over for this program (one guarded statement); false
// when another screen took it first or it was printed meanwhile.
bool takeOver(qint64 slipRNo);
// A taken-over slip its printer refused: free for the next refresh of any
// screen.
void letGo(qint64 slipRNo);

// What earlier programs left behind: slips marked printed ('Y', where
// today's record removes them) and rows listed for no slip on its way.
void removeFinished(platform::AdoConnection& store);

}  // namespace kdsSlipStore
