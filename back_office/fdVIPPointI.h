// fdVIPPointI: the table VIPPointI, member point transactions.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdVIPPointI {

// One VIPPointI row: a loosely typed value per column.
struct VIPPointIRec {
    QVariant RNo;
    QVariant VIPNo;
    QVariant VIPName;
    QVariant ItemType;
    QVariant TransDate;
    QVariant Point;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
    QVariant OldVIPNo;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_VIPPointI(VIPPointIRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_VIPPointI(VIPPointIRec& record, platform::AdoConnection& connection);

// Credits the member (CUST.CustNo) with the points the amount earns at the
// store's rate gVIPPointRate (rounded down) and adds the amount to the
// member's spending. False without a reference, an amount, a customer number
// or a check value above 0; with no rate set, the error box and False.
bool ProcVIPPoint(const QVariant& reference, const QVariant& amount, const QVariant& custNo, const QVariant& check);

}  // namespace fdVIPPointI
