// The ORDERH writers over the shared record writer.
#include "fdORDERH.h"
#include "RecordWriter.h"

#include <basBase.h>

namespace fdORDERH {
namespace {

using import_service::ColumnKind;
using import_service::RecordColumn;

// Columns OPDate to StoreID, as the insert and the update write them.
QList<RecordColumn> writtenColumns(const ORDERH_Rec& r)
{
    return {
        {QStringLiteral("OPDate"), ColumnKind::Date, r.OPDate},
        {QStringLiteral("OrderPID"), ColumnKind::Text, r.OrderPID},
        {QStringLiteral("OrderDate"), ColumnKind::Date, r.OrderDate},
        {QStringLiteral("AreaNo"), ColumnKind::Number, r.AreaNo},
        {QStringLiteral("TblNo"), ColumnKind::Number, r.TblNo},
        {QStringLiteral("TblName"), ColumnKind::Text, r.TblName},
        {QStringLiteral("TblSeq"), ColumnKind::Number, r.TblSeq},
        {QStringLiteral("OrderAmt"), ColumnKind::Number, r.OrderAmt},
        {QStringLiteral("CheckNo"), ColumnKind::Text, r.CheckNo},
        {QStringLiteral("BillTime"), ColumnKind::Text, r.BillTime},
        {QStringLiteral("CustTotal"), ColumnKind::Number, r.CustTotal},
        {QStringLiteral("CustCount01"), ColumnKind::Number, r.CustCount01},
        {QStringLiteral("CustCount02"), ColumnKind::Number, r.CustCount02},
        {QStringLiteral("CustCount03"), ColumnKind::Number, r.CustCount03},
        {QStringLiteral("CustCount04"), ColumnKind::Number, r.CustCount04},
        {QStringLiteral("ServID"), ColumnKind::Text, r.ServID},
        {QStringLiteral("UserID"), ColumnKind::Text, r.UserID},
        {QStringLiteral("Remark"), ColumnKind::Text, r.Remark},
        {QStringLiteral("POSID"), ColumnKind::Text, r.POSID},
        {QStringLiteral("StoreID"), ColumnKind::Text, r.StoreID},
    };
}

}  // namespace

void InsertORDERH(ORDERH_Rec& record, platform::AdoConnection& connection,
                  import_service::WriterFailure& failure)
{
    QList<RecordColumn> columns = writtenColumns(record);
    columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
    auto statement = import_service::RecordStatement::insert(QStringLiteral("ORDERH"), columns);
    bool inserted = false;
    try {
        QVariant rowNumber = statement.insertAndReadRowNumber(connection, inserted);
        record.RNo = rowNumber;
    } catch (...) {
        failure = {QStringLiteral("ADD_ORDERH"), inserted ? QStringLiteral("Add_OrderH Done.") : statement.loggedText};
        throw;
    }
}

bool ADD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection)
{
    import_service::WriterFailure failure{QStringLiteral("ADD_ORDERH"), {}};
    try {
        InsertORDERH(record, connection, failure);
        return true;
    } catch (...) {
        failure.report();
        return false;
    }
}

bool UPD_ORDERH(ORDERH_Rec& record, platform::AdoConnection& connection)
{
    try {
        QList<RecordColumn> columns = writtenColumns(record);
        columns.append({QStringLiteral("FileDate"), ColumnKind::Keep, {}});
        columns.append({QStringLiteral("UpdDate"), ColumnKind::Now, {}});
        import_service::RecordStatement::update(QStringLiteral("ORDERH"), columns, record.RNo).execute(connection);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("UPD_ORDERH"));
        return false;
    }
}

}  // namespace fdORDERH
