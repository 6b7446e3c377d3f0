// fdORDERI of ZAN: the kitchen display's own writer of one ORDERI order item
// line, which the kitchen control screen uses for the negative line of a
// void. The same row as the import service writes, without StoreID; the new
// row's number comes back from the insert itself on every engine.
#pragma once

#include <AdoConnection.h>
#include <OrderItemRecord.h>

namespace ZAN::fdORDERI {

using ::fdORDERI::ORDERI_Rec;

// Inserts the record as a new row (UpdDate NULL, FileDate = now) and stores
// the new RNo in it. True when the row was written; after an error the error
// box shows under "ADD_ORDERI" (the statement goes to the error log) and the
// record's RNo is left as it was.
bool ADD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection);

// The same insert for a caller inside a transaction: gives the new RNo, or
// sets failure and throws, so the caller reports it after its rollback.
QVariant insertOrderItem(const ORDERI_Rec& record, platform::AdoConnection& connection,
                         import_service::WriterFailure& failure);

}  // namespace ZAN::fdORDERI
