// The NR_MENUITEM writers over the back office's table writer.
#include "fdNR_MENUITEM.h"

#include "TableWriter.h"

namespace fdNR_MENUITEM {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<NRMenuItemRec>> kColumns{
    {"APID", ColumnKind::Text, &NRMenuItemRec::APID},
    {"MenuNo", ColumnKind::Number, &NRMenuItemRec::MenuNo},
    {"ItemNo", ColumnKind::Number, &NRMenuItemRec::ItemNo},
    {"ProgID", ColumnKind::Text, &NRMenuItemRec::ProgID},
    {"Remark", ColumnKind::Text, &NRMenuItemRec::Remark},
};
// Both flags are set, as the table has RNo, FileDate and UpdDate; the writer looks after these
// three, so they must not be added to kColumns.
const back_office::TableShape kShape{QStringLiteral("NR_MENUITEM"), true, true};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_NR_MENUITEM"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

// The new row number goes into the caller's record, which can then be passed to UPD_NR_MENUITEM.
bool ADD_NR_MENUITEM(NRMenuItemRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// RNo alone selects the row. APID, MenuNo and ItemNo are ordinary columns here, so changing them
// moves the same entry instead of creating another.
bool UPD_NR_MENUITEM(NRMenuItemRec& record, platform::AdoConnection& connection)
{
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_NR_MENUITEM"));
}

}  // namespace fdNR_MENUITEM
