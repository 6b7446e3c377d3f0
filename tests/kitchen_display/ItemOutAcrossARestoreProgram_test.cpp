// The real dish-out screen, left untouched while its store file is deleted
// by mistake and put back with restore-store.sh as the README says: while
// the store is away the screen says so as the other screens do, and the
// first touch on 出菜 after the restore is a touch like any other (the
// screen opened the store again by itself, or the touch does): it serves
// the chosen table, prints its ticket on LPT1 and ends the screen.
#include "ImportingStore.h"

#include <Commands.h>
#include <Cp950.h>
#include <IniFile.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QFile>

namespace testsupport {
namespace {

const QString kStation = QStringLiteral("ITEMOUT");

class ItemOutAcrossARestoreTest : public ImportingStoreTest {
protected:
    QString backup() const { return file(QStringLiteral("STORE-backup.db")); }
    QString stationShown() const { return readFile(stationFile(kStation, QStringLiteral("shown.txt")), false); }
    QString stationLog() const { return readFile(stationFile(kStation, QStringLiteral("ZAN.LOG")), true); }
    std::string seen() const { return (stationShown() + stationLog()).toStdString(); }
};

TEST_F(ItemOutAcrossARestoreTest, TheFirstTouchAfterTheRestoreServesTheChosenTableAndPrintsItsTicket)
{
    const QString tickets = passPrinterOnLpt1();
    startImporting();
    dropNext();  // 外帶1號-1: 雞腿飯 x2
    dropNext();  // 外帶1號-2
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    const CommandResult made =
        runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".backup '%1'").arg(backup())});
    ASSERT_TRUE(made.ok) << made.output.toStdString();

    ASSERT_TRUE(QDir(install.path()).mkpath(kStation));
    platform::IniFile::write(stationFile(kStation, QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"),
                             QStringLiteral("DataSource"), storeFile());
    QProcess& screen = startStation(kStation, {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")});
    ASSERT_TRUE(waitFor([&] { return stationShown().contains(QStringLiteral("elaTable\t外帶1號-1")); }, 30000))
        << seen();

    ASSERT_TRUE(QFile::remove(storeFile()));
    const QString away = QStringLiteral("elaStore\t資料庫連線中斷:找不到資料庫檔案:") +
                         platform::SqliteFileWatch::realPath(storeFile());
    EXPECT_TRUE(waitFor([&] { return stationShown().contains(away); }, 10000)) << seen();

    const CommandResult restored =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 120000);
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(putTouches(stationFile(kStation, QStringLiteral("touch.txt")), {QStringLiteral("cmdItemOut")}));
    ASSERT_TRUE(screen.waitForFinished(30000)) << "出菜 did not end the screen\n" << seen();
    EXPECT_EQ(screen.exitCode(), 0);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT OrderPID FROM ORDERI WHERE UpdDate IS NOT NULL;")),
              QStringLiteral("外帶1號-1"));
    QFile printed(tickets);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().contains(platform::Cp950::encode(QStringLiteral("雞腿飯 x2")))) << seen();
    EXPECT_EQ(stationLog().count(QStringLiteral("資料庫連線恢復")), 1) << seen();
}

}  // namespace
}  // namespace testsupport
