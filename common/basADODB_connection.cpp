// The store database connection and the dialect table: the "now" text, date
// literals and the new row's number by the kind of database behind the
// connection. The "now" text is kept for what reads the table; stamps bind
// the program's clock instead.
#include "basADODB.h"
#include "basADODB_detail.h"
#include "basBase.h"
#include "LastStore.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Clock.h>
#include <ConnectionText.h>
#include <Paths.h>
#include <Prompts.h>
#include <SqliteFileWatch.h>
#include <StoreSchema.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <array>

namespace basADODB {

// openInto recognises the store connection by the address of this object, so connecting into
// another variable is not treated as opening the store.
platform::AdoConnection gCnn;
QString gGCNT;
QString gDBType;
QString gNowSQL;
QString gNewRNoSQL;

namespace {

// One row per kind of database. SetDBType copies four of the texts into the globals together, so a
// row has to be complete in itself.
struct Dialect {
    // Compared exactly and with regard to case. SetDBType looks up the first seven characters of
    // the provider name in upper case, so a new key must have that form.
    const char* key;
    const char* dbType;
    const char* nowSQL;
    // Usually the character around a date literal, but for ORACLE the name of a function; code
    // that builds literals has to tell the two apart.
    const char* dateQuote;
    // Each query names its column NewRNo, so the reader need not know the engine.
    const char* newRNoSQL;
};

// The dialect table; a key not in it takes the last row.
constexpr std::array<Dialect, 7> kDialects{{
    {"SQLITE3", "SQLITE", "strftime('%Y-%m-%d %H:%M:%S' , 'now', 'localtime')", "'",
     " SELECT last_insert_rowid() AS NewRNo "},
    {"SQLOLED", "MS_SQL", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"MSDAORA", "ORACLE", "SYSDATE", "TO_DATE", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"MSDASQL", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
    {"MICROSO", "ACCESS", "now()", "#", " SELECT @@IDENTITY AS 'NewRNo' "},
    {"POSTGRE", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
    {"", "SQL_DB", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
}};

// The reference points into the constant table and stays valid for the whole run.
const Dialect& dialectOf(const QString& key)
{
    for (const Dialect& dialect : kDialects)
        if (key == QLatin1String(dialect.key))
            return dialect;
    return kDialects.back();
}

// Found at the second character or later, without regard to case.
bool occursAfterFirst(const QString& text, const QString& word)
{
    // indexOf gives -1 for no match and 0 for a match at the very start; both count as not found.
    return text.indexOf(word, 0, Qt::CaseInsensitive) > 0;
}

// Connection texts can carry a password, so the log entries below pass them through here first.
QString masked(const QString& text)
{
    return platform::ConnectionText::masked(text);
}

using platform::ConnectionText;

// Decides between SQLite and PostgreSQL: an empty text, one with a slash or backslash, or one
// ending in a listed suffix is a file. "shop.DB" and "data/shop" are files, "dbhost" is a server.
bool namesFile(const QString& dataSource)
{
    static const QRegularExpression fileSuffix(QStringLiteral(R"(\.(db|db3|sqlite|sqlite3)$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    return dataSource.isEmpty() || dataSource.contains(u'/') || dataSource.contains(u'\\') ||
           fileSuffix.match(dataSource).hasMatch();
}

}  // namespace

namespace detail {

// The common path of ConnectADO, ConnectADB and ConnectMDB: set up, open, remember the store, then
// prepare it. It reports failure by throwing; each of those callers turns that into false plus a
// log entry or a box.
void openInto(platform::AdoConnection& connection, const QString& text, int connectSeconds, int commandSeconds)
{
    // The former connection is given up before the new one is tried, so after a failed open the
    // variable holds the new, unopened object and not the old working one.
    connection = platform::AdoConnection::create();
    connection.setConnectionString(text);
    connection.setConnectionTimeout(connectSeconds);
    connection.setCommandTimeout(commandSeconds);
    connection.setSharedStore(true);
    // The program's one store connection (the menu database is opened on a
    // connection of its own): once the install has used a store, a file that
    // is not there is away, never the place for a new one.
    const bool theStore = &connection == &gCnn;
    const QString file = platform::ConnectionText(text).sqliteFile();
    // Set before open(), where it has to be in place. It applies only to the store connection, to
    // texts that name an SQLite file, and once a store has been used before.
    if (theStore && !file.isEmpty() && !LastStore::used().isEmpty())
        connection.setMissingFileText(LastStore::missingFileText(file));
    connection.open();
    // Reached only when open() did not throw, so a failed attempt does not replace the store
    // remembered so far.
    if (theStore)
        LastStore::remember(text);
    if (const auto watch = connection.fileWatch(); watch && watch->changedWhileStopped())
        basBase::WriteLog(watch->takeUpText());
    detail::prepareStoreConnection(connection);
}

// Runs on the opened connection as the last step of openInto. If it throws, the Connect function
// answers false although the connection itself was opened.
void prepareStoreConnection(platform::AdoConnection& connection)
{
    StoreSchema::prepare(connection);
    registerNumberingProcedure(connection);
}

// The driver name matters beyond ODBC: SetDBType finds "SQLite3" in this text. By its provider
// MSDASQL alone, the connection would get the PG_SQL row.
QString sqliteConnectionText(const QString& file)
{
    return ConnectionText::build({{QStringLiteral("Provider"), QStringLiteral("MSDASQL")},
                                  {QStringLiteral("Driver"), QStringLiteral("SQLite3 ODBC Driver")},
                                  {QStringLiteral("Database"), file}});
}

// Empty and Null both become "", since CStr writes them so.
QString literalText(const QVariant& value)
{
    return vb::Trim(vb::CStr(value));
}

QString programID()
{
    return platform::Paths::programName();
}

// A valid QVariant that holds null, which vb::IsNull recognises. A plain QVariant() would be Empty
// instead, and Empty reads as the number 0.
QVariant nullValue()
{
    return QVariant(QMetaType(QMetaType::Nullptr));
}

}  // namespace detail

// Failures go to the log without a box, so it suits repeated attempts such as those of
// ConnectADO3T; ConnectADB and ConnectMDB show an error instead.
bool ConnectADO(const QString& connectionText, platform::AdoConnection& connection, const QVariant& commandTimeout)
{
    try {
        // The time-out is converted before openInto is entered, so a value CLng rejects makes the
        // call fail while the connection passed in is still untouched.
        detail::openInto(connection, connectionText, 9, vb::IsEmpty(commandTimeout) ? 0 : vb::CLng(commandTimeout));
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("ConnectADO:") + masked(connectionText));
        return false;
    }
}

// ConnectADO catches its own errors, so each failed attempt leaves a log entry and the loop goes
// on. With 9 seconds per attempt, an unreachable server can hold the caller for about 27 seconds
// plus the waits.
bool ConnectADO3T(const QString& connectionText, platform::AdoConnection& connection)
{
    try {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (ConnectADO(connectionText, connection))
                return true;
            basBase::Wait(0.5f);
            // Lets the windows repaint between attempts. Pending events are handled here, so other
            // code of the program can run before this call returns.
            QCoreApplication::processEvents();
        }
        return false;
    } catch (...) {
        basBase::LogError(QStringLiteral("ConnectADO3T:") + masked(connectionText));
        return false;
    }
}

// Its target is always gCnn. The body sets neither gGCNT nor the dialect globals; SetDBType is a
// separate call.
bool ConnectADB(const QString& connectionText)
{
    try {
        detail::openInto(gCnn, connectionText, 7, 0);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ConnectADB"));
        return false;
    }
}

bool ConnectMDB(const QString& path, platform::AdoConnection& connection)
{
    try {
        // Goes through openInto like the store, so the opened file is prepared as well. The
        // provider's first seven letters, MICROSO, are the key of the ACCESS row.
        detail::openInto(connection,
                 ConnectionText::build({{QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
                                        {QStringLiteral("Data Source"), path},
                                        {QStringLiteral("Jet OLEDB:Database Password"), QString()}}),
                 3, 0);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ConnectMDB"));
        return false;
    }
}

// Sets the properties one by one and does not use openInto: the connection is neither prepared nor
// remembered as the last store, even when gCnn is passed.
bool ConnectSQL(const QString& server, const QString& catalog, const QString& userID, const QString& password,
                platform::AdoConnection& connection)
{
    try {
        connection = platform::AdoConnection::create();
        connection.setConnectionTimeout(7);
        connection.setCommandTimeout(0);
        connection.setProvider(QStringLiteral("SQLOLEDB"));
        connection.setProperty(QStringLiteral("Data Source"), server);
        connection.setProperty(QStringLiteral("Initial Catalog"), catalog);
        connection.setProperty(QStringLiteral("User ID"), userID);
        connection.setProperty(QStringLiteral("Password"), password);
        connection.open();
        return true;
    } catch (...) {
        // Qt keeps override cursors on a stack, so one restore could leave a busy cursor showing.
        // The loop removes those set by callers too.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // Only server and catalog are logged; user ID and password are left out.
        basBase::LogError(QStringLiteral("ConnectSQL") + server + u'-' + catalog);
        return false;
    }
}

platform::AdoConnection::Engine StoreEngine()
{
    return gCnn.engine();
}

// MSDASQL is the provider for both SQLite and PostgreSQL through ODBC, so the driver named in the
// text is looked at first and the provider decides only when neither word is found.
void SetDBType(const platform::AdoConnection& connection, const QString& connectionText)
{
    try {
        platform::AdoConnection source = connection.isNothing() ? gCnn : connection;
        // Caught below and shown as a box; the dialect globals then keep their former values.
        if (source.isNothing())
            throw platform::AppError(91, QStringLiteral("Object variable or With block variable not set"));
        QString text = connectionText.isEmpty() ? source.connectionString() : connectionText;
        QString key;
        if (occursAfterFirst(text, QStringLiteral("PostgreSQL")))
            key = QStringLiteral("POSTGRE");
        else if (occursAfterFirst(text, QStringLiteral("SQLite3")))
            key = QStringLiteral("SQLITE3");
        else
            key = source.provider().left(7).toUpper();
        const Dialect& dialect = dialectOf(key);
        // The globals change only after the lookup is done, so an error while reading the
        // connection cannot leave them half switched.
        gNowSQL = QString::fromLatin1(dialect.nowSQL);
        basBase::gDateQuote = QString::fromLatin1(dialect.dateQuote);
        gNewRNoSQL = QString::fromLatin1(dialect.newRNoSQL);
        gDBType = QString::fromLatin1(dialect.dbType);
    } catch (...) {
        basBase::ShowError(QStringLiteral("basADODB_SetDBType"));
    }
}

// Gives Null when there is no connection, the provider is not listed, the query fails or it
// returns no row; callers have to allow for that.
QVariant GetDBServerDate()
{
    QVariant result = detail::nullValue();
    try {
        QString key = gCnn.isNothing() ? QString() : gCnn.provider().left(7).toUpper();
        QString sql;
        if (key == QStringLiteral("SQLOLED"))
            sql = QStringLiteral("Select getdate() as SysDate");
        else if (key == QStringLiteral("MSDAORA"))
            sql = QStringLiteral("Select SysDate From Dual");
        else if (key == QStringLiteral("MICROSO"))
            sql = QStringLiteral("Select Now() as SysDate");
        else if (key == QStringLiteral("MSDASQL"))
            return platform::Clock::now();
        else
            return result;
        platform::AdoRecordset rows = gCnn.execute(sql);
        if (!rows.eof())
            result = rows.value(0);
    } catch (...) {
        basBase::ShowError(QStringLiteral("GetDBServerDate"));
    }
    return result;
}

// True means the store is below the limit; a size equal to it already answers false. So does a
// failed query, which means false alone does not prove that the store is too large.
bool CheckDBSizeMB(const QVariant& limitMB)
{
    try {
        double limit = vb::IsEmpty(limitMB) ? 1228 : limitMB.toDouble();
        // The size of the store in whole megabytes, in each engine's terms.
        QString sql;
        switch (StoreEngine()) {
        case platform::AdoConnection::Engine::SQLite:
            // Integer division drops the part of a megabyte: 384 pages of 4096 bytes are 1.5 MB
            // and count as 1.
            sql = QStringLiteral("SELECT (page_count * page_size) / 1048576 AS dbsize "
                                 "FROM pragma_page_count(), pragma_page_size()");
            break;
        case platform::AdoConnection::Engine::PostgreSQL:
            sql = QStringLiteral("SELECT pg_database_size(current_database()) / 1048576 AS dbsize");
            break;
        default:
            // sysfiles counts in pages of 8 KB, hence times 8 and divided by 1024: 192 pages give
            // 1. Group 1 is the primary file group, so the log file is not counted.
            sql = QStringLiteral(" select (size * 8 / 1024 ) as dbsize from sysfiles where groupid = 1");
        }
        platform::AdoRecordset rows = gCnn.execute(sql);
        double size = rows.eof() ? 0 : rows.value(QStringLiteral("dbsize")).toDouble();
        return size < limit;
    } catch (...) {
        basBase::LogError(QStringLiteral("CheckDBSizeMB"));
        return false;
    }
}

// An error while the report is built or shown is swallowed, so calling this from an error handler
// raises no second error.
void ShowADOErrors(const platform::AdoConnection& connection)
{
    try {
        QList<platform::AdoError> errors = connection.errors();
        if (errors.isEmpty())
            return;
        const QString crlf = QStringLiteral("\r\n");
        QString message;
        for (const platform::AdoError& error : errors) {
            message += QStringLiteral("錯誤代號: ") + QString::number(error.number) + crlf;
            message += QStringLiteral("   說明: ") + error.description + crlf;
            message += QStringLiteral("   來源: ") + error.source + crlf;
            message += QStringLiteral("   SQL State: ") + error.sqlState + crlf;
            message += QStringLiteral("   Native Error: ") + QString::number(error.nativeError) + crlf;
        }
        message += crlf + crlf + QStringLiteral("    ADO Error Count: ") + QString::number(errors.size());
        platform::MsgBox(message, platform::vbCritical);
    } catch (...) {
    }
}

void ShowDSNProps()
{
    // A diagnostic of the original's development: it opened a demonstration
    // data source and showed nothing. There is no such data source here.
    try {
        platform::AdoConnection demo = platform::AdoConnection::create();
        demo.setConnectionString(QStringLiteral("DSN=AdoDemo;UID=admin;PWD=;"));
        demo.open();
    } catch (...) {
    }
}

// Three outcomes: an empty source with catalog "Shop" is Shop.db in the program folder,
// "data/shop.db" is that file below the program folder, and "dbhost" is a PostgreSQL server.
QString StoreConnectionText(const QString& dataSource, const QString& catalog, const QString& userID,
                            const QString& password)
{
    QString source = dataSource.trimmed();
    if (namesFile(source)) {
        QString file = source;
        if (file.isEmpty())
            file = (catalog.trimmed().isEmpty() ? QStringLiteral("STORE") : catalog.trimmed()) + QStringLiteral(".db");
        file = platform::Paths::normalized(file);
        // Anchored to the program folder, so the same setting names the same file whatever the
        // current directory is.
        if (QDir::isRelativePath(file))
            file = platform::Paths::join(platform::Paths::programFolder(), file);
        return detail::sqliteConnectionText(file);
    }
    QString host = source, port = QStringLiteral("5432");
    static const QRegularExpression hostAndPort(QStringLiteral(R"(^(.*)[,:](\d+)$)"));
    // The first group is greedy, so the split is at the last colon or comma that has only digits
    // after it: "dbhost:5433" gives host "dbhost" and port "5433". Without such an ending, the
    // whole source is the host on port 5432.
    if (auto match = hostAndPort.match(source); match.hasMatch()) {
        host = match.captured(1);
        port = match.captured(2);
    }
    // "PostgreSQL" in the driver name is what SetDBType looks for. The catalog is trimmed, while
    // user ID and password are passed on exactly as given.
    return ConnectionText::build({{QStringLiteral("Provider"), QStringLiteral("MSDASQL")},
                                  {QStringLiteral("Driver"), QStringLiteral("PostgreSQL Unicode")},
                                  {QStringLiteral("Server"), host},
                                  {QStringLiteral("Port"), port},
                                  {QStringLiteral("Database"), catalog.trimmed()},
                                  {QStringLiteral("Uid"), userID},
                                  {QStringLiteral("Pwd"), password}});
}

// The values are passed on unchecked; an empty DataSource therefore leads to the SQLite branch,
// where user ID and password are not used.
QString StoreConnectionTextOfIni()
{
    const auto param = [](const char* key) {
        return basBase::ReadINI(basBase::gIniFile, QStringLiteral("PARAM"), QString::fromLatin1(key));
    };
    return StoreConnectionText(param("DataSource"), param("Catalog"), param("UserID"), param("Password"));
}

}  // namespace basADODB
