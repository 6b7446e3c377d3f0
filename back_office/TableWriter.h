// The one writer behind every ADD_/UPD_ writer of the back-office tables: a
// table is described once as its columns in statement order (name, kind,
// record field) and how its writers differ (a row number or none, whether an
// update stamps UpdDate, the error names and how a failure is reported). The
// statements themselves are the shared RecordWriter's, with bound values; a
// new row's RNo comes back from the INSERT itself on both engines.
#pragma once

#include "RecordWriter.h"

#include <AdoConnection.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace back_office {

using import_service::ColumnKind;
using import_service::RecordColumn;

// How a writer reports a failure: the error box (ShowError) or only the
// error log (LogError), and where the insert's statement text goes.
struct WriterReport {
    enum class Handler { Box, Silent };
    enum class Statement {
        None,          // not logged
        LogFirst,      // the statement to the activity log, then the handler
        LogAfterNamed, // the handler, then "<name>.SQL" and the statement
    };
    QString procName;
    Handler handler = Handler::Box;
    Statement statement = Statement::None;
};

// A table with the identity RNo gets FileDate = now on insert and keeps it on
// update; a table without one (the sales interface) has neither column.
struct TableShape {
    QString table;
    bool hasRowNumber = true;
    bool updateStampsUpdDate = true;
};

// Inserts the columns as a new row. With a row number, FileDate = now is
// added and the new RNo is stored in rowNumber. True when the row was
// written; a failure is reported as `report` says and gives false.
bool insertRecord(platform::AdoConnection& connection, const TableShape& shape, QList<RecordColumn> columns,
                  const WriterReport& report, QVariant* rowNumber);
// Rewrites the row rowNumber with the columns, FileDate kept, UpdDate = now
// where the table stamps it. A row number that no row has changes nothing
// and is still a success. A failure shows the error box under procName.
bool updateRecord(platform::AdoConnection& connection, const TableShape& shape, QList<RecordColumn> columns,
                  const QVariant& rowNumber, const QString& procName);

// A table's columns bound to the fields of its record type.
template <class Record>
struct FieldColumn {
    const char* name;
    ColumnKind kind;
    QVariant Record::*field;
};

template <class Record>
QList<RecordColumn> recordColumns(const std::vector<FieldColumn<Record>>& columns, const Record& record)
{
    QList<RecordColumn> result;
    result.reserve(qsizetype(columns.size()));
    for (const FieldColumn<Record>& column : columns)
        result.append({QString::fromLatin1(column.name), column.kind, record.*column.field});
    return result;
}

}  // namespace back_office
