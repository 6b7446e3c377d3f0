// The POS folders as the running service finds them: a folder that is
// missing (an install folder moved while ZAN.INI keeps its old full paths) is
// said in ZAN_PF.LOG when first found missing and when it is back, never at
// every scan; a folder that another process holds (another install folder's
// ZAN_PF) is refused, said once, and taken over once that process ends, while
// the other folders import on; one folder under two spellings is one folder.
// A folder's mark of the store it serves is judged by the store's key, and a
// mark of an earlier version by the store's path.
#include "ImportFixture.h"

#include <Cp950.h>
#include <LastStore.h>
#include <MarkLines.h>
#include <StoreSchema.h>
#include <basADODB.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace testsupport {
namespace {

const QStringList kOrder = {QStringLiteral("外帶"), QStringLiteral("雞腿飯")};

class PosFolderTest : public ImportServiceTest {
protected:
    long orders() const { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")); }
    int logged(const QString& text) const { return int(readText(QStringLiteral("ZAN_PF.LOG")).count(text)); }
};

// The install folder was moved with its POS folders: ZAN.INI still names
// the old place.
TEST_P(PosFolderTest, AMovedInstallFolderSaysInTheLogWhichFoldersAreMissingAndWhenOneIsBack)
{
    const QString old = path(QStringLiteral("old-place"));
    for (int n = 1; n <= 4; ++n)
        setIni(QStringLiteral("KPFileDir%1").arg(n), old + QStringLiteral("/POS%1").arg(n));
    start();
    for (int tick = 0; tick < 6; ++tick)
        ASSERT_TRUE(service.Tick());
    for (int n = 1; n <= 4; ++n) {
        const QString line = QStringLiteral("POS%1出單檔資料夾不存在:%2/POS%1").arg(n).arg(old);
        EXPECT_EQ(logged(line), 1) << line.toStdString() << "\n" << readText(QStringLiteral("ZAN_PF.LOG")).toStdString();
        EXPECT_EQ(gridRows.count(QStringLiteral("參數設定|") + line), 1);
    }

    // The folder made again at its old place: said once, and its files import.
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("/POS2")));
    QFile file(old + QStringLiteral("/POS2/POS20240501A00001.PRT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(printFileBytes(kOrder));
    file.close();
    for (int tick = 0; tick < 4 && orders() == 0; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(logged(QStringLiteral("POS2出單檔資料夾已恢復: ") + old + QStringLiteral("/POS2")), 1);
    EXPECT_EQ(orders(), 1);

    // Gone again: said again.
    ASSERT_TRUE(QDir(old + QStringLiteral("/POS2")).removeRecursively());
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(logged(QStringLiteral("POS2出單檔資料夾不存在:") + old + QStringLiteral("/POS2")), 2);
    EXPECT_EQ(logged(QStringLiteral("POS1出單檔資料夾不存在:") + old + QStringLiteral("/POS1")), 1);
}

// Another process holds the kernel's lock on POS1 (sleep under flock(1)
// stands in for another install folder's ZAN_PF): POS1's file waits, POS2's
// imports; once the holder ends, POS1 is taken over and its file imported.
TEST_P(PosFolderTest, AFolderAnotherImportServiceHoldsIsRefusedUntilItEnds)
{
    QProcess holder;
    holder.start(QStringLiteral("flock"), {QStringLiteral("--nonblock"), QStringLiteral("--no-fork"), posFolder(1),
                                           QStringLiteral("sleep"), QStringLiteral("120")});
    ASSERT_TRUE(holder.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    const auto holds = [&] {
        QFile locks(QStringLiteral("/proc/locks"));
        return locks.open(QIODevice::ReadOnly) &&
               locks.readAll().contains(" " + QByteArray::number(holder.processId()) + " ");
    };
    while (!holds() && waited.elapsed() < 20000 && holder.state() == QProcess::Running)
        QThread::msleep(10);
    ASSERT_TRUE(holds()) << "flock never took the folder";

    start();
    drop(1, QStringLiteral("POS20240501A00001.PRT"), kOrder);
    drop(2, QStringLiteral("POS20240501B00002.PRT"), kOrder);
    for (int tick = 0; tick < 4; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1);
    EXPECT_EQ(entries(posFolder(1)), QStringList{QStringLiteral("POS20240501A00001.PRT")}) << "not even claimed";
    const QString refused = QStringLiteral("POS1出單檔資料夾已由另一個ZAN_PF轉入中 (程序 %1: /usr/bin/sleep), 本程式不轉入此資料夾: ")
                                .arg(holder.processId()) +
                            posFolder(1);
    EXPECT_EQ(logged(refused), 1) << readText(QStringLiteral("ZAN_PF.LOG")).toStdString();
    EXPECT_EQ(gridRows.count(QStringLiteral("DoTheJob|") + refused), 1);

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    for (int tick = 0; tick < 4 && orders() < 2; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 2);
    EXPECT_EQ(logged(QStringLiteral("POS1出單檔資料夾已無其他ZAN_PF轉入, 由本程式接手轉入: ") + posFolder(1)), 1);

    // Stopped, the service lets its folders go: another process may take them.
    service.StopService();
    EXPECT_TRUE(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), posFolder(1),
                                                            QStringLiteral("true")}) == 0);
}

// POS1 made again between two scans (moved aside, a new one made at its
// path): the scan locks the new one, so no other service takes it meanwhile.
TEST_P(PosFolderTest, AFolderMadeAgainBetweenTwoScansIsLockedAnew)
{
    start();
    ASSERT_TRUE(service.Tick());
    ASSERT_TRUE(QDir().rename(posFolder(1), path(QStringLiteral("POS1-old"))));
    ASSERT_TRUE(QDir().mkpath(posFolder(1)));
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), posFolder(1), QStringLiteral("true")}),
              1)
        << "another service could take the new POS1";
}

// Two settings that name one folder (one through a link) are one folder to
// the lock: the service does not refuse itself.
TEST_P(PosFolderTest, OneFolderUnderTwoNamesIsNotRefusedByItself)
{
    ASSERT_TRUE(QFile::link(posFolder(1), path(QStringLiteral("POS1-link"))));
    setIni(QStringLiteral("KPFileDir2"), path(QStringLiteral("POS1-link")));
    start();
    drop(1, QStringLiteral("POS20240501A00001.PRT"), kOrder);
    for (int tick = 0; tick < 4 && orders() == 0; ++tick)
        ASSERT_TRUE(service.Tick());
    EXPECT_EQ(orders(), 1);
    EXPECT_FALSE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("另一個ZAN_PF")));
}

// POS1's setting names POS2 through a link, found first: when the link goes,
// POS2 keeps the lock that served both names.
TEST_P(PosFolderTest, AFolderStillNamedByAnotherSettingKeepsItsLockWhenOneNameGoes)
{
    ASSERT_TRUE(QFile::link(posFolder(2), path(QStringLiteral("POS2-link"))));
    setIni(QStringLiteral("KPFileDir1"), path(QStringLiteral("POS2-link")));
    start();
    ASSERT_TRUE(service.Tick());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("POS2-link"))));
    ASSERT_TRUE(service.Tick());
    EXPECT_EQ(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("--nonblock"), posFolder(2), QStringLiteral("true")}),
              1)
        << "another service could take POS2";
}

// POS1 carries a mark another service left (the program folder it names is
// another install's). The store's key decides: the same key where the store
// it names is no longer there is this store moved (imported from, and the
// mark names its new place); the same key where that store is still there
// is this store's copy beside it, and another key another store (both
// refused). This store's file under any path is this store, whatever key
// the mark holds; a mark of an earlier version names the store by its path
// only, and the same holds. This install's own mark follows its settings
// whatever store it names.
TEST_P(PosFolderTest, AFoldersMarkNamesItsStoreByTheKeyThatMovesWithIt)
{
    start();
    const QString store = LastStore::nameOf(service.connectionText());
    const QString key = StoreSchema::storeKey(basADODB::gCnn);
    ASSERT_EQ(key.size(), 32);
    const QString otherFile = path(QStringLiteral("other/STORE.db"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("other"))));
    writeBytes(QStringLiteral("other/STORE.db"), "another file");
    const QString gone = path(QStringLiteral("gone/STORE.db"));
    const QString otherInstall = path(QStringLiteral("other-install"));
    const QString otherKey = QStringLiteral("0123456789abcdef0123456789abcdef");
    // This store's file under another path: its folder reached through a link.
    const QString storeFolder = QFileInfo(store).absolutePath();
    ASSERT_TRUE(QFile::link(storeFolder, path(QStringLiteral("store-link"))));
    const QString anotherPath = path(QStringLiteral("store-link/")) + QFileInfo(store).fileName();
    const auto today = [](const QString& markKey, const QString& markStore, const QString& program) {
        return MarkLines::write({{QStringLiteral("StoreKey"), markKey},
                                 {QStringLiteral("Store"), markStore},
                                 {QStringLiteral("Program"), program}},
                                QStringLiteral("note"));
    };
    const auto earlier = [](const QString& markStore, const QString& program) {
        return platform::Cp950::encode(markStore + u'\n' + program + QStringLiteral("\n此POS出單檔資料夾轉入的資料庫\n"));
    };
    struct Case {
        const char* name;
        QByteArray mark;
        QString refusal;  // empty: imported from
    };
    const Case cases[] = {
        {"this store moved", today(key, gone, otherInstall), {}},
        {"this store's copy beside it", today(key, otherFile, otherInstall), QStringLiteral("出單檔資料夾轉入的資料庫仍在原處:")},
        {"another store", today(otherKey, gone, otherInstall), QStringLiteral("出單檔資料夾轉入的是另一個資料庫:")},
        {"another store at this store's path", today(otherKey, store, otherInstall), {}},
        {"this store's file under another path", today(otherKey, anotherPath, otherInstall), {}},
        {"this install's own, set to another store", today(otherKey, otherFile, folder.path()), {}},
        {"an earlier version's of this store", earlier(store, otherInstall), {}},
        {"an earlier version's of another store", earlier(otherFile, otherInstall), QStringLiteral("出單檔資料夾轉入的是另一個資料庫:")},
    };
    const QString markFile = QDir(posFolder(1)).filePath(QStringLiteral("ZAN_PF.STORE"));
    int dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.StopService();
        QFile out(markFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.mark);
        out.close();
        start();
        gridRows.clear();
        const QString name = QStringLiteral("POS20240501A%1.PRT").arg(++dropped, 5, 10, QLatin1Char('0'));
        drop(1, name, kOrder);
        const long before = orders();
        for (int tick = 0; tick < 4 && orders() == before; ++tick)
            ASSERT_TRUE(service.Tick());
        QFile in(markFile);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QHash<QString, QString> now = MarkLines::read(in.readAll(), {});
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(orders(), before + 1) << gridRows.join(u'\n').toStdString();
            // The mark names this store now, by its key and its place.
            EXPECT_EQ(now.value(QStringLiteral("StoreKey")), key);
            EXPECT_EQ(now.value(QStringLiteral("Store")), store);
            EXPECT_EQ(now.value(QStringLiteral("Program")), folder.path());
        } else {
            EXPECT_EQ(orders(), before);
            EXPECT_EQ(gridRows.filter(QStringLiteral("POS1") + c.refusal).size(), 1) << gridRows.join(u'\n').toStdString();
            EXPECT_TRUE(gridRows.filter(QStringLiteral("POS1") + c.refusal).value(0).contains(QStringLiteral("請刪除 ") + markFile));
            // Handed over by removing the mark, as the refusal says.
            ASSERT_TRUE(QFile::remove(markFile));
            for (int tick = 0; tick < 4 && orders() == before; ++tick)
                ASSERT_TRUE(service.Tick());
            EXPECT_EQ(orders(), before + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, PosFolderTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
