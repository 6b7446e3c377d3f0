// Statements of the record writers, with bound values and a logged form.
#include "RecordWriter.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <basADODB.h>
#include <basBase.h>
#include <VbRuntime.h>

#include <QStringList>
#include <cmath>

namespace import_service {
namespace {

// The SQL text standing for the column's value: a placeholder, or an
// expression of the statement itself.
QString valueText(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Now: return basADODB::gNowSQL;
    case ColumnKind::Null: return QStringLiteral("NULL");
    default: return QStringLiteral("?");
    }
}

// Must stay in step with valueText: each kind named here gets a "?" there and one parameter. Keep
// would fall into the "?" default without being bound, so update deals with it before asking
// either function.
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
    // An empty logLine means the statement already stands in procName, or that there was none to
    // log.
    if (!logLine.isEmpty())
        basBase::WriteLog(logLine);
    basBase::ShowError(procName);
}

// Brings a loosely typed value to what the database is given: a value that is no date becomes an
// empty QVariant, bound as NULL, and text loses its outer blanks.
QVariant boundValue(ColumnKind kind, const QVariant& value)
{
    switch (kind) {
    case ColumnKind::Date:
        return vb::IsDate(value) ? QVariant(vb::CDate(value)) : QVariant();
    case ColumnKind::Text:
        return vb::Trim(vb::CStr(value));
    case ColumnKind::Number: {
        double number = vb::Val(value);
        // Whole numbers go as integers, so 12.0 is bound as 12 while 12.5 stays a double. The
        // limit lies just under 2^53 (about 9.007e15), up to which a double holds every whole
        // number exactly; it also keeps infinities out of the cast.
        if (std::floor(number) == number && std::fabs(number) < 9e15)
            return qlonglong(number);
        return number;
    }
    default:
        return {};
    }
}

// Used for the logged form only; the statement that runs takes its values from boundValue.
QString literalValue(ColumnKind kind, const QVariant& value)
{
    switch (kind) {
    case ColumnKind::Date: return basBase::QuotDate(value);
    case ColumnKind::Text: return basBase::QuotStr(value);
    case ColumnKind::Number: return numberText(vb::Val(value));
    default: return valueText(kind);
    }
}

RecordStatement RecordStatement::insert(const QString& table, const QList<RecordColumn>& columns)
{
    QStringList names, marks, literals;
    RecordStatement statement;
    for (const RecordColumn& column : columns) {
        names.append(column.name);
        marks.append(valueText(column.kind));
        literals.append(literalValue(column.kind, column.value));
        // Appended in the same pass as the mark, so the nth "?" meets the nth parameter. A Text
        // and a Now column give two names and two marks but one parameter.
        if (isBound(column.kind))
            statement.parameters.append(boundValue(column.kind, column.value));
    }
    const QString head = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") +
                         names.join(QStringLiteral(", ")) + QStringLiteral(" ) VALUES ( ");
    // The closing blank matters: insertReturningRowNumber joins "RETURNING RNo" straight onto this
    // text.
    statement.sql = head + marks.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    statement.loggedText = head + literals.join(QStringLiteral(", ")) + QStringLiteral(" ) ");
    return statement;
}

RecordStatement RecordStatement::update(const QString& table, const QList<RecordColumn>& columns,
                                        const QVariant& rowNumber)
{
    QStringList assignments, literals;
    RecordStatement statement;
    for (const RecordColumn& column : columns) {
        QString target = column.name + QStringLiteral(" = ");
        // The column is set to itself, as in "FileDate = FileDate", and binds nothing; going on to
        // the lines below would add a "?" without a parameter.
        if (column.kind == ColumnKind::Keep) {
            assignments.append(target + column.name);
            literals.append(target + column.name);
            continue;
        }
        assignments.append(target + valueText(column.kind));
        literals.append(target + literalValue(column.kind, column.value));
        if (isBound(column.kind))
            statement.parameters.append(boundValue(column.kind, column.value));
    }
    // Bound last because the "?" of the WHERE clause follows those of the SET list.
    statement.parameters.append(boundValue(ColumnKind::Number, rowNumber));
    const QString head = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    statement.sql = head + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE RNo = ?");
    statement.loggedText = head + literals.join(QStringLiteral(", ")) + QStringLiteral(" WHERE RNo = ") +
                           literalValue(ColumnKind::Number, rowNumber);
    return statement;
}

void RecordStatement::execute(platform::AdoConnection& connection) const
{
    connection.execute(sql, parameters);
}

QVariant RecordStatement::insertReturningRowNumber(platform::AdoConnection& connection) const
{
    platform::AdoRecordset row = connection.execute(sql + QStringLiteral("RETURNING RNo"), parameters);
    // An insert that gives no row back counts as failed, so callers never take an empty row number
    // for a new one.
    if (row.eof())
        throw platform::AppError(platform::adErrCommandFailed, QStringLiteral("The insert returned no row number"));
    return qlonglong(vb::Val(row.value(0)));
}

// Fills failure only when running the statement throws, then rethrows, leaving the caller to
// report or to pass the error on. An error while the statement is being built leaves failure as it
// came in.
QVariant insertRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
                   const InsertReport& report, WriterFailure& failure)
{
    RecordStatement statement = RecordStatement::insert(table, columns);
    try {
        return statement.insertReturningRowNumber(connection);
    } catch (...) {
        // With statementInName the error box carries name and statement together and logLine stays
        // empty; otherwise the box has the bare name and the statement goes to the log.
        failure = report.statementInName ? WriterFailure{report.procName + statement.loggedText, {}}
                                         : WriterFailure{report.procName, statement.loggedText};
        throw;
    }
}

bool addRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
            const InsertReport& report, QVariant& rowNumber)
{
    // Preset with the bare name, so an error before insertRow fills it is still reported under the
    // writer.
    WriterFailure failure{report.procName, {}};
    try {
        // Assigned only after success; on an error the caller's row number keeps its old value.
        rowNumber = insertRow(connection, table, columns, report, failure);
        return true;
    } catch (...) {
        failure.report();
        return false;
    }
}

// True says that no step threw; the number of rows changed is not looked at. Unlike addRow, a
// failure is reported by name alone, without the statement.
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
