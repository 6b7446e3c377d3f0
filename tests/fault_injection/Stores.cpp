/*
 * Gives the test run two interchangeable stores behind one interface: an SQLite file driven
 * through the sqlite3 command, and a throwaway PostgreSQL cluster driven through pg_ctl and psql.
 * In both, create() settles the path or port that the INI lines, the connections and the lock
 * holder then use, so it has to come first. A flag remembers whether an outage took the store
 * down, and endOutage() clears it only once the store is back. The destructors build on that state
 * to put the folder back, or to stop the server and delete its files.
 */
#include "Stores.h"

#include <FreePort.h>

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace fault_injection {
namespace {

class SQLiteStore : public Store {
public:
    explicit SQLiteStore(const QString& schemaFile) : schemaFile_(schemaFile) {}
    // Renames the folder back if a run ends in the middle of an outage; without one, endOutage()
    // does nothing.
    ~SQLiteStore() override { endOutage(); }

    QString engineName() const override { return QStringLiteral("SQLite"); }

    bool create(const QString& installFolder, QString& error) override
    {
        // The file gets a folder of its own because an outage and moveTo() rename the folder,
        // which takes along the log and the backup beside the file.
        share_ = QDir(installFolder).filePath(QStringLiteral("share"));
        file_ = QDir(share_).filePath(QStringLiteral("STORE.db"));
        QDir().mkpath(share_);
        // In one transaction: one sync of the disk, not one a table, which a
        // disk kept busy by other work makes last minutes.
        CommandResult made = runCommand(QStringLiteral("sqlite3"), {file_, QStringLiteral("BEGIN;"),
                                                                    QStringLiteral(".read ") + schemaFile_,
                                                                    QStringLiteral("COMMIT;")});
        error = made.output;
        return made.ok;
    }

    QString iniLines() const override { return QStringLiteral("DataSource=") + file_ + QStringLiteral("\r\n"); }

    bool beginOutage(int) override
    {
        // Each outage number gives the same fault here. The flag is set only when the rename
        // worked, so endOutage() never tries to bring back a folder that did not go away.
        away_ = QDir().rename(share_, share_ + QStringLiteral(".away"));
        return away_;
    }

    bool endOutage() override
    {
        // Nothing is away, so there is nothing to undo; this lets both a caller and the destructor
        // end the same outage.
        if (!away_)
            return true;
        // If renaming back fails, away_ stays true and a later call tries again.
        away_ = !QDir().rename(share_ + QStringLiteral(".away"), share_);
        return !away_;
    }

    QString outageName(int) const override { return QStringLiteral("store folder renamed away"); }
    bool outageStopsStore(int) const override { return true; }

    std::unique_ptr<LockHolder> holdLock() override
    {
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, waiting up
        // to 5 s for another writer. The word lock-taken is joined by SQL, so it stands whole only
        // in the result and not in the script's text. The closing script rolls back, so the holder
        // leaves no change, and no_ckpt_on_close keeps its exit from copying the log into the
        // file.
        return std::make_unique<LockHolder>(QStringLiteral("sqlite3"), QStringList{file_},
                                            ".dbconfig no_ckpt_on_close on\n.timeout 5000\nBEGIN IMMEDIATE;\nSELECT 'lock-' || 'taken';\n",
                                            "ROLLBACK;\n.quit\n");
    }

    QSqlDatabase open(QString& error, const QString& connectionName, bool readOnly) override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file_);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            error = db.lastError().text();
        // A station outside the system leaves the log's checkpoints to the
        // programs, also the one SQLite makes when the last session closes:
        // they take only theirs for changes of the file.
        else if (!readOnly) {
            // This needs an open connection, since the setting belongs to the session and not to
            // the file.
            QSqlQuery(QStringLiteral("PRAGMA wal_autocheckpoint = 0"), db);
            const QVariant handle = db.driver()->handle();
            // The driver hands its handle over in a QVariant, and the type name is compared before
            // the cast. The variant stores the pointer itself, so constData() points to a pointer
            // and is dereferenced once to get the sqlite3 handle.
            if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
                sqlite3_db_config(*static_cast<sqlite3* const*>(handle.constData()), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1,
                                  nullptr);
        }
        return db;
    }

    bool makeBackup(QString& error) override
    {
        // An earlier backup goes first, so that after a failed command no old copy can pass for
        // the new one. That there may be none to remove does not matter.
        QFile::remove(backupFile());
        const CommandResult made =
            runCommand(QStringLiteral("sqlite3"), {file_, QStringLiteral(".backup '%1'").arg(backupFile())});
        error = made.output;
        return made.ok;
    }

    // By another process: the run's own descriptor on the file, once
    // closed, would drop the programs' locks on it.
    bool copyBackupOver(QString& error) override
    {
        // cp writes into the existing file rather than replacing it, so programs that have it open
        // see the new content under the descriptors they hold.
        const CommandResult copied = runCommand(QStringLiteral("cp"), {backupFile(), file_});
        error = copied.output;
        return copied.ok;
    }

    bool moveTo(const QString& folder, QString& error) override
    {
        // A rename works only within one file system. When it fails, the paths below stay as they
        // were and still name the store.
        if (!QDir().rename(share_, folder)) {
            error = QStringLiteral("%1 could not be renamed to %2").arg(share_, folder);
            return false;
        }
        share_ = folder;
        // backupFile() is built from file_, so it follows the move too. INI lines written earlier
        // keep the old path; iniLines() gives the new one from here on.
        file_ = QDir(share_).filePath(QStringLiteral("STORE.db"));
        return true;
    }

    QString file() const override { return file_; }
    QString backupFile() const override { return file_ + QStringLiteral(".backup"); }

private:
    QString schemaFile_, share_, file_;
    bool away_ = false;
};

// Finds the program folder of the newest installed server, or an empty string when there is none.
// A version folder without pg_ctl is passed over, and the next older one is tried.
QString serverBin()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, because as text "9" would sort after "16". A name that is no whole
    // number, such as "9.6", counts as 0 and comes before the others.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return {};
}

// Goes unquoted into CREATE DATABASE and as a text value into the pg_stat_activity query.
// PostgreSQL folds unquoted names to lower case, so a name with capitals would no longer match
// there.
const QString kDatabase = QStringLiteral("zanfault");

class PostgreSQLStore : public Store {
public:
    PostgreSQLStore(const QString& schemaFile, const QString& serverTimeZone)
        : schemaFile_(schemaFile), bin_(serverBin()), serverTimeZone_(serverTimeZone)
    {
    }

    ~PostgreSQLStore() override
    {
        // No folder means create() never got as far as making one, so there is no server to stop.
        if (folder_.isEmpty())
            return;
        // The immediate mode skips the orderly shutdown, as the data is deleted next anyway.
        // Waiting with -w keeps the server from still writing while its folder is removed.
        if (QFile::exists(folder_ + QStringLiteral("/data/postmaster.pid")))
            asServerUser(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                                    QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
        QDir(folder_).removeRecursively();
    }

    QString engineName() const override { return QStringLiteral("PostgreSQL"); }

    bool create(const QString&, QString& error) override
    {
        QByteArray pattern = "/tmp/zan-fault-pg.XXXXXX";
        // mkdtemp() writes the name it chose over the X's in pattern. The server check stands
        // first, so no folder is left behind when PostgreSQL is missing.
        if (bin_.isEmpty() || !::mkdtemp(pattern.data())) {
            error = QStringLiteral("no PostgreSQL server installed, or no temporary folder");
            return false;
        }
        folder_ = QString::fromLocal8Bit(pattern);
        // mkdtemp() leaves the folder open to its owner alone; other users may now enter and read
        // it.
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
        // PostgreSQL refuses to run as root, so a root run gives the folder to the postgres user,
        // under whom asServerUser() then starts the tools.
        if (::geteuid() == 0)
            runCommand(QStringLiteral("chown"), {QStringLiteral("postgres:"), folder_});
        port_ = testsupport::freeLocalPort();
        // Each step runs only if the one before succeeded, so error ends up with the output of the
        // step that failed. The fixed encoding and locale keep the cluster independent of the
        // machine's settings.
        CommandResult step = asServerUser(
            QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                                       QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                       QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
            60000);
        if (step.ok)
            step = startServer();
        // Connects to the postgres database that initdb made, as the run's own does not exist yet.
        if (step.ok)
            step = psql(QStringLiteral("postgres"), {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE ") + kDatabase});
        // Without ON_ERROR_STOP psql would carry on after a failed statement and still report
        // success, leaving a store with tables missing.
        if (step.ok)
            step = psql(kDatabase, {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), schemaFile_});
        error = step.output;
        return step.ok;
    }

    QString iniLines() const override
    {
        return QStringLiteral("DataSource=127.0.0.1:%1\r\nCatalog=%2\r\nUserID=postgres\r\nPassword=\r\n")
            .arg(port_)
            .arg(kDatabase);
    }

    // Outage 0 restarts the server; outage 1 terminates the service's backend.
    bool beginOutage(int n) override
    {
        // Odd numbers end the sessions and even ones stop the server, so 0, 1, 2, 3 alternate
        // between the two. The query spares only its own session: connections the run itself holds
        // to this database are cut as well.
        if (n % 2 == 1) {
            CommandResult ended = psql(kDatabase, {QStringLiteral("-c"),
                                                   QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM "
                                                                  "pg_stat_activity WHERE datname = '%1' AND pid <> "
                                                                  "pg_backend_pid()")
                                                       .arg(kDatabase)});
            // psql prints the bare number, so "2" means injected, while "0" means that nobody was
            // connected and nothing happened.
            return ended.ok && ended.output.trimmed().toInt() > 0;
        }
        stopped_ = asServerUser(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                                           QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                                                           QStringLiteral("20"), QStringLiteral("stop")})
                       .ok;
        return stopped_;
    }

    bool endOutage() override
    {
        // After an odd outage the server is still running, so there is nothing to start.
        if (!stopped_)
            return true;
        CommandResult started = startServer();
        stopped_ = !started.ok;
        if (stopped_)
            std::fprintf(stderr, "PostgreSQL did not start again: %s\n", qPrintable(started.output));
        return !stopped_;
    }

    QString outageName(int n) const override
    {
        return n % 2 == 1 ? QStringLiteral("service backend terminated") : QStringLiteral("server restarted");
    }

    bool outageStopsStore(int n) const override { return n % 2 == 0; }

    std::unique_ptr<LockHolder> holdLock() override
    {
        // ACCESS EXCLUSIVE conflicts with every other table lock, so even plain reads of orderh
        // wait. The lock lasts as long as its transaction, which the closing script rolls back.
        return std::make_unique<LockHolder>(
            QStringLiteral("psql"), psqlArguments(kDatabase),
            "BEGIN;\nLOCK TABLE orderh IN ACCESS EXCLUSIVE MODE;\nSELECT 'lock-' || 'taken';\n", "ROLLBACK;\n\\q\n");
    }

    int serverPort() const override { return port_; }

    // Differs from iniLines() in the port alone. The run's own connections and psql calls still go
    // straight to port_, past the relay.
    QString iniLinesThrough(int relayPort) const override
    {
        return QStringLiteral("DataSource=127.0.0.1:%1\r\nCatalog=%2\r\nUserID=postgres\r\nPassword=\r\n")
            .arg(relayPort)
            .arg(kDatabase);
    }

    // The read-only flag is not used for this engine; either kind of caller gets the same
    // connection.
    QSqlDatabase open(QString& error, const QString& connectionName, bool) override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(kDatabase);
        if (!db.open())
            error = db.lastError().text();
        return db;
    }

private:
    QString data() const { return folder_ + QStringLiteral("/data"); }

    CommandResult asServerUser(const QString& tool, const QStringList& arguments, int timeoutMs = 30000)
    {
        QString program = bin_ + u'/' + tool;
        if (::geteuid() != 0)
            return runCommand(program, arguments, timeoutMs);
        // The "--" ends runuser's own options, so that those after it, such as -D, reach the tool.
        return runCommand(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                              arguments,
                          timeoutMs);
    }

    CommandResult startServer()
    {
        // The port is the same at each start, so INI lines already written stay valid after an
        // outage. The socket goes into the run's own folder instead of the system's. Turning off
        // the syncs gives up surviving a machine crash for speed; a server stopped by pg_ctl loses
        // nothing by it.
        QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off "
                                         "-c full_page_writes=off")
                              .arg(port_)
                              .arg(folder_);
        if (!serverTimeZone_.isEmpty())
            options += QStringLiteral(" -c timezone=") + serverTimeZone_;
        CommandResult started = asServerUser(
            QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-l"), folder_ + QStringLiteral("/server.log"),
                                       QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-o"),
                                       options, QStringLiteral("start")});
        // pg_ctl sends the server's messages to the log file, so the reason for a failed start is
        // added from there.
        if (!started.ok) {
            QFile log(folder_ + QStringLiteral("/server.log"));
            if (log.open(QIODevice::ReadOnly))
                started.output += QString::fromLocal8Bit(log.readAll());
        }
        return started;
    }

    QStringList psqlArguments(const QString& database) const
    {
        // -X skips a personal psqlrc, and -q, -A and -t strip notices, padding and headings, which
        // lets beginOutage() read the output as a number.
        return {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_),
                QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
                QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t")};
    }

    CommandResult psql(const QString& database, const QStringList& arguments)
    {
        return runCommand(QStringLiteral("psql"), psqlArguments(database) + arguments);
    }

    // folder_ stays empty until create() has made the folder, which is how the destructor knows
    // whether there is anything to clear away.
    QString schemaFile_, bin_, serverTimeZone_, folder_;
    int port_ = 0;
    bool stopped_ = false;
};

}  // namespace

std::unique_ptr<Store> makeSQLiteStore(const QString& schemaFile)
{
    return std::make_unique<SQLiteStore>(schemaFile);
}

std::unique_ptr<Store> makePostgreSQLStore(const QString& schemaFile, const QString& serverTimeZone)
{
    return std::make_unique<PostgreSQLStore>(schemaFile, serverTimeZone);
}

bool postgreSQLInstalled()
{
    return !serverBin().isEmpty();
}

}  // namespace fault_injection
