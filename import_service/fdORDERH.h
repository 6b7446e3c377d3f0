// fdORDERH: the order head table ORDERH, one row per order, and its writers.
// A head is open while OPDate is NULL; its OrderPID (the table text, "-" and
// the running number) is unique among the open heads. The print-file import
// inserts the heads; the kitchen display and the back office read them.
#pragma once

#include "RecordWriter.h"

#include <AdoConnection.h>

#include <QVariant>

namespace fdORDERH {

// One ORDERH row: a loosely typed value per column, in the table's order.
struct ORDERH_Rec {
    QVariant RNo;
    QVariant OPDate;
    QVariant OrderPID;
    QVariant OrderDate;
    QVariant AreaNo;
    QVariant TblNo;
    QVariant TblName;
    QVariant TblSeq;
    QVariant OrderAmt;
    QVariant CheckNo;
    QVariant BillTime;
    QVariant CustTotal;
    QVariant CustCount01;
    QVariant CustCount02;
    QVariant CustCount03;
    QVariant CustCount04;
    QVariant ServID;
    QVariant UserID;
    QVariant Remark;
    QVariant POSID;
    QVariant StoreID;
    QVariant FileDate;
    QVariant UpdDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and stores
// the new RNo in it. True when the row was written; after an error the
// statement goes to the activity log and the error box shows ("ADD_ORDERH").
bool ADD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection);
// The same insert, to run among other statements, with what ADD_ORDERH reports when it fails.
import_service::RowInsert ORDERH_Insert(const ORDERH_Rec& record);
// Rewrites the row whose RNo is the record's: FileDate kept, UpdDate = now.
bool UPD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection);

}  // namespace fdORDERH
