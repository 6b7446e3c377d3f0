// The import service installed for a measure: a temporary program folder
// with ZAN.INI, four POS folders and the beverage list, on the embedded
// SQLite store or on a fresh PostgreSQL database; and the print files that
// the bench drops into it.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QTemporaryDir>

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
    bool postgres_;
    PgServer server_;
    QString database_;
};

// Drops print file number into the folder as a POS terminal does; returns its name.
QString drop(const QString& folder, int number);

}  // namespace bench
