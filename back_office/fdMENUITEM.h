// fdMENUITEM: the table MENUITEM, menu items. Categories (TypeNo) above 10000 hold the parts of sets, whose Remark names their set; item numbers below 900 are the store's, from 900 on the head office's.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QVariant>

namespace fdMENUITEM {

// One MENUITEM row: a loosely typed value per column.
struct MenuItemRec {
    QVariant RNo;
    QVariant TypeNo;
    QVariant ItemNo;
    QVariant ItemName;
    QVariant ItemType;
    QVariant Price1;
    QVariant Price2;
    QVariant Price3;
    QVariant KPtype;
    QVariant OpenCode;
    QVariant ItemCode;
    QVariant ImgFile;
    QVariant Remark;
    QVariant CtrlFlag;
    QVariant AvailTime;
    QVariant FileDate;
    QVariant UpdDate;
};

// Inserts the record as a new row (FileDate = now, UpdDate NULL) and
// stores the new RNo in it. True when the row was written.
bool ADD_MENUITEM(MenuItemRec& record, platform::AdoConnection& connection);
// Rewrites the row whose RNo is the record's; FileDate stays, UpdDate = now.
// A row number that no row has changes nothing and is a success.
bool UPD_MENUITEM(MenuItemRec& record, platform::AdoConnection& connection);

// ---------------------------------------------------------------------------
// Menu files from the head office. Each file is checked whole first (its
// tables and columns against the schema, the fields of its lines), then
// applied in one transaction: a file that fails leaves the menu as it was.
// A line that is refused on its own (a wrong field count, an unknown
// category, a refused item) is reported and the file goes on without it.
// ---------------------------------------------------------------------------
// The shared store data file: every table emptied and filled again, but the
// menu items merged by AddItemKeepItemNo, so the store keeps its numbers and
// pictures. True when the file was read to its end.
bool LoadStoreMenu_KeepItemNo(const QString& path);
// One menu-item line of the shared store data file, updated by category and
// name or added (with the next free number below 900 when its number is
// taken). True when the item was updated or added.
bool AddItemKeepItemNo(const QString& line, long lineNumber);
// The category-update file: each category of the file replaces the store's
// (its notes and items go with it; the name "*DELETE*" only removes it).
// message gets "異動類別數: " and the number of categories.
bool fdMENUITEM_ProcTCfile(const QString& path, QString* message = nullptr);
// The price-change file: one item per line, updated or added; item number 0
// below category 10000 deletes the item. message gets "異動品項數: " and the
// number of items written.
bool ProcPCfile(const QString& path, QString* message = nullptr);

}  // namespace fdMENUITEM
