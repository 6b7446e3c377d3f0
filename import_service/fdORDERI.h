// fdORDERI: the order item table ORDERI, one row per item line of an order,
// and its writers. RNo only rises: the order screen pages and finds new rows
// by it. The print-file import inserts the rows; the kitchen display marks
// them (KSMark, UpdDate) and the day-end stamps OPDate.
#pragma once

#include "OrderItemRecord.h"
#include "RecordWriter.h"

#include <AdoConnection.h>

#include <QVariant>

namespace fdORDERI {

// Inserts the record as a new row (UpdDate NULL, FileDate = now) and stores
// the new RNo in it. True when the row was written; after an error the error
// box shows under "ADD_ORDERI:" and the statement.
bool ADD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection);
// The same insert, to run among other statements, with what ADD_ORDERI reports when it fails.
import_service::RowInsert ORDERI_Insert(const ORDERI_Rec& record);
// Rewrites the row whose RNo is the record's: FileDate kept, UpdDate = now;
// ServType is not rewritten.
bool UPD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection);

}  // namespace fdORDERI
