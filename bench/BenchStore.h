// The import service installed for a measure: a temporary program folder
// with ZAN.INI, four POS folders and the beverage list, on the embedded
// SQLite store or on a fresh PostgreSQL database; and the print files that
// the bench drops into it.
#pragma once

#include "StoreDatabases.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace bench {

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
