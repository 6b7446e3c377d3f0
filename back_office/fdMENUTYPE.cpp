// The MENUTYPE writers over the back office's table writer.
#include "fdMENUTYPE.h"

#include "TableWriter.h"

namespace fdMENUTYPE {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<MenuTypeRec>> kColumns{
    {"TypeNo", ColumnKind::Number, &MenuTypeRec::TypeNo},
    {"TypeName", ColumnKind::Text, &MenuTypeRec::TypeName},
    {"Price1Cap", ColumnKind::Text, &MenuTypeRec::Price1Cap},
    {"Price2Cap", ColumnKind::Text, &MenuTypeRec::Price2Cap},
    {"Price3Cap", ColumnKind::Text, &MenuTypeRec::Price3Cap},
    {"Discount", ColumnKind::Number, &MenuTypeRec::Discount},
    {"Remark", ColumnKind::Text, &MenuTypeRec::Remark},
};
// Both flags are set because this table has a row number and the two times. RNo, FileDate and
// UpdDate are therefore absent from kColumns and left to the table writer.
const back_office::TableShape kShape{QStringLiteral("MENUTYPE"), true, true};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_MENUTYPE"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

// The address of RNo is passed so that the new row number lands in the caller's record, ready for
// a later UPD_MENUTYPE.
bool ADD_MENUTYPE(MenuTypeRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// The whole column list is handed over, so fill the record completely first; a caption left unset
// is written as well.
bool UPD_MENUTYPE(MenuTypeRec& record, platform::AdoConnection& connection)
{
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_MENUTYPE"));
}

}  // namespace fdMENUTYPE
