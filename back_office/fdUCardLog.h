// fdUCardLog: the table UCardLog, card transactions with reader device and balance; it has no change time.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdUCardLog {

// One UCardLog row: a loosely typed value per column.
struct UCardLogRec {
    QVariant RNo;
    QVariant StoreID;
    QVariant OPDate;
    QVariant TxnType;
    QVariant CardID;
    QVariant DeviceID;
    QVariant TxnSeq;
    QVariant TxnAmt;
    QVariant BalanceAmt;
    QVariant TxnDateTime;
    QVariant RefNo;
    QVariant LogData;
    QVariant AddAmtLog;
    QVariant POSID;
    QVariant UserID;
    QVariant Remark;
    QVariant FileDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_UCardLog(UCardLogRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays; no change time is kept.
// A row number that no row has changes nothing and is a success.
bool UPD_UCardLog(UCardLogRec& record, platform::AdoConnection& connection);

}  // namespace fdUCardLog
