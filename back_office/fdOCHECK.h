// fdOCHECK: the table OCHECK, bills, one row per bill; CheckNo is the bill number. While a bill is void, StoreID holds its former remark and Remark the backup of its amounts.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdOCHECK {

// One OCHECK row: a loosely typed value per column.
struct OCheckRec {
    QVariant RNo;
    QVariant OPDate;
    QVariant CheckDate;
    QVariant ShiftID;
    QVariant ShiftName;
    QVariant CheckNo;
    QVariant BillTime;
    QVariant OrderAmt;
    QVariant Service;
    QVariant Discount;
    QVariant Tax;
    QVariant CheckAmt;
    QVariant CashAmt;
    QVariant PayType;
    QVariant RoomAmt;
    QVariant MiscAmt;
    QVariant DeductAmt;
    QVariant PayAmt1;
    QVariant PayAmt2;
    QVariant PayAmt3;
    QVariant PayAmt4;
    QVariant CustNo;
    QVariant VIPNo;
    QVariant CustTotal;
    QVariant CustCount01;
    QVariant CustCount02;
    QVariant CustCount03;
    QVariant CustCount04;
    QVariant ServID;
    QVariant UserID;
    QVariant POSID;
    QVariant DelMark;
    QVariant StoreID;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
    QVariant DOAmt;
    QVariant PrePayAmt;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_OCHECK(OCheckRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_OCHECK(OCheckRec& record, platform::AdoConnection& connection);

}  // namespace fdOCHECK
