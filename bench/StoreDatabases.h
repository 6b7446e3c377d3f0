// The stores the benchmarks measure on: the PostgreSQL server the bench
// names (ZAN_BENCH_PG_* or the tests' ZAN_TEST_PG_*), databases of their
// own on it made with the store's tables, and SQLite store files made alike.
// Every store is opened as the programs open theirs (basADODB::ConnectADO).
#pragma once

#include <AdoConnection.h>

#include <QString>

#include <string>

namespace bench {

struct PgServer {
    QString host, port, user;
    bool named() const { return !host.isEmpty(); }
    // The connection text of one of its databases, as ZAN.INI's keys make it.
    QString connectionText(const QString& database) const;
    // The libpq connection text of one of its databases, or of it behind
    // another address ("host:port", a proxy in front of it).
    std::string connInfo(const QString& database, const QString& address = QString()) const;
};

// The server named by ZAN_BENCH_PG_* (or the tests' ZAN_TEST_PG_*).
PgServer pgServer();

// fsync, synchronous_commit and where the server keeps its data (with the
// file system's type when that folder is on this machine).
QString serverSettings(const PgServer& server);

// The store behind the connection text, opened as the programs open it, with
// the command time-out in seconds (0: none). Throws std::runtime_error when
// it does not open.
platform::AdoConnection openStore(const QString& connectionText, int commandSeconds = 0);

// A database of its own on the server, made with the store's tables and its
// numbering function, dropped at the end.
class PgDatabase {
public:
    PgDatabase(const PgServer& server, const QString& name);
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const QString& name() const { return name_; }
    QString connectionText() const { return server_.connectionText(name_); }
    std::string connInfo(const QString& address = QString()) const { return server_.connInfo(name_, address); }

private:
    PgServer server_;
    QString name_;
};

// The connection text of an SQLite store file.
QString sqliteConnectionText(const QString& path);
// An SQLite store file made with the store's tables.
void createSqliteStore(const QString& path);

}  // namespace bench
