/*
 * Runs a list of statements on one libpq session in a single pipeline: all are sent, one sync
 * closes them, and the answers are read back in the order sent. Each statement goes out through
 * send, which numbers its marks and turns its parameters into text; each answer becomes a Result
 * or, for the first that fails, the Failure. Reading goes on to the sync even after a failure,
 * because the session can leave pipeline mode only when nothing is left unread. The connection is
 * borrowed from the driver handle and is not closed here.
 */
#include "PgPipeline.h"

#include "PgSession.h"

#include <QDateTime>

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace platform::PgPipeline {
namespace {

// Type ids of pg_type that the store's columns use.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184;

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

ResultPtr nextResult(PGconn* connection)
{
    return ResultPtr(PQgetResult(connection), &PQclear);
}

QByteArray parameterText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough to give back the same double; fewer could change its
        // last bits.
        return QByteArray::number(value.toDouble(), 'g', 17);
    default:
        return value.toString().toUtf8();
    }
}

// Numeric columns become doubles, so digits beyond a double's precision are lost. Types not listed
// are passed on as text.
int metaTypeOf(Oid type)
{
    switch (type) {
    case kBool: return QMetaType::Bool;
    case kInt2: case kInt4: return QMetaType::Int;
    case kInt8: return QMetaType::LongLong;
    case kFloat4: case kFloat8: case kNumeric: return QMetaType::Double;
    case kDate: return QMetaType::QDate;
    case kTime: return QMetaType::QTime;
    case kTimestamp: case kTimestampTz: return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

// A field's text as QtSql's driver gives it for the same type.
QVariant fieldValue(const char* text, int metaType)
{
    const QString value = QString::fromUtf8(text);
    switch (metaType) {
    case QMetaType::Bool: return value == u"t";
    case QMetaType::Int: return value.toInt();
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QDate: return QDate::fromString(value, Qt::ISODate);
    case QMetaType::QTime: return QTime::fromString(value, Qt::ISODateWithMs);
    // The first 19 characters hold yyyy-MM-dd hh:mm:ss; a fraction of a second or a zone offset
    // after them is dropped.
    case QMetaType::QDateTime: return QDateTime::fromString(value.left(19), Qt::ISODate);
    default: return value;
    }
}

Result resultOf(const PGresult* result)
{
    Result read;
    // A statement without rows reports its count as text: "3" after an update of three rows, empty
    // for one such as CREATE TABLE, which is read as 0.
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const char* touched = PQcmdTuples(const_cast<PGresult*>(result));
        read.affected = touched && *touched ? std::atol(touched) : 0;
        return read;
    }
    read.returnsRows = true;
    const int fields = PQnfields(result);
    for (int f = 0; f < fields; ++f) {
        read.fieldNames.append(QString::fromUtf8(PQfname(result, f)));
        read.fieldTypes.append(metaTypeOf(PQftype(result, f)));
    }
    const int rows = PQntuples(result);
    read.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(fields);
        // A null field becomes a null QVariant of the column's type, so it stays apart from an
        // empty text or a zero.
        for (int f = 0; f < fields; ++f)
            row.append(PQgetisnull(result, r, f) ? QVariant(QMetaType(read.fieldTypes[f]))
                                                 : fieldValue(PQgetvalue(result, r, f), read.fieldTypes[f]));
        read.rows.append(row);
    }
    return read;
}

Failure failureOf(int index, const PGresult* result, PGconn* connection)
{
    Failure failure;
    failure.index = index;
    // The server's own message is used where there is an answer. Without one, or where it has no
    // such field, the connection's last error stands in, and sqlState may stay empty.
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    failure.message = QString::fromUtf8(message ? message : PQerrorMessage(connection)).trimmed();
    if (const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr)
        failure.sqlState = QString::fromLatin1(state);
    return failure;
}

bool send(PGconn* connection, const Statement& statement)
{
    const QByteArray sql = numberedMarks(statement.sql).toUtf8();
    // Owns the bytes that values points to, so it must live until the send returns. A null
    // parameter adds a null pointer to values but nothing here, so the two lists can differ in
    // length.
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(size_t(statement.parameters.size()));
    for (const QVariant& value : statement.parameters) {
        if (value.isNull() || !value.isValid()) {
            values.push_back(nullptr);
            continue;
        }
        texts.push_back(parameterText(value));
        values.push_back(texts.back().constData());
    }
    // No parameter types are given, so the server infers them from the statement. The last 0 asks
    // for results as text, the form fieldValue reads.
    return PQsendQueryParams(connection, sql.constData(), int(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0) == 1;
}

}  // namespace

// Turns "a = ? AND b = '?'" into "a = $1 AND b = '?'": marks inside quotes are left alone. A
// doubled quote closes and at once reopens the quoted part, so it needs no case of its own.
QString numberedMarks(const QString& sql)
{
    QString numbered;
    numbered.reserve(sql.size() + 16);
    QChar quote;
    int mark = 0;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            numbered += u'$' + QString::number(++mark);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

bool run(const QVariant& driverHandle, const QList<Statement>& statements, QList<Result>& results, Failure& failure)
{
    results.clear();
    PGconn* connection = PgSession::connectionOf(driverHandle);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        // Index -1 marks a failure that belongs to no single statement.
        failure = {-1, connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed()
                                  : QStringLiteral("no PostgreSQL session"),
                   QStringLiteral("08003")};
        return false;
    }
    if (PQenterPipelineMode(connection) != 1) {
        failure = failureOf(-1, nullptr, connection);
        return false;
    }
    bool sent = true;
    for (const Statement& statement : statements)
        if (!(sent = send(connection, statement)))
            break;
    // The sync ends the group for the server and flushes what is still buffered; without it the
    // reading below could wait for answers that never come.
    if (!sent || PQpipelineSync(connection) != 1) {
        // The session is broken (a send only fails so): nothing to read back.
        failure = failureOf(-1, nullptr, connection);
        failure.sqlState = QStringLiteral("08006");
        PQexitPipelineMode(connection);
        return false;
    }
    bool ok = true;
    for (int index = 0; index < statements.size(); ++index) {
        ResultPtr result = nextResult(connection);
        if (!result) {
            failure = failureOf(index, nullptr, connection);
            failure.sqlState = QStringLiteral("08006");
            return false;
        }
        ExecStatusType status = PQresultStatus(result.get());
        // After an error the server skips the statements up to the sync and answers them as
        // aborted, so only the first failure is kept. If the second of three fails, results holds
        // one entry and failure.index is 1.
        if (ok && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
            results.append(resultOf(result.get()));
        } else if (ok) {
            failure = failureOf(index, result.get(), connection);
            ok = false;
        }
        // Each statement's results end with a null result.
        while (ResultPtr rest = nextResult(connection)) {
        }
    }
    // The sync's own result closes the exchange.
    while (ResultPtr result = nextResult(connection)) {
        if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC)
            break;
    }
    // Works only now that all answers, the sync's included, have been read; it makes the session
    // fit for ordinary queries again.
    PQexitPipelineMode(connection);
    return ok;
}

}  // namespace platform::PgPipeline
