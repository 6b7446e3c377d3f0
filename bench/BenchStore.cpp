/*
 * Sets up a temporary program folder for the import service and makes the print files it is fed.
 * The constructor points the global paths at the folder, then writes the settings, the POS folders
 * and the beverage list. The bench calls drop to put files into a POS folder and follows progress
 * by counting the files left there and those in LOG. Paths and the database connection are global,
 * so one installation at a time can be in use.
 */
#include "BenchStore.h"

#include <Cp950.h>
#include <Paths.h>
#include <basADODB.h>
#include <basBase.h>
#include <bmMain.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace bench {

namespace {

// A print file as a POS terminal writes it: a head, three to five items with
// a set or a modifier now and then, some Chinese, a beverage.
QByteArray printFile(int number)
{
    static const QStringList dishes = {QStringLiteral("雞腿飯"), QStringLiteral("牛肉麵"), QStringLiteral("排骨便當"),
                                       QStringLiteral("Caesar Salad"), QStringLiteral("滷肉飯"), QStringLiteral("鍋貼 x10")};
    // All content follows from the number, so a number gives the same bytes on each run. Number 7
    // gives P04, 機:02, 12:07 and Op:000.
    QStringList lines = {QStringLiteral("P0%1").arg(number % 4 + 1), QStringLiteral("機:0%1").arg(number % 3 + 1),
                         QStringLiteral("2024/05/01 12:%1").arg(number % 60, 2, 10, QChar(u'0')),
                         QStringLiteral("Op:00%1").arg(number % 7)};
    if (number % 3 == 0) {
        lines << QStringLiteral("<B>桌號</B>") << QStringLiteral("   x%1").arg(number % 20 + 1);
    } else {
        lines << QStringLiteral("外帶");
    }
    // Number 7 gets 3 + 1 = 4 items, the first being dishes[7 % 6], the second dish.
    int items = 3 + number % 3;
    for (int i = 0; i < items; ++i) {
        lines << dishes[(number + i) % dishes.size()];
        if ((number + i) % 4 == 0)
            lines << QStringLiteral("   x2");
        if ((number + i) % 5 == 0)
            lines << QStringLiteral("  *不要辣");
    }
    lines << QStringLiteral("珍珠奶茶") << QStringLiteral("#####");
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += platform::Cp950::encode(line) + "\r\n";
    return bytes;
}

}  // namespace

Installation::Installation(bool postgres, const PgServer& server, const QString& serviceAddress)
{
    platform::Paths::setProgramFolder(folder_.path());
    platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
    bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder_.path());
    if (postgres) {
        // The process id in the name keeps benches running side by side on one server apart.
        database_ = std::make_unique<PgDatabase>(server, QStringLiteral("zan_bench_%1").arg(QCoreApplication::applicationPid()));
        // With a proxy address given, only the service goes through the proxy; the database itself
        // is made on the server directly.
        setIni(QStringLiteral("DataSource"), serviceAddress.isEmpty() ? server.host + u':' + server.port : serviceAddress);
        setIni(QStringLiteral("Catalog"), database_->name());
        setIni(QStringLiteral("UserID"), server.user);
    }
    for (int n = 1; n <= 4; ++n) {
        QDir(folder_.path()).mkpath(posFolder(n));
        setIni(QStringLiteral("KPFileDir") + QString::number(n), posFolder(n));
    }
    setIni(QStringLiteral("StoreNo"), QStringLiteral("S001"));
    QFile beverages(QDir(folder_.path()).filePath(QStringLiteral("ItemB.txt")));
    if (beverages.open(QIODevice::WriteOnly))
        beverages.write(platform::Cp950::encode(u"紅茶,25\r\n綠茶,25\r\n珍珠奶茶,50\r\n"));
}

Installation::~Installation()
{
    // A destructor's body runs before its members are destroyed, so the global connection is
    // replaced before the database and the folder go.
    basADODB::gCnn = platform::AdoConnection();
}

QString Installation::posFolder(int n) const
{
    return QDir(folder_.path()).filePath(QStringLiteral("POS%1").arg(n));
}

QString Installation::logFolder() const
{
    // Finds the folder in whatever letter case it was made; before it exists, the path with "LOG"
    // is returned.
    QString found = platform::Paths::findNoCase(folder_.path(), QStringLiteral("LOG"));
    return found.isEmpty() ? QDir(folder_.path()).filePath(QStringLiteral("LOG")) : found;
}

int Installation::printFilesLeft() const
{
    int left = 0;
    for (int n = 1; n <= 4; ++n)
        left += int(QDir(posFolder(n)).entryList(QDir::Files).size());
    return left;
}

int Installation::filedCount() const
{
    return int(QDir(logFolder()).entryList(QDir::Files).size());
}

void Installation::setIni(const QString& key, const QString& value)
{
    basBase::WriteINI(QDir(folder_.path()).filePath(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
}

QString drop(const QString& folder, int number)
{
    // Padded to six digits: number 12 gives POS20240501000012.PRT. The same number in the same
    // folder overwrites the earlier file.
    QString name = QStringLiteral("POS20240501%1.PRT").arg(number, 6, 10, QChar(u'0'));
    QFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(printFile(number));
    return name;
}

}  // namespace bench
