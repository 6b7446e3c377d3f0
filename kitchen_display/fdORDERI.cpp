// ZAN's ORDERI writer over the shared record writer.
#include "fdORDERI.h"

namespace ZAN::fdORDERI {
namespace {

using import_service::ColumnKind;
using import_service::RecordColumn;

QList<RecordColumn> insertedColumns(const ORDERI_Rec& r)
{
    QList<RecordColumn> columns = ::fdORDERI::leadingColumns(r) + ::fdORDERI::trailingColumns(r, ::fdORDERI::WithServType);
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Null, {}});
    columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
    return columns;
}

// The error box names the writer alone; the statement goes to the log.
const import_service::InsertReport kInsertReport{QStringLiteral("ADD_ORDERI"), false};
const QString kTable = QStringLiteral("ORDERI");

}  // namespace

bool ADD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection)
{
    return import_service::addRow(connection, kTable, insertedColumns(record), kInsertReport, record.RNo);
}

QVariant insertOrderItem(const ORDERI_Rec& record, platform::AdoConnection& connection,
                         import_service::WriterFailure& failure)
{
    return import_service::insertRow(connection, kTable, insertedColumns(record), kInsertReport, failure);
}

}  // namespace ZAN::fdORDERI
