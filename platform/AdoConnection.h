// Our stand-in for the ADO Connection, on QtSql. The programs reach their
// store database through connection texts of the ODBC kind:
//   "Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=<file>;"
//   "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=<host>;Port=<n>;
//    Database=<name>;Uid=<user>;Pwd=<password>;"
// which open the QSQLITE and QPSQL drivers. Texts for providers that Linux
// does not have (SQL Server, Oracle, Jet) fail to open with a clear error,
// while the provider name and the text can still be read back.
//
// Like an ADO object variable, an AdoConnection is a handle: copies share one
// connection, a default-constructed handle is Nothing, and the connection
// closes when its last handle goes.
#pragma once

#include "AdoTypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlError;

namespace platform {

class AdoRecordset;
class SqliteFileWatch;
struct ColumnInfo;

// A stored procedure that this program provides itself on engines without
// stored procedures (SQLite): its parameters as the provider would describe
// them (return value first), and its body, which reads the inputs and sets
// the outputs.
struct AdoProcedure {
    QList<AdoParameter> parameters;
    std::function<void(class AdoConnection& connection, QList<AdoParameter>& parameters)> body;
};

class AdoConnection {
public:
    enum class Engine { None, SQLite, PostgreSQL };

    AdoConnection() = default;          // Nothing
    static AdoConnection create();      // a new, closed connection object

    bool isNothing() const { return !state_; }
    bool sameObject(const AdoConnection& other) const { return state_ == other.state_; }

    // Set before open (ADO's ConnectionString, ConnectionTimeout, Provider,
    // and the connection properties "Data Source", "Initial Catalog", "User
    // ID", "Password"); the command time-out may change at any time. Time-outs
    // in seconds; a command time-out of 0 means no limit for a statement that
    // works, but a wait for another program's lock still ends after a minute
    // (SQLite busy_timeout, PostgreSQL lock_timeout), so a stuck lock gives an
    // error, never a hang. The session takes the time-outs once, at open and
    // when the command time-out changes, not per statement. On PostgreSQL a
    // server that gives no answer within the command time-out and a margin
    // (five minutes when it is 0) is taken for gone: the session is cut and
    // the call fails as a lost connection (SQLSTATE 08006 in errors()).
    void setConnectionString(const QString& text);
    QString connectionString() const;
    void setConnectionTimeout(int seconds);
    int connectionTimeout() const;
    void setCommandTimeout(int seconds);
    int commandTimeout() const;
    void setProvider(const QString& provider);
    QString provider() const;  // the text's provider when none was set
    void setProperty(const QString& name, const QString& value);
    QString property(const QString& name) const;
    // Set before open: the SQLite file is the store the programs share, and
    // the session works on it under the store's guard (see SqliteFileWatch).
    // Any other SQLite file (head office's exchange file, the message file)
    // is opened as it is each time.
    void setSharedStore(bool shared);
    // Set before open: an SQLite file that is not there is never made; the
    // open fails with this text (SQLite's cannot-open code), and the guard
    // says it for a file that is away. Empty (the default): a missing file
    // is made where nothing of a store is.
    void setMissingFileText(const QString& text);

    // Opens with the connection text; throws AppError (and fills errors())
    // when the engine cannot be reached.
    void open();
    bool isOpen() const;
    void close();
    // Which engine the open connection runs on (None when closed): the one
    // question code asks to choose engine-specific SQL.
    Engine engine() const;
    // The shared store's guard on the opened file (see SqliteFileWatch). A
    // file the guard does not admit is not opened, and once the session finds
    // its file replaced every statement on it fails, as a file that cannot
    // be opened (SqliteFileWatch::nativeError), with the text to show. Null
    // on a server, on another SQLite file, or when closed.
    std::shared_ptr<SqliteFileWatch> fileWatch() const;

    // Runs one statement. A query gives an open record set over its rows,
    // any other statement a closed one, with the affected rows in
    // recordsAffected (-1 for a query). Values in `parameters` are bound to
    // the "?" placeholders in order; dates are bound in the stored text form.
    // Throws AppError when the statement fails.
    AdoRecordset execute(const QString& sql, long* recordsAffected = nullptr);
    AdoRecordset execute(const QString& sql, const QVariantList& parameters, long* recordsAffected = nullptr);

    // Runs the statements in order as one exchange with the engine: on
    // PostgreSQL they travel together and cost one round trip; on SQLite they
    // run one by one in the program. One record set (or closed set) per
    // statement, as execute gives them. Throws AppError at the first statement
    // that fails (the ones after it do not run), with its position in
    // failedIndex (-1: the exchange itself failed); inside a transaction the
    // caller then rolls back.
    QList<AdoRecordset> executeBatch(const QList<QPair<QString, QVariantList>>& statements, int* failedIndex = nullptr);

    // Transactions. On SQLite a transaction takes the write lock at once
    // (BEGIN IMMEDIATE), so two programs never deadlock upgrading a read. On
    // PostgreSQL the BEGIN travels with the transaction's first statement.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;

    // The errors of the last call (empty after a call that succeeded).
    QList<AdoError> errors() const;

    // Catalog: the columns of a table, spelled as the table spells them, or
    // an empty list when there is no such table; and whether a column holds
    // dates.
    QStringList tableColumns(const QString& table) const;
    // The tables and views of the database (ADO's table schema), in name
    // order; on PostgreSQL those of the current schema, spelled as the
    // spellings give them.
    QList<AdoTableInfo> schemaTables() const;
    bool isDateColumn(const QString& table, const QString& column) const;

    // PostgreSQL folds unquoted names to lower case; field names come back in
    // the spelling given here (lower-case name -> spelling).
    void setNameSpellings(const QHash<QString, QString>& spellings);

    // Procedures this program provides on this connection (see AdoProcedure).
    void registerProcedure(const QString& name, const AdoProcedure& procedure);
    const AdoProcedure* procedure(const QString& name) const;

    // Used by the record set: the field type and value as a record set shows
    // them for a column of the table (SQLite keeps dates as text).
    AdoField describeField(const QString& name, int metaTypeId, const QString& table) const;
    QVariant fieldValue(const AdoField& field, const QVariant& raw) const;

    // Used by our own record sets and commands: forget the errors, or record
    // one and throw it.
    void clearErrors();
    [[noreturn]] void fail(long number, const QString& description, const QString& sqlState = QString(),
                           long nativeError = 0) const;

    struct State;  // shared by the handles of one connection

private:
    void requireOpen() const;
    bool fileTrusted() const;
    void requireTrustedFile() const;
    void lookBeforeStatement() const;
    void sendPendingBegin();
    void applyTimeouts(bool atOpen = false);
    // A call on the server failed: records and throws its error, as a lost
    // connection when the session is lost.
    [[noreturn]] void failOnServer(const QSqlError& error) const;
    // The shared store's guard did not let the session use its file.
    [[noreturn]] void failOnFile(const SqliteFileWatch& watch) const;
    [[noreturn]] void failOnMissingFile() const;
    [[noreturn]] void failOnServer(QString description, QString sqlState) const;
    QList<ColumnInfo> readColumns(const QString& table) const;
    std::shared_ptr<State> state_;
};

}  // namespace platform
