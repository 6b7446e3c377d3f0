// The store database the service writes to, and the faults the run injects
// into it: the store going away (an SQLite file on a share that disappears,
// a PostgreSQL server that restarts, a backend that is terminated) and a
// write lock held by another client.
#pragma once

#include "Processes.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace fault_injection {

class Store {
public:
    virtual ~Store() = default;
    virtual QString engineName() const = 0;
    // Makes the store with its tables; false with the reason in error.
    virtual bool create(const QString& installFolder, QString& error) = 0;
    // The ZAN.INI lines that name the store.
    virtual QString iniLines() const = 0;

    // Outage number n (0, 1, ...) begins and ends; true when injected.
    virtual bool beginOutage(int n) = 0;
    virtual bool endOutage() = 0;
    virtual QString outageName(int n) const = 0;
    // Whether the store cannot be reached until endOutage (a start of the
    // service waits for it).
    virtual bool outageStopsStore(int n) const = 0;

    // A client holding a write lock on the store, until it is destroyed.
    virtual std::unique_ptr<LockHolder> holdLock() = 0;

    // A connection of the run's own for the final checks.
    QSqlDatabase open(QString& error) { return open(error, QStringLiteral("check"), true); }
    // A connection of the run's own under the given name; a writing one acts
    // as another station of the store would.
    virtual QSqlDatabase open(QString& error, const QString& connectionName, bool readOnly) = 0;

    // The port of the store's server on 127.0.0.1 (0 for a file store), and
    // the ZAN.INI lines that name the store through a relay on relayPort.
    virtual int serverPort() const { return 0; }
    virtual QString iniLinesThrough(int relayPort) const
    {
        Q_UNUSED(relayPort);
        return iniLines();
    }
    // A file store's backup, made as the README says (sqlite3's .backup
    // while the programs run) and kept at backupFile(); false (with the
    // reason) for a server store.
    virtual bool makeBackup(QString& error)
    {
        error = QStringLiteral("not a file store");
        return false;
    }
    // The backup copied over the store file in place (cp) while the
    // programs run, the old write-ahead log beside it, as a person might.
    virtual bool copyBackupOver(QString& error)
    {
        error = QStringLiteral("not a file store");
        return false;
    }
    // A file store's folder moved (renamed) to the folder given, its file
    // with the files beside it; false (with the reason) for a server store.
    virtual bool moveTo(const QString& folder, QString& error)
    {
        Q_UNUSED(folder);
        error = QStringLiteral("not a file store");
        return false;
    }
    // The store file and its backup (empty for a server).
    virtual QString file() const { return {}; }
    virtual QString backupFile() const { return {}; }
};

// ZAN.INI's DataSource names a file in a subfolder, and the subfolder is
// renamed away and back, as a share that disappears for a while.
std::unique_ptr<Store> makeSQLiteStore(const QString& schemaFile);
// The run's own throwaway PostgreSQL cluster on a free port: restarting the
// shared test cluster would break the tests that run beside this one.
// serverTimeZone, when given, is the server's own time zone setting.
std::unique_ptr<Store> makePostgreSQLStore(const QString& schemaFile, const QString& serverTimeZone = QString());

// Whether PostgreSQL's server programs are installed.
bool postgreSQLInstalled();

}  // namespace fault_injection
