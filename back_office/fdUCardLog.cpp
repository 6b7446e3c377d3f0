// The UCardLog writers over the back office's table writer.
#include "fdUCardLog.h"

#include "TableWriter.h"

namespace fdUCardLog {
namespace {

using back_office::ColumnKind;

// The columns in statement order.
const std::vector<back_office::FieldColumn<UCardLogRec>> kColumns{
    {"StoreID", ColumnKind::Text, &UCardLogRec::StoreID},
    {"OPDate", ColumnKind::Date, &UCardLogRec::OPDate},
    {"TxnType", ColumnKind::Text, &UCardLogRec::TxnType},
    {"CardID", ColumnKind::Text, &UCardLogRec::CardID},
    {"DeviceID", ColumnKind::Text, &UCardLogRec::DeviceID},
    {"TxnSeq", ColumnKind::Number, &UCardLogRec::TxnSeq},
    {"TxnAmt", ColumnKind::Number, &UCardLogRec::TxnAmt},
    {"BalanceAmt", ColumnKind::Number, &UCardLogRec::BalanceAmt},
    {"TxnDateTime", ColumnKind::Text, &UCardLogRec::TxnDateTime},
    {"RefNo", ColumnKind::Text, &UCardLogRec::RefNo},
    {"LogData", ColumnKind::Text, &UCardLogRec::LogData},
    {"AddAmtLog", ColumnKind::Text, &UCardLogRec::AddAmtLog},
    {"POSID", ColumnKind::Text, &UCardLogRec::POSID},
    {"UserID", ColumnKind::Text, &UCardLogRec::UserID},
    {"Remark", ColumnKind::Text, &UCardLogRec::Remark},
};
// The first flag goes with the record's RNo and FileDate; the second stays false because
// UCardLogRec has no UpdDate.
const back_office::TableShape kShape{QStringLiteral("UCardLog"), true, false};
const back_office::WriterReport kAddReport{QStringLiteral("ADD_UCardLog"), back_office::WriterReport::Handler::Box,
                                          back_office::WriterReport::Statement::None};

}  // namespace

bool ADD_UCardLog(UCardLogRec& record, platform::AdoConnection& connection)
{
    // RNo is left out of kColumns and passed by address instead, so the new number lands in the
    // caller's record and a later UPD_UCardLog on the same record finds its row. FileDate is not
    // in the list either: a value the caller puts there is not among the columns sent.
    return back_office::insertRecord(connection, kShape, back_office::recordColumns(kColumns, record), kAddReport,
                                     &record.RNo);
}

bool UPD_UCardLog(UCardLogRec& record, platform::AdoConnection& connection)
{
    // Here RNo goes in by value as the key. The whole column list is sent, not just what changed,
    // so a caller altering one field, say Remark, must have the row's other values in the record
    // as well.
    return back_office::updateRecord(connection, kShape, back_office::recordColumns(kColumns, record), record.RNo,
                                     QStringLiteral("UPD_UCardLog"));
}

}  // namespace fdUCardLog
