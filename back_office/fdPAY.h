// fdPAY: the table PAY, payments of a sale for the sales interface; no row number, no times.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdPAY {

// One PAY row: a loosely typed value per column.
struct PayRec {
    QVariant MACH_NO;
    QVariant SN;
    QVariant SEQ_NO;
    QVariant MEDIA_MONEY;
    QVariant MEDIA_NO;
    QVariant CARD_NO;
    QVariant CARD_KIND;
    QVariant MEMBER_ID;
};

// Inserts the record's columns as a new row; True when it was written.
bool ADD_PAY(PayRec& record, platform::AdoConnection& connection);
// Updating is not defined for this table: changes nothing, returns True.
bool UPD_PAY(PayRec& record, platform::AdoConnection& connection);

}  // namespace fdPAY
