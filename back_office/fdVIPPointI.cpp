// The VIPPointI writers over the back office's table writer.
#include "fdVIPPointI.h"

#include "TableWriter.h"

namespace fdVIPPointI {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<VIPPointIRec>> kColumns{
    {"VIPNo", ColumnKind::Text, &VIPPointIRec::VIPNo},
    {"VIPName", ColumnKind::Text, &VIPPointIRec::VIPName},
    {"ItemType", ColumnKind::Text, &VIPPointIRec::ItemType},
    {"TransDate", ColumnKind::Date, &VIPPointIRec::TransDate},
    {"Point", ColumnKind::Number, &VIPPointIRec::Point},
    {"Remark", ColumnKind::Text, &VIPPointIRec::Remark},
    {"OldVIPNo", ColumnKind::Text, &VIPPointIRec::OldVIPNo},
};
// Both flags are true: the record has a row number and, unlike the two card logs, an UpdDate that
// an update renews.
const back_office::TableShape kShape{QStringLiteral("VIPPointI"), true, true};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_VIPPointI"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

bool ADD_VIPPointI(VIPPointIRec& record, platform::AdoConnection& connection)
{
    // Only the transaction row is written here. The member's totals in Cust are a separate step
    // done by ProcVIPPoint, which in turn adds no row to this table.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

bool UPD_VIPPointI(VIPPointIRec& record, platform::AdoConnection& connection)
{
    // FileDate and UpdDate are absent from kColumns, so the times in the record are not sent as
    // columns; OldVIPNo is listed and gets rewritten with the rest.
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_VIPPointI"));
}

}  // namespace fdVIPPointI
