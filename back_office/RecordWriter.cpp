// Statements of the record writers, with bound values and a logged form.
#include "RecordWriter.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <basBase.h>
#include <VbRuntime.h>

#include <QStringList>
#include <cmath>

namespace import_service {
namespace {

// The SQL text standing for the column's value: a placeholder, or NULL.
QString valueText(ColumnKind kind)
{
    // Must agree with isBound(): each "?" written here needs exactly one parameter.
    return kind == ColumnKind::Null ? QStringLiteral("NULL") : QStringLiteral("?");
}

// Stamps come from the program's clock, never from the server's: the screens
// compare them with the program's clock, and a server in another time zone
// would make a dish served a minute ago look hours old. Every stamp of one
// statement is the same moment.
QList<RecordColumn> withStamps(QList<RecordColumn> columns)
{
    // The list is a copy, so the caller's columns keep their Now kind and get a fresh moment if
    // they are used for another statement.
    const QDateTime moment = platform::Clock::now();
    for (RecordColumn& column : columns)
        if (column.kind == ColumnKind::Now)
            column = {column.name, ColumnKind::Date, moment};
    return columns;
}

// Now is missing because withStamps() has already turned it into Date. Null and Keep are written
// into the SQL text and take no parameter.
bool isBound(ColumnKind kind)
{
    return kind == ColumnKind::Date || kind == ColumnKind::Text || kind == ColumnKind::Number;
}

QString numberText(double number)
{
    return vb::CStr(number);
}

}  // namespace

void WriterFailure::report() const
{
    // The log line is empty when the statement already stands in procName, so it is not written
    // twice.
    if (!logLine.isEmpty())
        basBase::WriteLog(logLine);
    basBase::ShowError(procName);
}

QVariant boundValue(ColumnKind kind, const QVariant& value)
{
    switch (kind) {
    case ColumnKind::Date:
        // A value that is not a date is bound as null and raises no error.
        return vb::IsDate(value) ? QVariant(vb::CDate(value)) : QVariant();
    case ColumnKind::Text:
        return vb::Trim(vb::CStr(value));
    case ColumnKind::Number: {
        double number = vb::Val(value);
        // Whole numbers are bound as integers: 5.0 becomes 5, while 2.5 stays a double. The limit
        // of 9e15 lies just below 2^53 (about 9.007e15), up to which a double holds whole numbers
        // exactly, so the conversion neither rounds nor overflows.
        if (std::floor(number) == number && std::fabs(number) < 9e15)
            return qlonglong(number);
        return number;
    }
    default:
        return {};
    }
}

// Gives the value as SQL text for loggedText() only; the statement that is executed uses
// boundValue().
QString literalValue(ColumnKind kind, const QVariant& value)
{
    switch (kind) {
    case ColumnKind::Date: return basBase::QuotDate(value);
    case ColumnKind::Text: return basBase::QuotStr(value);
    case ColumnKind::Number: return numberText(vb::Val(value));
    default: return valueText(kind);
    }
}

// Names, marks and parameters are built in one pass to keep them in step. A Text column A with " x
// " and a Null column B give "( A, B ) VALUES ( ?, NULL )" and the single parameter "x". Keep is
// meant for updates, as a new row has no earlier value to keep.
RecordStatement RecordStatement::insert(const QString& table, const QList<RecordColumn>& stampedColumns)
{
    const QList<RecordColumn> columns = withStamps(stampedColumns);
    QStringList names, marks;
    RecordStatement statement;
    for (const RecordColumn& column : columns) {
        names.append(column.name);
        marks.append(valueText(column.kind));
        if (isBound(column.kind))
            statement.parameters.append(boundValue(column.kind, column.value));
    }
    statement.sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + names.join(QStringLiteral(", ")) +
                    QStringLiteral(" ) VALUES ( ") + marks.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    statement.table_ = table;
    // The columns are stored with their stamps filled in, so the logged text shows the same moment
    // that was bound.
    statement.columns_ = columns;
    return statement;
}

RecordStatement RecordStatement::update(const QString& table, const QList<RecordColumn>& stampedColumns,
                                        const QVariant& rowNumber)
{
    const QList<RecordColumn> columns = withStamps(stampedColumns);
    QStringList assignments;
    RecordStatement statement;
    for (const RecordColumn& column : columns) {
        QString target = column.name + QStringLiteral(" = ");
        // A kept column is assigned to itself, as in "Qty = Qty", and takes no parameter.
        if (column.kind == ColumnKind::Keep) {
            assignments.append(target + column.name);
            continue;
        }
        assignments.append(target + valueText(column.kind));
        if (isBound(column.kind))
            statement.parameters.append(boundValue(column.kind, column.value));
    }
    // The row number is bound last because the "?" of the WHERE clause follows those of the
    // assignments.
    statement.parameters.append(boundValue(ColumnKind::Number, rowNumber));
    statement.sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                    assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE RNo = ?");
    statement.table_ = table;
    statement.columns_ = columns;
    statement.rowNumber_ = rowNumber;
    statement.update_ = true;
    return statement;
}

// Rebuilds the statement with its values written in as literals, so that a log reader sees what
// was sent. It is meant for reports; execution goes through sql and parameters.
QString RecordStatement::loggedText() const
{
    QStringList literals;
    if (update_) {
        for (const RecordColumn& column : columns_) {
            QString target = column.name + QStringLiteral(" = ");
            literals.append(target + (column.kind == ColumnKind::Keep ? column.name
                                                                      : literalValue(column.kind, column.value)));
        }
        return QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + literals.join(QStringLiteral(", ")) +
               QStringLiteral(" WHERE RNo = ") + literalValue(ColumnKind::Number, rowNumber_);
    }
    QStringList names;
    for (const RecordColumn& column : columns_) {
        names.append(column.name);
        literals.append(literalValue(column.kind, column.value));
    }
    return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" ( ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" ) VALUES ( ") + literals.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
}

void RecordStatement::execute(platform::AdoConnection& connection) const
{
    connection.execute(sql, parameters);
}

QVariant RecordStatement::insertReturningRowNumber(platform::AdoConnection& connection) const
{
    platform::AdoRecordset row = connection.execute(sqlReturningRowNumber(), parameters);
    // An empty result is raised as an error, so that a missing number cannot pass for row 0.
    if (row.eof())
        throw platform::AppError(platform::adErrCommandFailed, QStringLiteral("The insert returned no row number"));
    return qlonglong(vb::Val(row.value(0)));
}

WriterFailure RowInsert::failure() const
{
    // There are two forms of report. With statementInName the statement is appended to the name
    // that ShowError gets and the log line stays empty; otherwise the name stands alone and the
    // statement goes to the log.
    return report.statementInName ? WriterFailure{report.procName + statement.loggedText(), {}}
                                  : WriterFailure{report.procName, statement.loggedText()};
}

RowInsert rowInsert(const QString& table, const QList<RecordColumn>& columns, const InsertReport& report)
{
    return {RecordStatement::insert(table, columns), report};
}

QVariant insertRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
                   const InsertReport& report, WriterFailure& failure)
{
    // Built outside the try block so that the handler can describe the very statement that failed,
    // stamps included. failure is filled only on that path, and the exception then goes on to the
    // caller.
    RowInsert insert = rowInsert(table, columns, report);
    try {
        return insert.statement.insertReturningRowNumber(connection);
    } catch (...) {
        failure = insert.failure();
        throw;
    }
}

bool addRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
            const InsertReport& report, QVariant& rowNumber)
{
    // Starts with the bare name, so that an exception thrown while the statement is still being
    // built is reported too.
    WriterFailure failure{report.procName, {}};
    try {
        // rowNumber keeps its earlier value when the insert fails, so it may be used only after a
        // true result.
        rowNumber = insertRow(connection, table, columns, report, failure);
        return true;
    } catch (...) {
        failure.report();
        return false;
    }
}

// True means that the statement ran without an exception, not that a row was changed: an RNo that
// matches no row also gives true. A failure is shown under procName alone, without the statement's
// text.
bool updateRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
               const QVariant& rowNumber, const QString& procName)
{
    try {
        RecordStatement::update(table, columns, rowNumber).execute(connection);
        return true;
    } catch (...) {
        basBase::ShowError(procName);
        return false;
    }
}

}  // namespace import_service
