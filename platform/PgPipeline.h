// Several statements to PostgreSQL in one exchange: libpq's pipeline mode on
// the session that QtSql opened. The statements go out together with one
// sync and their results come back together, so a batch costs one round trip
// to the server however many statements it holds; QtSql's driver would send
// each statement as its own PREPARE, EXECUTE and DEALLOCATE.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform::PgPipeline {

struct Statement {
    QString sql;              // "?" for each bound value, as QtSql takes it
    QVariantList parameters;  // in the stored form (texts, numbers, date texts, NULL)
};

struct Result {
    QStringList fieldNames;
    QList<int> fieldTypes;      // QMetaType ids
    QList<QVariantList> rows;
    long affected = -1;         // rows a data change touched; -1 for a query
    bool returnsRows = false;
};

struct Failure {
    int index = -1;         // the statement that failed; -1: the exchange itself
    QString message;
    QString sqlState;
};

// Runs the statements on the session behind QtSql's handle (the driver's
// QVariant of libpq's connection). True with one result per statement; false with the
// first failure, after which the server has skipped the statements that
// followed it (a transaction the batch runs in is then aborted). The wait for
// the results is bounded by the caller (AdoConnection arms the session's
// deadline around the exchange; a cut session fails the exchange at once).
bool run(const QVariant& driverHandle, const QList<Statement>& statements, QList<Result>& results, Failure& failure);

// The statement's "?" marks as PostgreSQL's $1, $2 ..., leaving quoted texts
// and names as they are.
QString numberedMarks(const QString& sql);

}  // namespace platform::PgPipeline
