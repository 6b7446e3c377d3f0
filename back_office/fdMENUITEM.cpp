// The MENUITEM writers over the back office's table writer.
#include "fdMENUITEM.h"

#include "TableWriter.h"

namespace fdMENUITEM {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<MenuItemRec>> kColumns{
    {"TypeNo", ColumnKind::Number, &MenuItemRec::TypeNo},
    {"ItemNo", ColumnKind::Number, &MenuItemRec::ItemNo},
    {"ItemName", ColumnKind::Text, &MenuItemRec::ItemName},
    {"ItemType", ColumnKind::Text, &MenuItemRec::ItemType},
    {"Price1", ColumnKind::Number, &MenuItemRec::Price1},
    {"Price2", ColumnKind::Number, &MenuItemRec::Price2},
    {"Price3", ColumnKind::Number, &MenuItemRec::Price3},
    {"KPtype", ColumnKind::Text, &MenuItemRec::KPtype},
    {"OpenCode", ColumnKind::Text, &MenuItemRec::OpenCode},
    {"ItemCode", ColumnKind::Text, &MenuItemRec::ItemCode},
    {"ImgFile", ColumnKind::Text, &MenuItemRec::ImgFile},
    {"Remark", ColumnKind::Text, &MenuItemRec::Remark},
    {"CtrlFlag", ColumnKind::Text, &MenuItemRec::CtrlFlag},
    {"AvailTime", ColumnKind::Text, &MenuItemRec::AvailTime},
};
const back_office::TableShape kShape{QStringLiteral("MENUITEM"), true, true};
// Silent sends a failed insert to the error log with no box, so a caller adding many items is not
// halted by one and must check the result. A failed update still shows its box.
const back_office::WriterReport kAddReport{QStringLiteral("ADD_MENUITEM"), back_office::WriterReport::Handler::Silent,
                                          back_office::WriterReport::Statement::None};

}  // namespace

// Prices and numbers are bound by their leading number, so a Price1 of "120 each" is stored as
// 120; a Null there makes the insert fail.
bool ADD_MENUITEM(MenuItemRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// All columns listed above are rewritten, so a caller changing just one price must still supply
// the item's other fields.
bool UPD_MENUITEM(MenuItemRec& record, platform::AdoConnection& connection)
{
    // The row is found by RNo, not by TypeNo and ItemNo, which are ordinary columns here and can
    // be changed.
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_MENUITEM"));
}

}  // namespace fdMENUITEM
