// fdMENUTYPE: the table MENUTYPE, menu categories with the captions of their three prices.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdMENUTYPE {

// One MENUTYPE row: a loosely typed value per column.
struct MenuTypeRec {
    QVariant RNo;
    QVariant TypeNo;
    QVariant TypeName;
    QVariant Price1Cap;
    QVariant Price2Cap;
    QVariant Price3Cap;
    QVariant Discount;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_MENUTYPE(MenuTypeRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_MENUTYPE(MenuTypeRec& record, platform::AdoConnection& connection);

}  // namespace fdMENUTYPE
