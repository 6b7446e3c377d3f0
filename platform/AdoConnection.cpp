#include "AdoConnection.h"

#include "AdoRecordset.h"
#include "AppError.h"
#include "ConnectionText.h"
#include "Paths.h"
#include "PgPipeline.h"
#include "PgSession.h"
#include "SqliteFileWatch.h"
#include "StoredDate.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSet>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <chrono>
#include <memory>

namespace platform {
namespace {

// How long a statement waits for another program's lock when the command
// time-out is 0 ("no limit"): long enough for any transaction of the system,
// short enough that a stuck lock ends in an error, not a hang. SQLite's
// busy_timeout and PostgreSQL's lock_timeout both take it.
constexpr int kUnlimitedLockWaitMs = 60000;

// The lock wait for a command time-out: the time-out itself, or the bound
// above when the time-out is 0.
int lockWaitMs(int commandSeconds)
{
    return commandSeconds > 0 ? commandSeconds * 1000 : kUnlimitedLockWaitMs;
}

// How long the program waits for the server's answer before it takes the
// server for gone and cuts the session: the command time-out (the server
// ends the statement by then) and a margin for the answer's way back. With
// no limit (0) a statement may run long: five times the longest lock wait,
// far above any statement of the system; a host that is gone is found
// sooner by the keepalives, so this bound only ends a session whose server
// keeps the connection and answers nothing.
constexpr std::chrono::seconds kAnswerMargin{5};
constexpr std::chrono::seconds kUnlimitedAnswerWait{300};

std::chrono::milliseconds answerWait(int commandSeconds)
{
    return commandSeconds > 0 ? std::chrono::seconds(commandSeconds) + kAnswerMargin : kUnlimitedAnswerWait;
}

QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("ado-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool isSchemaChange(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(create|alter|drop)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

QString errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

// How a value is bound. A text is always a text (QtSql would bind an empty
// QString() as NULL); NULL is an Empty value or a null variant. Dates are
// bound in the stored form of basBase::StoredDateText, "YYYY-MM-DD HH:MM:SS"
// or "YYYY-MM-DD" for a date at midnight: SQLite keeps dates as that text
// (so that stored dates compare as text), and PostgreSQL reads it as the
// timestamp it is, without a time zone.
QVariant storedForm(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && !value.isNull() && value.toString().isNull())
        return QStringLiteral("");
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::QString));
        // Stored to the second: a clock reading in the first second of a day
        // is the date alone, as StoredDateText writes that second.
        const QDateTime moment = value.toDateTime();
        if (moment.time().hour() == 0 && moment.time().minute() == 0 && moment.time().second() == 0)
            return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
        return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        if (value.isNull())
            return QVariant(QMetaType(QMetaType::QString));
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return value;
    }
}

QVariant parseStoredDate(const QString& text)
{
    if (const std::optional<StoredDate::Moment> stored = StoredDate::parse(text)) {
        if (QDateTime moment(stored->date, stored->time); moment.isValid())
            return moment;
    }
    static const QStringList forms = {
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
        QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy/MM/dd HH:mm:ss"),
        QStringLiteral("yyyy/MM/dd"),
    };
    for (const QString& form : forms) {
        QDateTime moment = QDateTime::fromString(text, form);
        if (moment.isValid())
            return moment;
    }
    return text;
}

int typeOfMeta(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UInt: case QMetaType::UShort: return adInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return adBigInt;
    case QMetaType::Double: case QMetaType::Float: return adDouble;
    case QMetaType::Bool: return adBoolean;
    case QMetaType::QDateTime: return adDBTimeStamp;
    case QMetaType::QDate: return adDBDate;
    case QMetaType::QTime: return adDBTime;
    case QMetaType::QByteArray: return adLongVarBinary;
    case QMetaType::QString: return adVarWChar;
    default: return adVariant;
    }
}

}  // namespace

struct ColumnInfo {
    QString name;
    bool isDate = false;
};


namespace {

// Connections still open when the application object goes are closed with
// it: a global connection (gCnn) outlives main, and QtSql must not be called
// after the application is gone.
QSet<AdoConnection::State*>& liveConnections()
{
    static auto* live = new QSet<AdoConnection::State*>;
    return *live;
}

void closeAllConnections();

void closeWithTheApplication()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        // QtSql closes its connections with the application too, in a
        // routine it adds the first time it looks at its drivers, and the
        // routines run last added first: it looks at them before this one is
        // added, so the sessions end here while their handles are still open
        // (an SQLite session's last checkpoint runs through its handle).
        QSqlDatabase::drivers();
        qAddPostRoutine(closeAllConnections);
        registered = true;
    }
}

}  // namespace

struct AdoConnection::State {
    State() { liveConnections().insert(this); }
    QString qtName = newConnectionName();
    bool added = false;  // known to QtSql under qtName
    QString connectionString;
    QString provider;
    QHash<QString, QString> properties;  // lower-case name -> value
    int connectTimeout = 15;
    int commandTimeout = 30;
    int appliedCommandTimeout = -1;  // what the open session runs under; -1 none yet
    bool timeoutsInTransaction = false;  // set inside the open transaction: a rollback undoes them
    Engine engine = Engine::None;
    bool sharedStore = false;
    QString missingFileText;  // set: a missing SQLite file is not made
    bool open = false;
    int transactionDepth = 0;
    // PostgreSQL: a BEGIN not sent yet; it goes with the next statement.
    bool beginPending = false;
    // SQLite: the file was looked at since this transaction's write lock
    // was taken.
    bool lookedInTransaction = false;
    QList<AdoError> errors;
    QHash<QString, QString> spellings;
    QHash<QString, AdoProcedure> procedures;  // lower-case name
    QHash<QString, QList<ColumnInfo>> catalog;  // lower-case table
    // Statements with bound values, prepared once per session and kept by
    // their text: the engine parses each only once (on PostgreSQL the
    // driver's PREPARE and DEALLOCATE would be round trips of their own).
    QHash<QString, std::shared_ptr<QSqlQuery>> prepared;
    // PostgreSQL: the deadline on every wait for the server.
    std::unique_ptr<PgSessionWatch> watch;
    // SQLite: whether the file is still the one opened, written only through
    // SQLite (shared with StoreHealth, which asks it before each step).
    std::shared_ptr<SqliteFileWatch> fileWatch;

    QSqlDatabase database() const { return QSqlDatabase::database(qtName, false); }

    // Runs a call that waits on the server under the deadline of the
    // command time-out (on SQLite there is no server to wait for).
    template <class Call>
    auto onServer(Call&& call)
    {
        const PgSessionWatch::Wait waiting = watch ? watch->arm(answerWait(commandTimeout)) : PgSessionWatch::Wait();
        return call();
    }

    // A call failed: on a session that is lost (cut at its deadline, or
    // found broken) the failure is a lost connection, whatever the driver
    // said, so that callers open a new session.
    void describeFailure(QString& description, QString& sqlState) const
    {
        if (!watch || !watch->lost())
            return;
        description = watch->lossText(description);
        if (sqlState.isEmpty())
            sqlState = QString::fromLatin1(PgSession::kConnectionFailure);
    }

    // The kept statement for the text, prepared now when new; null when the
    // engine refuses it.
    std::shared_ptr<QSqlQuery> preparedStatement(const QString& sql, QSqlError& error)
    {
        if (auto found = prepared.constFind(sql); found != prepared.constEnd())
            return found.value();
        auto query = std::make_shared<QSqlQuery>(database());
        // The PostgreSQL driver names a field's table only in its buffered mode.
        query->setForwardOnly(engine == Engine::SQLite);
        query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!onServer([&] { return query->prepare(sql); })) {
            error = query->lastError();
            return {};
        }
        // Texts built with values written into them would grow the store
        // without end: past this many the kept statements start afresh.
        constexpr qsizetype kMostKept = 200;
        if (prepared.size() >= kMostKept)
            forgetPrepared();
        prepared.insert(sql, query);
        return query;
    }

    // The driver deallocates each kept statement on the server.
    void forgetPrepared()
    {
        onServer([&] { prepared.clear(); });
    }

    void closeDatabase()
    {
        // The watch sees the close through: SQLite's checkpoint at close is
        // recorded, or never runs on a file put over the store.
        const std::shared_ptr<SqliteFileWatch> closingWatch = std::move(fileWatch);
        if (closingWatch)
            closingWatch->beforeClose();
        forgetPrepared();
        watch.reset();
        if (added) {
            added = false;
            {
                QSqlDatabase db = database();
                db.close();
            }
            QSqlDatabase::removeDatabase(qtName);
        }
        if (closingWatch)
            closingWatch->afterClose();
        open = false;
        transactionDepth = 0;
        beginPending = false;
        appliedCommandTimeout = -1;
        catalog.clear();
    }

    ~State()
    {
        closeDatabase();
        liveConnections().remove(this);
    }
};

namespace {

void closeAllConnections()
{
    for (AdoConnection::State* state : liveConnections())
        state->closeDatabase();
}

}  // namespace

AdoConnection AdoConnection::create()
{
    AdoConnection connection;
    connection.state_ = std::make_shared<State>();
    return connection;
}

void AdoConnection::setConnectionString(const QString& text) { state_->connectionString = text; }
QString AdoConnection::connectionString() const { return state_->connectionString; }
void AdoConnection::setConnectionTimeout(int seconds) { state_->connectTimeout = seconds; }
int AdoConnection::connectionTimeout() const { return state_->connectTimeout; }
void AdoConnection::setProvider(const QString& provider) { state_->provider = provider; }

QString AdoConnection::provider() const
{
    if (!state_->provider.isEmpty())
        return state_->provider;
    return ConnectionText(state_->connectionString).provider();
}

void AdoConnection::setSharedStore(bool shared) { state_->sharedStore = shared; }
void AdoConnection::setMissingFileText(const QString& text) { state_->missingFileText = text; }

void AdoConnection::setProperty(const QString& name, const QString& value)
{
    state_->properties.insert(name.toLower(), value);
}

QString AdoConnection::property(const QString& name) const
{
    return state_->properties.value(name.toLower());
}

void AdoConnection::setCommandTimeout(int seconds)
{
    state_->commandTimeout = seconds;
    if (isOpen() && state_->appliedCommandTimeout != seconds)
        applyTimeouts();
}

// The session's time-outs from the command time-out, in one statement, sent
// only when the time-out changes (never once per statement). PostgreSQL: the
// command time-out is statement_timeout (0: none), and lock_timeout ends any
// wait for a lock (a table another program locked, a row it holds) after the
// command time-out, or the bound above when that is 0. SQLite: busy_timeout,
// how long a statement waits for another program's write lock.
// At open, PostgreSQL's session also takes the program's time zone, so that
// what the server does with times (its now(), a timestamp with a zone)
// agrees with the program's clock; a zone the server does not know is given
// as its present offset from UTC.
void AdoConnection::applyTimeouts(bool atOpen)
{
    const int seconds = state_->commandTimeout;
    if (state_->engine == Engine::SQLite) {
        QSqlQuery query(state_->database());
        if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(lockWaitMs(seconds))))
            failOnServer(query.lastError());
    } else {
        QString sql = QStringLiteral("SELECT set_config('statement_timeout', ?, false), "
                                     "set_config('lock_timeout', ?, false)");
        QVariantList values = {QString::number(qMax(0, seconds) * 1000), QString::number(lockWaitMs(seconds))};
        if (atOpen) {
            sql += QStringLiteral(", set_config('client_min_messages', 'warning', false), "
                                  "set_config('TimeZone', ?, false)");
            values.append(PgSession::programZoneName());
        }
        const auto run = [&](PgPipeline::Failure& failure) {
            QList<PgPipeline::Result> results;
            return state_->onServer([&] {
                return PgPipeline::run(state_->database().driver()->handle(), {{sql, values}}, results, failure);
            });
        };
        PgPipeline::Failure failure;
        bool ok = run(failure);
        if (!ok && atOpen && failure.sqlState == QStringLiteral("22023")) {  // invalid_parameter_value
            values.last() = PgSession::programZoneOffset();
            ok = run(failure);
        }
        if (!ok)
            failOnServer(failure.message, failure.sqlState);
    }
    state_->appliedCommandTimeout = seconds;
    state_->timeoutsInTransaction =
        state_->engine == Engine::PostgreSQL && state_->transactionDepth > 0 && !state_->beginPending;
}

int AdoConnection::commandTimeout() const { return state_->commandTimeout; }

void AdoConnection::open()
{
    if (isOpen())
        close();
    clearErrors();
    ConnectionText text(state_->connectionString);
    QString providerName = provider();
    if (providerName.left(7).toUpper() != QStringLiteral("MSDASQL"))
        fail(adErrProviderNotFound,
             QStringLiteral("Provider cannot be found. It may not be properly installed. (%1 is not available "
                            "here: the store database is opened with the SQLite or PostgreSQL ODBC connection text)")
                 .arg(providerName));

    QString driver = text.value(QStringLiteral("Driver"));
    closeWithTheApplication();
    QSqlDatabase db;
    std::shared_ptr<SqliteFileWatch> watch;
    if (driver.contains(QStringLiteral("SQLite"), Qt::CaseInsensitive)) {
        QString file = text.sqliteFile();
        if (file.isEmpty())
            fail(adErrOpenFailed, QStringLiteral("No database file named in the connection text"));
        const QString& missingText = state_->missingFileText;
        if (state_->sharedStore) {
            file = SqliteFileWatch::realPath(file);
            // A store whose disk or folder is away is said as such, whatever
            // lies at its path.
            if (const QString away = SqliteFileWatch::awayText(file); !away.isEmpty())
                fail(adErrOpenFailed, away, QString(), SqliteFileWatch::nativeError(SqliteFileWatch::Change::Away));
        }
        // Asked before the guard, which would leave its side files at a
        // path that names no store.
        if (!missingText.isEmpty() && !QFileInfo::exists(file))
            failOnMissingFile();
        bool mayCreate = missingText.isEmpty();
        if (state_->sharedStore) {
            watch = std::make_shared<SqliteFileWatch>(file);
            if (!watch->beforeOpen(mayCreate)) {
                if (watch->change() == SqliteFileWatch::Change::Missing && !missingText.isEmpty())
                    failOnMissingFile();
                failOnFile(*watch);
            }
            if (mayCreate && !missingText.isEmpty())
                failOnMissingFile();  // gone in the instant since the look above
            state_->fileWatch = watch;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), state_->qtName);
        state_->added = true;
        // As a URI, so that a file that may not be made is not.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")) +
                           (mayCreate ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw")));
        state_->engine = Engine::SQLite;
    } else if (driver.contains(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), state_->qtName);
        state_->added = true;
        db.setHostName(text.valueOf({QStringLiteral("Server"), QStringLiteral("Servername"), QStringLiteral("Host")}));
        QString port = text.value(QStringLiteral("Port"));
        if (!port.isEmpty())
            db.setPort(port.toInt());
        db.setDatabaseName(text.valueOf({QStringLiteral("Database"), QStringLiteral("Initial Catalog")}));
        db.setUserName(text.valueOf({QStringLiteral("Uid"), QStringLiteral("User ID"), QStringLiteral("User")}));
        db.setPassword(text.valueOf({QStringLiteral("Pwd"), QStringLiteral("Password")}));
        db.setConnectOptions(PgSession::connectOptions(qMax(2, state_->connectTimeout)));
        state_->engine = Engine::PostgreSQL;
    } else {
        fail(adErrProviderNotFound,
             QStringLiteral("Data source name not found and no default driver specified (ODBC driver '%1' is not "
                            "available here)").arg(driver));
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        QSqlError error = db.lastError();
        db = QSqlDatabase();
        state_->closeDatabase();
        state_->engine = Engine::None;
        fail(adErrOpenFailed, errorText(error), error.nativeErrorCode());
    }
    state_->open = true;
    try {
        // Before the session's first statement: whether the file may be used.
        if (watch && !watch->admit(db))
            failOnFile(*watch);
        bool walMode = false;
        if (state_->engine == Engine::SQLite) {
            // Readers never block the writer (the order screen polls every
            // second while the import writes); the mode is kept in the file.
            QSqlQuery mode(db);
            walMode = mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && mode.next() &&
                      mode.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        } else {
            state_->watch = std::make_unique<PgSessionWatch>(PgSession::connectionOf(db.driver()->handle()));
        }
        applyTimeouts(true);
        if (watch && !watch->takeUp(walMode))
            failOnFile(*watch);
    } catch (...) {
        // A session without its time-outs could wait for ever, and a file
        // the guard refused is not used: not opened.
        db = QSqlDatabase();
        state_->closeDatabase();
        state_->engine = Engine::None;
        throw;
    }
}

bool AdoConnection::isOpen() const
{
    return state_ && state_->open;
}

void AdoConnection::close()
{
    if (!state_)
        return;
    state_->closeDatabase();
    state_->engine = Engine::None;
}

AdoConnection::Engine AdoConnection::engine() const
{
    return state_ ? state_->engine : Engine::None;
}

void AdoConnection::requireOpen() const
{
    if (!isOpen())
        throw AppError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

bool AdoConnection::fileTrusted() const
{
    return !state_->fileWatch || state_->fileWatch->check() == SqliteFileWatch::Change::None;
}

// Before every statement on an SQLite file: nothing is read from or written
// into a file that is no longer the one opened, or that changed under the
// session.
void AdoConnection::requireTrustedFile() const
{
    if (!fileTrusted()) {
        SqliteFileWatch& watch = *state_->fileWatch;
        // A look that gave up inside a transaction ends it there and then:
        // its write lock would otherwise stay with the session, and a
        // restore that holds the record the look waited for would wait for
        // that lock in turn.
        watch.endTransaction();
        fail(adErrCommandFailed, watch.changeText(), QString(),
             SqliteFileWatch::nativeError(watch.change()));
    }
}

// Inside a transaction the write lock its BEGIN IMMEDIATE took keeps every
// other writer out until it ends: a look once the lock is held and one
// before the COMMIT see what a look before each statement would, and the
// COMMIT's refuses what changed in between, so the statements between them
// take none.
void AdoConnection::lookBeforeStatement() const
{
    if (state_->transactionDepth > 0 && state_->lookedInTransaction)
        return;
    requireTrustedFile();
    state_->lookedInTransaction = state_->transactionDepth > 0;
}

std::shared_ptr<SqliteFileWatch> AdoConnection::fileWatch() const
{
    return state_ ? state_->fileWatch : nullptr;
}

AdoRecordset AdoConnection::execute(const QString& sql, long* recordsAffected)
{
    return execute(sql, {}, recordsAffected);
}

AdoRecordset AdoConnection::execute(const QString& sql, const QVariantList& parameters, long* recordsAffected)
{
    requireOpen();
    lookBeforeStatement();
    clearErrors();
    sendPendingBegin();
    std::shared_ptr<QSqlQuery> kept;
    QSqlQuery once;
    QSqlQuery* query = &once;
    bool ok = false;
    if (parameters.isEmpty()) {
        once = QSqlQuery(state_->database());
        once.setForwardOnly(state_->engine == Engine::SQLite);
        once.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        ok = state_->onServer([&] { return once.exec(sql); });
    } else {
        QSqlError refused;
        kept = state_->preparedStatement(sql, refused);
        if (!kept)
            failOnServer(refused);
        query = kept.get();
        for (int i = 0; i < parameters.size(); ++i)
            query->bindValue(i, storedForm(parameters[i]));
        ok = state_->onServer([&] { return query->exec(); });
    }
    if (!ok) {
        QSqlError error = query->lastError();
        if (kept)
            query->finish();
        failOnServer(error);
    }
    if (isSchemaChange(sql)) {
        state_->catalog.clear();
        state_->forgetPrepared();
    }
    if (query->isSelect()) {
        if (recordsAffected)
            *recordsAffected = -1;
        // The driver asks the server for the names of the fields' tables.
        return state_->onServer([&] { return AdoRecordset::fromQuery(*query, *this); });
    }
    if (recordsAffected)
        *recordsAffected = query->numRowsAffected();
    query->finish();
    return AdoRecordset::closedSet();
}

void AdoConnection::sendPendingBegin()
{
    if (!state_->beginPending)
        return;
    QSqlQuery query(state_->database());
    if (!state_->onServer([&] { return query.exec(QStringLiteral("BEGIN")); }))
        failOnServer(query.lastError());
    state_->beginPending = false;
}

QList<AdoRecordset> AdoConnection::executeBatch(const QList<QPair<QString, QVariantList>>& statements,
                                                int* failedIndex)
{
    requireOpen();
    clearErrors();
    int unused = -1;
    int& failed = failedIndex ? *failedIndex : unused;
    failed = -1;
    QList<AdoRecordset> results;
    if (state_->engine != Engine::PostgreSQL) {
        for (failed = 0; failed < statements.size(); ++failed)
            results.append(execute(statements[failed].first, statements[failed].second));
        failed = -1;
        return results;
    }
    QList<PgPipeline::Statement> batch;
    const bool withBegin = state_->beginPending;
    if (withBegin)
        batch.append({QStringLiteral("BEGIN"), {}});
    for (const auto& [sql, parameters] : statements) {
        QVariantList stored;
        stored.reserve(parameters.size());
        for (const QVariant& value : parameters)
            stored.append(storedForm(value));
        batch.append({sql, stored});
    }
    QList<PgPipeline::Result> read;
    PgPipeline::Failure failure;
    const bool ok =
        state_->onServer([&] { return PgPipeline::run(state_->database().driver()->handle(), batch, read, failure); });
    if (withBegin && (ok || failure.index > 0))
        state_->beginPending = false;
    if (!ok) {
        failed = failure.index < 0 ? -1 : failure.index - (withBegin ? 1 : 0);
        failOnServer(failure.message, failure.sqlState);
    }
    for (int i = withBegin ? 1 : 0; i < read.size(); ++i) {
        const PgPipeline::Result& result = read[i];
        results.append(result.returnsRows
                           ? AdoRecordset::fromRows(result.fieldNames, result.fieldTypes, result.rows, *this)
                           : AdoRecordset::closedSet());
    }
    return results;
}

void AdoConnection::beginTrans()
{
    requireOpen();
    if (state_->transactionDepth > 0)
        throw AppError(adErrCommandFailed, QStringLiteral("A transaction is already running on this connection"));
    if (state_->engine == Engine::SQLite)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        state_->beginPending = true;
    state_->transactionDepth = 1;
    state_->lookedInTransaction = false;
}

void AdoConnection::commitTrans()
{
    requireOpen();
    if (state_->beginPending) {
        // Nothing ran in the transaction: nothing to commit.
        state_->beginPending = false;
        clearErrors();
    } else {
        state_->lookedInTransaction = false;
        if (state_->fileWatch)
            state_->fileWatch->beforeCommit();
        execute(QStringLiteral("COMMIT"));
    }
    state_->transactionDepth = 0;
    state_->timeoutsInTransaction = false;
}

void AdoConnection::rollbackTrans()
{
    requireOpen();
    state_->transactionDepth = 0;
    if (state_->beginPending) {
        state_->beginPending = false;
        return;
    }
    // On the shared store the rollback takes no look at the file first: it
    // reads and writes nothing of it, and a look that waits for the record
    // must not keep the write lock held meanwhile. The failed statement's
    // errors stay (SQLite undoes a transaction itself after a full disk,
    // and then has none to roll back).
    if (state_->fileWatch) {
        state_->fileWatch->endTransaction();
        return;
    }
    // A rollback after a failed statement keeps that statement's errors,
    // ahead of its own where it fails too (SQLite undoes a transaction
    // itself after a full disk, and then has none to roll back).
    QList<AdoError> failed = state_->errors;
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        state_->errors = failed + state_->errors;
        throw;
    }
    if (state_->timeoutsInTransaction) {
        // PostgreSQL's settings roll back with the transaction: set again.
        state_->timeoutsInTransaction = false;
        applyTimeouts();
    }
    state_->errors = failed;
}

bool AdoConnection::inTransaction() const
{
    return state_ && state_->transactionDepth > 0;
}

QList<AdoError> AdoConnection::errors() const
{
    return state_ ? state_->errors : QList<AdoError>();
}

void AdoConnection::clearErrors()
{
    state_->errors.clear();
}

void AdoConnection::failOnServer(const QSqlError& error) const
{
    failOnServer(errorText(error), error.nativeErrorCode());
}

void AdoConnection::failOnServer(QString description, QString sqlState) const
{
    // A statement that met an SQLite file being copied over under it fails
    // for that, whatever SQLite made of the pages it read.
    requireTrustedFile();
    state_->describeFailure(description, sqlState);
    fail(adErrCommandFailed, description, sqlState);
}

void AdoConnection::failOnFile(const SqliteFileWatch& watch) const
{
    fail(adErrOpenFailed, watch.changeText(), QString(),
         SqliteFileWatch::nativeError(watch.change()));
}

void AdoConnection::failOnMissingFile() const
{
    fail(adErrOpenFailed, state_->missingFileText, QString(),
         SqliteFileWatch::nativeError(SqliteFileWatch::Change::Missing));
}

void AdoConnection::fail(long number, const QString& description, const QString& sqlState, long nativeError) const
{
    AdoError error;
    error.number = number;
    error.description = description;
    error.source = state_->engine == Engine::PostgreSQL ? QStringLiteral("QPSQL")
                   : state_->engine == Engine::SQLite  ? QStringLiteral("QSQLITE")
                                                       : QStringLiteral("ADO");
    error.sqlState = sqlState;
    error.nativeError = nativeError ? nativeError : sqlState.toLong();
    state_->errors = {error};
    throw AppError(number, description);
}


// Straight from the engine's catalog (a record set would ask the catalog for
// its own fields' types again). The driver prepares the query, reads its
// rows one by one and deallocates it, all on the server: one wait.
QList<ColumnInfo> AdoConnection::readColumns(const QString& table) const
{
    return state_->onServer([&] {
        QSqlQuery query(state_->database());
        query.setForwardOnly(true);
        if (state_->engine == Engine::SQLite) {
            query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
            query.addBindValue(table);
        } else {
            query.prepare(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() AND table_name = ? "
                                         "ORDER BY ordinal_position"));
            query.addBindValue(table.toLower());
        }
        if (!query.exec())
            failOnServer(query.lastError());
        QList<ColumnInfo> columns;
        while (query.next()) {
            QString type = query.value(1).toString().toUpper();
            columns.append({query.value(0).toString(),
                            type.contains(QStringLiteral("DATE")) || type.contains(QStringLiteral("TIME"))});
        }
        // Rows cut off are no table's columns.
        if (query.lastError().isValid())
            failOnServer(query.lastError());
        return columns;
    });
}

QStringList AdoConnection::tableColumns(const QString& table) const
{
    requireOpen();
    QString key = table.toLower();
    if (!state_->catalog.contains(key)) {
        requireTrustedFile();
        state_->catalog.insert(key, readColumns(table));
    }
    QStringList names;
    for (const ColumnInfo& column : state_->catalog.value(key))
        names.append(state_->engine == Engine::PostgreSQL ? state_->spellings.value(column.name, column.name)
                                                          : column.name);
    return names;
}

QList<AdoTableInfo> AdoConnection::schemaTables() const
{
    requireOpen();
    requireTrustedFile();
    const bool sqlite = state_->engine == Engine::SQLite;
    const QString sql = sqlite
        ? QStringLiteral("SELECT name, CASE WHEN type = 'view' THEN 'VIEW' WHEN name LIKE 'sqlite\\_%' ESCAPE '\\' "
                         "THEN 'SYSTEM TABLE' ELSE 'TABLE' END FROM sqlite_master WHERE type IN ('table', 'view') "
                         "ORDER BY name")
        : QStringLiteral("SELECT table_name, CASE table_type WHEN 'BASE TABLE' THEN 'TABLE' ELSE table_type END "
                         "FROM information_schema.tables WHERE table_schema = current_schema() ORDER BY table_name");
    // Rows come one by one from the server: the reading is part of the wait.
    return state_->onServer([&] {
        QSqlQuery query(state_->database());
        query.setForwardOnly(true);
        if (!query.exec(sql))
            failOnServer(query.lastError());
        QList<AdoTableInfo> tables;
        while (query.next()) {
            const QString name = query.value(0).toString();
            tables.append({sqlite ? name : state_->spellings.value(name, name), query.value(1).toString()});
        }
        if (query.lastError().isValid())
            failOnServer(query.lastError());
        return tables;
    });
}

bool AdoConnection::isDateColumn(const QString& table, const QString& column) const
{
    tableColumns(table);
    for (const ColumnInfo& info : state_->catalog.value(table.toLower()))
        if (info.name.compare(column, Qt::CaseInsensitive) == 0)
            return info.isDate;
    return false;
}

void AdoConnection::setNameSpellings(const QHash<QString, QString>& spellings)
{
    state_->spellings = spellings;
}

void AdoConnection::registerProcedure(const QString& name, const AdoProcedure& procedure)
{
    state_->procedures.insert(name.toLower(), procedure);
}

const AdoProcedure* AdoConnection::procedure(const QString& name) const
{
    auto found = state_->procedures.constFind(name.toLower());
    return found == state_->procedures.constEnd() ? nullptr : &found.value();
}

AdoField AdoConnection::describeField(const QString& name, int metaTypeId, const QString& table) const
{
    AdoField field;
    field.name = state_->engine == Engine::PostgreSQL ? state_->spellings.value(name, name) : name;
    field.type = typeOfMeta(metaTypeId);
    if (state_->engine == Engine::SQLite && field.type == adVarWChar && !table.isEmpty() &&
        isDateColumn(table, name))
        field.type = adDBTimeStamp;
    return field;
}

QVariant AdoConnection::fieldValue(const AdoField& field, const QVariant& raw) const
{
    if (field.type == adDBTimeStamp && raw.typeId() == QMetaType::QString) {
        if (raw.isNull())
            return QVariant(QMetaType(QMetaType::QDateTime));
        return parseStoredDate(raw.toString());
    }
    return raw;
}

}  // namespace platform
