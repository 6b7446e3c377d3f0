// The VCardLog writers over the back office's table writer.
#include "fdVCardLog.h"

#include "TableWriter.h"

namespace fdVCardLog {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<VCardLogRec>> kColumns{
    {"TxnDept", ColumnKind::Text, &VCardLogRec::TxnDept},
    {"TxnType", ColumnKind::Text, &VCardLogRec::TxnType},
    {"CardNo", ColumnKind::Text, &VCardLogRec::CardNo},
    {"TxnDate", ColumnKind::Date, &VCardLogRec::TxnDate},
    {"TxnAmt", ColumnKind::Number, &VCardLogRec::TxnAmt},
    {"TxnPoint", ColumnKind::Number, &VCardLogRec::TxnPoint},
    {"RefCheckNo", ColumnKind::Text, &VCardLogRec::RefCheckNo},
    {"POSID", ColumnKind::Text, &VCardLogRec::POSID},
    {"UserID", ColumnKind::Text, &VCardLogRec::UserID},
    {"Remark", ColumnKind::Text, &VCardLogRec::Remark},
};
const back_office::TableShape kShape{QStringLiteral("VCardLog"), true, false};
// The handler is Silent where the other tables' add reports use Box, so a caller of ADD_VCardLog
// should check the returned value to learn of a failed insert.
const back_office::WriterReport kAddReport{QStringLiteral("ADD_VCardLog"), back_office::WriterReport::Handler::Silent,
                                          back_office::WriterReport::Statement::None};

}  // namespace

bool ADD_VCardLog(VCardLogRec& record, platform::AdoConnection& connection)
{
    // The row number comes back through the pointer; keep the record if the row is to be updated
    // later, as RNo is the only key the update uses.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

bool UPD_VCardLog(VCardLogRec& record, platform::AdoConnection& connection)
{
    // The update is given just its name, not kAddReport, so the Silent choice above covers inserts
    // alone. TxnAmt and TxnPoint are rewritten with the record's values, not added to the stored
    // ones.
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_VCardLog"));
}

}  // namespace fdVCardLog
