// fdNR_MENUITEM: the table NR_MENUITEM, the entries of an application's menu in the menu and rights tables.
#pragma once

#include <AdoConnection.h>

#include <QVariant>

namespace fdNR_MENUITEM {

// One NR_MENUITEM row: a loosely typed value per column.
struct NRMenuItemRec {
    QVariant RNo;
    QVariant APID;
    QVariant MenuNo;
    QVariant ItemNo;
    QVariant ProgID;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_NR_MENUITEM(NRMenuItemRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_NR_MENUITEM(NRMenuItemRec& record, platform::AdoConnection& connection);

}  // namespace fdNR_MENUITEM
