// The one record writer that the table writers of the fd modules share: a
// row record's fields turned into an INSERT or UPDATE by the kind of each
// column (a date, a text, a number, the database's "now", NULL). The values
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
    Now,     // the dialect's current time (basADODB::gNowSQL)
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
    // Runs an INSERT and reads the new row's RNo back on the same connection
    // through the dialect's new-row query (basADODB::gNewRNoSQL).
    QVariant insertAndReadRowNumber(platform::AdoConnection& connection, bool& inserted) const;

    QString sql;             // with "?" for each bound value
    QVariantList parameters;
    QString loggedText;      // the values written out as SQL literals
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

// The value bound for a field of that kind, and its literal form in logs.
QVariant boundValue(ColumnKind kind, const QVariant& value);
QString literalValue(ColumnKind kind, const QVariant& value);

}  // namespace import_service
