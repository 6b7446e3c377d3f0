// backup-store.sh, the README's backup of the embedded store: one consistent
// copy while a program holds the store with orders in its log, put under the
// backup's name once whole; and what is no store (gone, empty, not an SQLite
// file, another program's database) refused with the programs' words and
// exit status 1, with no store made and the last backup under that name
// left as it was. (A store whose disk is away is refused as well: the
// kitchen's test of a store on a disk of its own runs that.)
#include <Commands.h>
#include <TestSupport.h>

#include <AdoConnection.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

class BackupStoreTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(store(), {}, {}, {}), session, 10));
        addOrders(12);
    }

    QString store() const { return path(QStringLiteral("STORE.db")); }
    QString backup() const { return path(QStringLiteral("nightly.db")); }

    void addOrders(int count)
    {
        for (int n = 0; n < count; ++n)
            session.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES (?)"), {QStringLiteral("P%1").arg(n)});
    }
    CommandResult backUp(const QString& storeFile, const QString& script = QStringLiteral(BACKUP_STORE_SCRIPT)) const
    {
        return runCommand(script, {storeFile, backup()}, 60000);
    }
    QString ordersIn(const QString& file) const
    {
        return runCommand(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT COUNT(*) FROM ORDERH")}).output.trimmed();
    }
    // The copies the backup makes beside the backup file before it names one.
    QStringList copiesLeft() const
    {
        return QDir(folder.path()).entryList({QStringLiteral(".backup-store.*")}, QDir::AllEntries | QDir::Hidden);
    }

    platform::AdoConnection session;  // a program running on the store
};

TEST_F(BackupStoreTest, ACopyWhileTheStoreIsInUseHoldsEveryCommittedOrder)
{
    CommandResult result = backUp(store());
    ASSERT_TRUE(result.ok) << result.output.toStdString();
    EXPECT_EQ(result.output, QString()) << "a backup says nothing";
    EXPECT_EQ(ordersIn(backup()), QStringLiteral("12"));

    // The next night's, over the same name, while the program goes on.
    addOrders(3);
    result = backUp(store());
    ASSERT_TRUE(result.ok) << result.output.toStdString();
    EXPECT_EQ(ordersIn(backup()), QStringLiteral("15"));
    EXPECT_EQ(session.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")).value(0).toString(), QStringLiteral("15"));
    EXPECT_EQ(copiesLeft(), QStringList());
}

TEST_F(BackupStoreTest, WhatIsNoStoreIsRefusedAndTheLastBackupStays)
{
    ASSERT_TRUE(backUp(store()).ok);
    QFile last(backup());
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    const QByteArray lastGood = last.readAll();
    writeBytes(QStringLiteral("empty.db"), {});
    writeBytes(QStringLiteral("notes.db"), "not a store\n");
    ASSERT_TRUE(
        runCommand(QStringLiteral("sqlite3"), {path(QStringLiteral("other.db")), QStringLiteral("CREATE TABLE foo (a);")}).ok);

    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"gone.db", "找不到資料庫檔案:"},
        {"empty.db", "資料庫檔案是空的或不是資料庫:"},
        {"notes.db", "資料庫檔案是空的或不是資料庫:"},
        {"other.db", "is no store of this system"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.file);
        const QString file = path(QString::fromLatin1(refused.file));
        const qint64 size = QFileInfo(file).exists() ? QFileInfo(file).size() : -1;
        const CommandResult result = backUp(file);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("backup-store.sh: "))) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(QString::fromUtf8(refused.said))) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(QStringLiteral("nothing was written"))) << result.output.toStdString();
        EXPECT_EQ(readBytes(QStringLiteral("nightly.db")), lastGood) << "the last backup was overwritten";
        EXPECT_EQ(QFileInfo(file).exists() ? QFileInfo(file).size() : -1, size) << "the store's path was written";
        EXPECT_EQ(copiesLeft(), QStringList());
    }
}

// The script copied alone, without the program that tells whether the
// store's disk is there: it backs nothing up rather than back up what may
// be an older copy under a mount.
TEST_F(BackupStoreTest, AScriptWithoutItsDiskCheckBacksNothingUp)
{
    ASSERT_TRUE(backUp(store()).ok);
    const QByteArray lastGood = readBytes(QStringLiteral("nightly.db"));
    addOrders(3);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("alone")));
    const QString alone = path(QStringLiteral("alone/backup-store.sh"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BACKUP_STORE_SCRIPT), alone));

    const CommandResult result = backUp(store(), alone);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("backup-store.sh: the program store-disk is not beside the script")))
        << result.output.toStdString();
    EXPECT_EQ(readBytes(QStringLiteral("nightly.db")), lastGood);
}

}  // namespace
}  // namespace testsupport
