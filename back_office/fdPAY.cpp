// The PAY writers over the back office's table writer.
#include "fdPAY.h"

#include "TableWriter.h"

namespace fdPAY {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<PayRec>> kColumns{
    {"MACH_NO", ColumnKind::Text, &PayRec::MACH_NO},
    {"SN", ColumnKind::Number, &PayRec::SN},
    {"SEQ_NO", ColumnKind::Number, &PayRec::SEQ_NO},
    {"MEDIA_MONEY", ColumnKind::Number, &PayRec::MEDIA_MONEY},
    {"MEDIA_NO", ColumnKind::Text, &PayRec::MEDIA_NO},
    {"CARD_NO", ColumnKind::Text, &PayRec::CARD_NO},
    {"CARD_KIND", ColumnKind::Text, &PayRec::CARD_KIND},
    {"MEMBER_ID", ColumnKind::Text, &PayRec::MEMBER_ID},
};
// Both flags are off because PAY has neither a row number nor times, so kColumns covers the whole
// record.
const back_office::TableShape kShape{QStringLiteral("PAY"), false, false};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_PAY"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

// The null pointer stands where the other writers pass their RNo: there is no row number to hand
// back, and PayRec has no member for one.
bool ADD_PAY(PayRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     nullptr);
}

// Keeps the same signature as the other tables' update functions. True here does not mean that
// anything was stored, so a changed payment cannot be saved through this call.
bool UPD_PAY(PayRec& record, platform::AdoConnection& connection)
{
    Q_UNUSED(record);
    Q_UNUSED(connection);
    return true;
}

}  // namespace fdPAY
