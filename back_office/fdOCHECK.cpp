// The OCHECK writers over the back office's table writer.
#include "fdOCHECK.h"

#include "TableWriter.h"

namespace fdOCHECK {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<OCheckRec>> kColumns{
    {"OPDate", ColumnKind::Date, &OCheckRec::OPDate},
    {"CheckDate", ColumnKind::Date, &OCheckRec::CheckDate},
    {"ShiftID", ColumnKind::Text, &OCheckRec::ShiftID},
    {"ShiftName", ColumnKind::Text, &OCheckRec::ShiftName},
    {"CheckNo", ColumnKind::Text, &OCheckRec::CheckNo},
    {"BillTime", ColumnKind::Text, &OCheckRec::BillTime},
    {"OrderAmt", ColumnKind::Number, &OCheckRec::OrderAmt},
    {"Service", ColumnKind::Number, &OCheckRec::Service},
    {"Discount", ColumnKind::Number, &OCheckRec::Discount},
    {"Tax", ColumnKind::Number, &OCheckRec::Tax},
    {"CheckAmt", ColumnKind::Number, &OCheckRec::CheckAmt},
    {"CashAmt", ColumnKind::Number, &OCheckRec::CashAmt},
    {"PayType", ColumnKind::Text, &OCheckRec::PayType},
    {"RoomAmt", ColumnKind::Number, &OCheckRec::RoomAmt},
    {"MiscAmt", ColumnKind::Number, &OCheckRec::MiscAmt},
    {"DeductAmt", ColumnKind::Number, &OCheckRec::DeductAmt},
    {"DOAmt", ColumnKind::Number, &OCheckRec::DOAmt},
    {"PrePayAmt", ColumnKind::Number, &OCheckRec::PrePayAmt},
    {"PayAmt1", ColumnKind::Number, &OCheckRec::PayAmt1},
    {"PayAmt2", ColumnKind::Number, &OCheckRec::PayAmt2},
    {"PayAmt3", ColumnKind::Number, &OCheckRec::PayAmt3},
    {"PayAmt4", ColumnKind::Number, &OCheckRec::PayAmt4},
    {"CustNo", ColumnKind::Text, &OCheckRec::CustNo},
    {"VIPNo", ColumnKind::Text, &OCheckRec::VIPNo},
    {"CustTotal", ColumnKind::Number, &OCheckRec::CustTotal},
    {"CustCount01", ColumnKind::Number, &OCheckRec::CustCount01},
    {"CustCount02", ColumnKind::Number, &OCheckRec::CustCount02},
    {"CustCount03", ColumnKind::Number, &OCheckRec::CustCount03},
    {"CustCount04", ColumnKind::Number, &OCheckRec::CustCount04},
    {"ServID", ColumnKind::Text, &OCheckRec::ServID},
    {"UserID", ColumnKind::Text, &OCheckRec::UserID},
    {"POSID", ColumnKind::Text, &OCheckRec::POSID},
    {"DelMark", ColumnKind::Text, &OCheckRec::DelMark},
    {"StoreID", ColumnKind::Text, &OCheckRec::StoreID},
    {"Remark", ColumnKind::Text, &OCheckRec::Remark},
};
// Both flags are set for the row number and the two times. kColumns names the other 35 of the
// record's 38 members; a new bill column needs a member and an entry there, or it is not written.
const back_office::TableShape kShape{QStringLiteral("OCHECK"), true, true};
// Unlike the MENUTYPE, NR_MENUITEM and PAY writers, which use Statement::None, this one asks for
// LogAfterNamed, so the report of a failed insert treats the statement differently.
const back_office::WriterReport kAddReport{QStringLiteral("ADD_OCHECK"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::LogAfterNamed};

}  // namespace

// Each value is bound through a member pointer, so the order of the struct does not matter: DOAmt
// and PrePayAmt are last in OCheckRec but come before PayAmt1 in the statement.
bool ADD_OCHECK(OCheckRec& record, platform::AdoConnection& connection)
{
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// The row is found by RNo, not by CheckNo. DelMark gets no special handling: to void a bill or
// bring it back, the caller must set StoreID and Remark itself, since both are written as they
// stand in the record.
bool UPD_OCHECK(OCheckRec& record, platform::AdoConnection& connection)
{
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_OCHECK"));
}

}  // namespace fdOCHECK
