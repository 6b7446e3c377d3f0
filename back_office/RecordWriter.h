// The one record writer that the table writers of the fd modules share: a
// row record's fields turned into an INSERT or UPDATE by the kind of each
// column (a date, a text, a number, the program's "now", NULL). The values
// are bound as parameters, so a print file's "Joe's 麵" is stored as
// written; the statement's text with the values written out as SQL literals
// (the form the writers log) is kept beside it for the logs.
#pragma once

#include <AdoConnection.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace import_service {

enum class ColumnKind {
    Date,    // a date of the value, NULL when it is no date
    Text,    // the value's text, blanks cut at both ends
    Number,  // the leading number of the value's text, 0 when none
    Now,     // a stamp: the program's clock when the statement is made, as a Date
    Null,    // NULL
    Keep,    // UPDATE only: the column keeps its value
};

struct RecordColumn {
    QString name;
    ColumnKind kind;
    QVariant value;
};

class RecordStatement {
public:
    static RecordStatement insert(const QString& table, const QList<RecordColumn>& columns);
    // Sets every column of the row whose RNo is rowNumber.
    static RecordStatement update(const QString& table, const QList<RecordColumn>& columns, const QVariant& rowNumber);

    // Runs the statement on the connection; throws AppError when it fails.
    void execute(platform::AdoConnection& connection) const;
    // Runs an INSERT and gives the new row's RNo, which the INSERT itself
    // returns (RETURNING RNo on both engines). The session's last identity
    // (lastval(), last_insert_rowid()) is not asked: a trigger inserting
    // into another table would make it that table's number, and the import's
    // crash recovery finds an order by its head's RNo.
    QVariant insertReturningRowNumber(platform::AdoConnection& connection) const;
    // The INSERT that gives back the new row's RNo as its one field.
    QString sqlReturningRowNumber() const { return sql + QStringLiteral("RETURNING RNo"); }

    // The statement with its values written out as SQL literals, the form
    // the writers log; made only when a failure is logged.
    QString loggedText() const;

    QString sql;             // with "?" for each bound value
    QVariantList parameters;

private:
    QString table_;
    QList<RecordColumn> columns_;
    QVariant rowNumber_;  // UPDATE: the row it rewrites
    bool update_ = false;
};

// What a writer reports when its statement failed: the error name it passes
// to the error box and a line for the activity log ("" for none). A caller
// that runs the writer inside a transaction reports it after the rollback,
// so that no box waits for a person while the store's write lock is held.
struct WriterFailure {
    QString procName;
    QString logLine;
    // From inside the catch block of the failure: the log line, then the
    // error box (basBase::ShowError) under procName.
    void report() const;
};

// How a table writer reports a failed insert: its error name, and whether
// the statement follows the name in the error box (else it goes to the
// activity log).
struct InsertReport {
    QString procName;
    bool statementInName = false;
};

// An insert made ready to run among other statements (one exchange with the
// store), with what its writer reports when it fails there.
struct RowInsert {
    RecordStatement statement;
    InsertReport report;
    WriterFailure failure() const;  // as insertRow sets it
};
RowInsert rowInsert(const QString& table, const QList<RecordColumn>& columns, const InsertReport& report);

// The writers' shared steps. insertRow inserts the columns as a new row and
// gives its RNo; on failure it sets `failure` as the report says and throws,
// for a caller that reports after its rollback. addRow does the same for a
// caller without a transaction: the row number is set and true returned, or
// the failure reported (log line, error box) and false returned. updateRow
// rewrites the row rowNumber; a failure shows the error box under procName.
QVariant insertRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
                   const InsertReport& report, WriterFailure& failure);
bool addRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
            const InsertReport& report, QVariant& rowNumber);
bool updateRow(platform::AdoConnection& connection, const QString& table, const QList<RecordColumn>& columns,
               const QVariant& rowNumber, const QString& procName);

// The value bound for a field of that kind, and its literal form in logs.
QVariant boundValue(ColumnKind kind, const QVariant& value);
QString literalValue(ColumnKind kind, const QVariant& value);

}  // namespace import_service
