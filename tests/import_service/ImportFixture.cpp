/*
 * Builds a working program folder for each test and gives the tests their ways in and out of it.
 * SetUp writes ZAN.INI and the POS folders before anything calls start(), so the service starts
 * with its settings in place. Tests then drop files, tick the service, and check the result
 * through database rows, folder entries and the collected grid rows.
 */
#include "ImportFixture.h"

#include <AdoRecordset.h>
#include <ConnectionText.h>
#include <Cp950.h>
#include <Paths.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>

#include <QDir>
#include <QFile>

namespace testsupport {

// The last line gets its CR LF too: {"P01", "x2"} gives 9 bytes, and an empty list gives none.
QByteArray printFileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

void ImportServiceTest::SetUp()
{
    StoreDatabaseTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked again here.
    if (IsSkipped() || HasFatalFailure())
        return;
    platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
    bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder.path());
    writeConnectionSettings();
    for (int n = 1; n <= 4; ++n) {
        QDir().mkpath(posFolder(n));
        setIni(QStringLiteral("KPFileDir") + QString::number(n), posFolder(n));
    }
    setIni(QStringLiteral("StoreNo"), QStringLiteral("S001"));
    service.log.toGrid = [this](const QString& type, const QString& text) { gridRows.append(type + u'|' + text); };
    service.scan.settleTime = std::chrono::milliseconds(0);
    service.scan.emptySettleTime = std::chrono::milliseconds(0);
    service.beverageListWait = [] {};
}

void ImportServiceTest::TearDown()
{
    // These globals outlive the fixture object; left set, they would carry this test's connection
    // and ini path into the next test.
    basADODB::gCnn = platform::AdoConnection();
    basBase::gIniFile.clear();
    StoreDatabaseTest::TearDown();
}

void ImportServiceTest::writeConnectionSettings()
{
    platform::ConnectionText text(database.connectionText);
    if (isPostgreSQL()) {
        // PostgreSQL takes host and port in one key, such as localhost:5432; for SQLite the
        // Database value alone goes there.
        setIni(QStringLiteral("DataSource"), text.value(QStringLiteral("Server")) + u':' + text.value(QStringLiteral("Port")));
        setIni(QStringLiteral("Catalog"), text.value(QStringLiteral("Database")));
        setIni(QStringLiteral("UserID"), text.value(QStringLiteral("Uid")));
    } else {
        setIni(QStringLiteral("DataSource"), text.value(QStringLiteral("Database")));
    }
}

void ImportServiceTest::setIni(const QString& key, const QString& value)
{
    basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
}

void ImportServiceTest::writeBeverageList()
{
    writeBytes(QStringLiteral("ItemB.txt"), platform::Cp950::encode(u"紅茶,20\r\n綠茶\r\n"));
}

void ImportServiceTest::start()
{
    ASSERT_EQ(service.StartService(), import_service::ImportService::StartOutcome::Running)
        << gridRows.join(u'\n').toStdString() << readText(QStringLiteral("ZAN_PF.ERR")).toStdString();
}

void RunningImportServiceTest::SetUp()
{
    ImportServiceTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    start();
}

QString ImportServiceTest::posFolder(int number) const
{
    return path(QStringLiteral("POS") + QString::number(number));
}

QString ImportServiceTest::drop(int number, const QString& name, const QStringList& lines)
{
    return dropBytes(number, name, printFileBytes(lines));
}

QString ImportServiceTest::dropBytes(int number, const QString& name, const QByteArray& bytes)
{
    QString file = QDir(posFolder(number)).filePath(name);
    QFile out(file);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    return file;
}

QStringList ImportServiceTest::entries(const QString& folderPath) const
{
    // Folders count as entries, but dot files such as LOG/.orders do not. A folder that does not
    // exist gives an empty list.
    QStringList names = QDir(folderPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.removeOne(QStringLiteral("ZAN_PF.STORE"));  // the service's mark of the store it serves
    return names;
}

QList<QVariantMap> ImportServiceTest::rows(const QString& sql) const
{
    QList<QVariantMap> result;
    // A separate connection sees only what the service has committed.
    platform::AdoConnection other = openAnother();
    platform::AdoRecordset set = other.execute(sql);
    for (; !set.eof(); set.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < set.fieldCount(); ++i)
            row.insert(set.field(i).name.toLower(), set.value(i));
        result.append(row);
    }
    return result;
}

long ImportServiceTest::count(const QString& sql) const
{
    // The query must return a row, and should select one column, since first() takes the lowest
    // column name.
    return long(rows(sql).value(0).first().toLongLong());
}

bool ImportServiceTest::scanTwice()
{
    // If the first tick returns false, the second does not run.
    return service.Tick() && service.Tick();
}

bool ImportServiceTest::gridHas(const QString& text) const
{
    for (const QString& row : gridRows)
        if (row.contains(text))
            return true;
    return false;
}

}  // namespace testsupport
