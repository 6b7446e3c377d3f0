// fdVCardLog: the table VCardLog, the stored-value and point card log, one row per card transaction; it has no change time.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdVCardLog {

// One VCardLog row: a loosely typed value per column.
struct VCardLogRec {
    QVariant RNo;
    QVariant TxnDept;
    QVariant TxnType;
    QVariant CardNo;
    QVariant TxnDate;
    QVariant TxnAmt;
    QVariant TxnPoint;
    QVariant RefCheckNo;
    QVariant POSID;
    QVariant UserID;
    QVariant Remark;
    QVariant FileDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_VCardLog(VCardLogRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays; no change time is kept.
// A row number that no row has changes nothing and is a success.
bool UPD_VCardLog(VCardLogRec& record, platform::AdoConnection& connection);

}  // namespace fdVCardLog
