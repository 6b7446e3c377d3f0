// The ORDERI writers over the shared record writer.
#include "fdORDERI.h"
#include "RecordWriter.h"


namespace fdORDERI {
namespace {

using import_service::ColumnKind;
using import_service::RecordColumn;

// Both stamps are written into the statement as SQL, so whatever the record holds in UpdDate or
// FileDate is ignored and neither adds a parameter.
QList<RecordColumn> insertedColumns(const ORDERI_Rec& r)
{
    QList<RecordColumn> columns = leadingColumns(r) + trailingColumns(r, WithServType | WithStoreID);
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Null, {}});
    columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
    return columns;
}

// The error box shows the statement after the writer's name.
const import_service::InsertReport kInsertReport{QStringLiteral("ADD_ORDERI:"), true};
const QString kTable = QStringLiteral("ORDERI");

}  // namespace

import_service::RowInsert ORDERI_Insert(const ORDERI_Rec& record)
{
    return import_service::rowInsert(kTable, insertedColumns(record), kInsertReport);
}

bool ADD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection)
{
    // On failure record.RNo keeps the value it came with, so the result must be checked before it
    // is used.
    return import_service::addRow(connection, kTable, insertedColumns(record), kInsertReport, record.RNo);
}

bool UPD_ORDERI(ORDERI_Rec& record, platform::AdoConnection& connection)
{
    QList<RecordColumn> columns = leadingColumns(record);
    columns.append({QStringLiteral("FileDate"), ColumnKind::Keep, {}});
    columns.append({QStringLiteral("UpdDate"), ColumnKind::Now, {}});
    // Leaving out WithServType keeps that column out of the SET list, so its stored value stays.
    // The stamps may stand before these columns because parameters are gathered in list order.
    columns += trailingColumns(record, WithStoreID);
    return import_service::updateRow(connection, kTable, columns, record.RNo, QStringLiteral("UPD_ORDERI"));
}

}  // namespace fdORDERI
