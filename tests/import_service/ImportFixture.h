// What the tests of the import service share: a program folder set up as an
// installed ZAN_PF (ZAN.INI naming the test's store database, four POS
// folders, LOG), the service with its log grid collected, and helpers that
// drop print files as a POS terminal does and read rows back.
#pragma once

#include <Databases.h>
#include <ImportService.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include <ostream>

namespace testsupport {

class ImportServiceTest : public StoreDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the ZAN.INI keys of the connection to the test's store.
    void writeConnectionSettings();
    void setIni(const QString& key, const QString& value);
    // ItemB.txt with 紅茶 (and its price) and 綠茶.
    void writeBeverageList();
    // Starts the service; expects it running.
    void start();

    QString posFolder(int number) const;
    // Drops a print file into POS folder n, lines CP950 with CR LF.
    QString drop(int number, const QString& name, const QStringList& lines);
    QString dropBytes(int number, const QString& name, const QByteArray& bytes);
    // Names of the entries of a folder (sorted), but the mark of the store a
    // POS folder serves.
    QStringList entries(const QString& folder) const;

    // Rows of a query on a second connection, each field by its lower-case name.
    QList<QVariantMap> rows(const QString& sql) const;
    long count(const QString& sql) const;

    // The log grid's rows as "type|text".
    QStringList gridRows;
    bool gridHas(const QString& text) const;
    // Two ticks: the first sees the files, the second takes those that
    // stayed the same (the fixture's settle time is nil).
    bool scanTwice();

    import_service::ImportService service;
};

// The same with the service started before each test.
class RunningImportServiceTest : public ImportServiceTest {
protected:
    void SetUp() override;
};

QByteArray printFileBytes(const QStringList& lines);

}  // namespace testsupport
