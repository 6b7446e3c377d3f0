// The CUST writers over the back office's table writer.
#include "fdCUST.h"

#include "TableWriter.h"

namespace fdCUST {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<CustRec>> kColumns{
    {"CustNO", ColumnKind::Text, &CustRec::CustNO},
    {"CustName", ColumnKind::Text, &CustRec::CustName},
    {"CustSName", ColumnKind::Text, &CustRec::CustSName},
    {"CustSex", ColumnKind::Text, &CustRec::CustSex},
    {"IDNo", ColumnKind::Text, &CustRec::IDNo},
    {"BirthDate", ColumnKind::Date, &CustRec::BirthDate},
    {"Tel1", ColumnKind::Text, &CustRec::Tel1},
    {"Tel2", ColumnKind::Text, &CustRec::Tel2},
    {"Mobile", ColumnKind::Text, &CustRec::Mobile},
    {"Fax", ColumnKind::Text, &CustRec::Fax},
    {"IsuDate", ColumnKind::Date, &CustRec::IsuDate},
    {"FirstDate", ColumnKind::Date, &CustRec::FirstDate},
    {"GoodThru", ColumnKind::Date, &CustRec::GoodThru},
    {"LastDate", ColumnKind::Date, &CustRec::LastDate},
    {"TotalAmt", ColumnKind::Number, &CustRec::TotalAmt},
    {"Point", ColumnKind::Number, &CustRec::Point},
    {"TPoint", ColumnKind::Number, &CustRec::TPoint},
    {"PointValidDate", ColumnKind::Date, &CustRec::PointValidDate},
    {"BonusAmt", ColumnKind::Number, &CustRec::BonusAmt},
    {"TBonusAmt", ColumnKind::Number, &CustRec::TBonusAmt},
    {"BonusAmtValidDate", ColumnKind::Date, &CustRec::BonusAmtValidDate},
    {"CreditAmt", ColumnKind::Number, &CustRec::CreditAmt},
    {"RecvAmt", ColumnKind::Number, &CustRec::RecvAmt},
    {"PreAmt", ColumnKind::Number, &CustRec::PreAmt},
    {"Zip", ColumnKind::Text, &CustRec::Zip},
    {"BillAddr1", ColumnKind::Text, &CustRec::BillAddr1},
    {"BillAddr2", ColumnKind::Text, &CustRec::BillAddr2},
    {"BNo", ColumnKind::Text, &CustRec::BNo},
    {"Contact", ColumnKind::Text, &CustRec::Contact},
    {"Dept", ColumnKind::Text, &CustRec::Dept},
    {"Title", ColumnKind::Text, &CustRec::Title},
    {"Principal", ColumnKind::Text, &CustRec::Principal},
    {"OldCustNO", ColumnKind::Text, &CustRec::OldCustNO},
    {"ReIsuDate", ColumnKind::Date, &CustRec::ReIsuDate},
    {"BankID", ColumnKind::Text, &CustRec::BankID},
    {"BankName", ColumnKind::Text, &CustRec::BankName},
    {"PayDate", ColumnKind::Date, &CustRec::PayDate},
    {"DiscRate", ColumnKind::Number, &CustRec::DiscRate},
    {"CSales", ColumnKind::Text, &CustRec::CSales},
    {"Payee", ColumnKind::Text, &CustRec::Payee},
    {"PayType", ColumnKind::Text, &CustRec::PayType},
    {"PayTermCode", ColumnKind::Text, &CustRec::PayTermCode},
    {"InvType", ColumnKind::Text, &CustRec::InvType},
    {"PayAddr1", ColumnKind::Text, &CustRec::PayAddr1},
    {"PayAddr2", ColumnKind::Text, &CustRec::PayAddr2},
    {"InvAddr1", ColumnKind::Text, &CustRec::InvAddr1},
    {"InvAddr2", ColumnKind::Text, &CustRec::InvAddr2},
    {"EMail", ColumnKind::Text, &CustRec::EMail},
    {"WWW", ColumnKind::Text, &CustRec::WWW},
    {"FmComID", ColumnKind::Text, &CustRec::FmComID},
    {"CustMark", ColumnKind::Text, &CustRec::CustMark},
    {"Remark1", ColumnKind::Text, &CustRec::Remark1},
    {"Remark2", ColumnKind::Text, &CustRec::Remark2},
    {"Remark", ColumnKind::Text, &CustRec::Remark},
    {"UserID", ColumnKind::Text, &CustRec::UserID},
    {"UpdUserID", ColumnKind::Text, &CustRec::UpdUserID},
};
// The first flag makes an insert add FileDate and hand back the RNo, the second makes an update
// stamp UpdDate. RNo, FileDate and UpdDate therefore must stay out of kColumns, or a statement
// would name a column twice.
const back_office::TableShape kShape{QStringLiteral("CUST"), true, true};
// Used by the insert alone: a failure opens the error box under this name and the statement's text
// is not logged. The update passes its own name.
const back_office::WriterReport kAddReport{QStringLiteral("ADD_CUST"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

// The fields are copied in kColumns order and converted by kind: a CustNO of " A01 " is stored as
// "A01", and a BirthDate that is no date becomes NULL. A Null in a number column such as TotalAmt
// stops the insert before any statement runs, and the result is false.
bool ADD_CUST(CustRec& record, platform::AdoConnection& connection)
{
    // RNo is not among the columns, so a record read from an existing row is inserted as a new one
    // and its RNo is then replaced. After a failure it still holds the old number.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

// Every column in kColumns is written, so fill the whole record first, usually by reading the row:
// a field left unset does not keep the column's stored value.
bool UPD_CUST(CustRec& record, platform::AdoConnection& connection)
{
    // RNo only selects the row. The record itself is not changed, so its FileDate and UpdDate
    // fields don't show the new stamp until the row is read again.
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_CUST"));
}

}  // namespace fdCUST
