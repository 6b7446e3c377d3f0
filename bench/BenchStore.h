// The import service installed for a measure: a temporary program folder
// with ZAN.INI, four POS folders and the beverage list, on the embedded
// SQLite store or on a fresh PostgreSQL database; and the print files that
// the bench drops into it.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace bench {

struct PgServer {
    QString host, port, user;
    bool named() const { return !host.isEmpty(); }
};

// The server named by ZAN_BENCH_PG_* (or the tests' ZAN_TEST_PG_*).
PgServer pgServer();

// fsync, synchronous_commit and where the server keeps its data (with the
// file system's type when that folder is on this machine).
QString serverSettings(const PgServer& server);

// A database of its own on the server, made with the store's tables and its
// numbering function, dropped at the end.
class PgDatabase {
public:
    PgDatabase(const PgServer& server, const QString& name);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const QString& name() const { return name_; }
    // The libpq connection text, to the server or to another address
    // ("host:port", a proxy in front of it).
    std::string connInfo(const QString& address = QString()) const;

private:
    PgServer server_;
    QString name_;
};

// An SQLite store file made with the store's tables.
void createSqliteStore(const QString& path);

class Installation {
public:
    // postgres: a new database on the server, which the service reaches at
    // serviceAddress ("host:port", a proxy in front of the server) when given.
    Installation(bool postgres, const PgServer& server, const QString& serviceAddress = QString());
    ~Installation();

    QString folder() const { return folder_.path(); }
    QString posFolder(int n) const;
    QString logFolder() const;
    int printFilesLeft() const;
    int filedCount() const;
    void setIni(const QString& key, const QString& value);

private:
    QTemporaryDir folder_;
    std::unique_ptr<PgDatabase> database_;  // PostgreSQL only
};

// Drops print file number into the folder as a POS terminal does; returns its name.
QString drop(const QString& folder, int number);

}  // namespace bench
