// The back-office tables' writers over the shared record statements.
#include "TableWriter.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basBase.h>

namespace back_office {
namespace {

// A number column holding Null cannot be read as a number: the writer fails
// as the runtime's conversion does, before anything is written.
void requireNumbers(const QList<RecordColumn>& columns)
{
    // A Null in a Date or Text column passes, since those kinds have a form for it.
    for (const RecordColumn& column : columns)
        if (column.kind == ColumnKind::Number && vb::IsNull(column.value))
            throw platform::AppError(94, QStringLiteral("Invalid use of Null"));
}

// Must be called from inside a catch block, while the failure is still the current exception.
void reportFailure(const WriterReport& report, const QString& statement)
{
    if (report.statement == WriterReport::Statement::LogFirst)
        basBase::WriteLog(statement);
    if (report.handler == WriterReport::Handler::Silent)
        basBase::LogError(report.procName);
    else
        basBase::ShowError(report.procName);
    if (report.statement == WriterReport::Statement::LogAfterNamed)
        basBase::WriteLog(report.procName + QStringLiteral(".SQL") + statement);
}

}  // namespace

bool insertRecord(platform::AdoConnection& connection, const TableShape& shape, QList<RecordColumn> columns,
                  const WriterReport& report, QVariant* rowNumber)
{
    // Stays empty when the Null check or insertRow throws; the catch block then builds the text
    // itself.
    QString statement;
    try {
        requireNumbers(columns);
        if (!shape.hasRowNumber) {
            import_service::RecordStatement insert = import_service::RecordStatement::insert(shape.table, columns);
            statement = insert.loggedText();
            insert.execute(connection);
            return true;
        }
        // The list is a by-value parameter, so the added column doesn't reach the caller's list.
        columns.append({QStringLiteral("FileDate"), ColumnKind::Now, {}});
        // Filled by insertRow but not reported here: the catch block reports by `report`, so a
        // failure is shown once.
        import_service::WriterFailure failure;
        QVariant number = import_service::insertRow(connection, shape.table, columns,
                                                    import_service::InsertReport{report.procName, false}, failure);
        // Reached only after a successful insert; on failure the caller's variable keeps its old
        // value.
        if (rowNumber)
            *rowNumber = number;
        return true;
    } catch (...) {
        // A rebuilt text takes the clock again, so its FileDate can be later than that of the
        // failed statement.
        if (statement.isEmpty() && !columns.isEmpty())
            statement = import_service::RecordStatement::insert(shape.table, columns).loggedText();
        reportFailure(report, statement);
        return false;
    }
}

bool updateRecord(platform::AdoConnection& connection, const TableShape& shape, QList<RecordColumn> columns,
                  const QVariant& rowNumber, const QString& procName)
{
    // Only the Null check needs reporting here; updateRow shows its own error box, so a failure
    // gives one box.
    try {
        requireNumbers(columns);
    } catch (...) {
        basBase::ShowError(procName);
        return false;
    }
    // Listed with Keep so that the stored insert time survives the rewrite.
    columns.append({QStringLiteral("FileDate"), ColumnKind::Keep, {}});
    if (shape.updateStampsUpdDate)
        columns.append({QStringLiteral("UpdDate"), ColumnKind::Now, {}});
    return import_service::updateRow(connection, shape.table, columns, rowNumber, procName);
}

}  // namespace back_office
