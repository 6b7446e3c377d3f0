// restore-store.sh, the way to put a backup into the embedded store while
// the programs run: the backup goes in through SQLite, so a running session
// reads it as any other program's change and a session that found its file
// replaced opens it again; the running numbers never go back; anything that
// is no backup of a store is refused and the store is left as it was.
#include <Commands.h>
#include <TestSupport.h>

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// A store in use: 28 orders in the backup, 3 more after it, in the log.
class RestoreStoreTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
        addOrders(28, QStringLiteral("backed up"));
        const CommandResult made =
            runCommand(QStringLiteral("sqlite3"), {store(), QStringLiteral(".backup '%1'").arg(backup())});
        ASSERT_TRUE(made.ok) << made.output.toStdString();
        addOrders(3, QStringLiteral("after the backup"));
    }

    QString store() const { return path(QStringLiteral("STORE.db")); }
    QString backup() const { return path(QStringLiteral("backup.db")); }
    QString storeText() const { return basADODB::StoreConnectionText(store(), {}, {}, {}); }

    void addOrders(int count, const QString& remark)
    {
        for (int n = 0; n < count; ++n)
            session.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES (?, ?)"),
                            {QStringLiteral("P%1").arg(n), remark});
    }
    CommandResult restore(const QString& backupFile) const
    {
        return runCommand(QStringLiteral(SCRIPTS_DIR "/restore-store.sh"), {store(), backupFile}, 60000);
    }
    static QString valueOf(platform::AdoConnection& connection, const QString& sql)
    {
        return connection.execute(sql).value(0).toString();
    }

    platform::AdoConnection session;  // a program running on the store
};

TEST_F(RestoreStoreTest, WhatIsNoBackupOfAStoreIsRefusedAndTheStoreStaysAsItWas)
{
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("notes.txt"), "not a store");
    ASSERT_TRUE(
        runCommand(QStringLiteral("sqlite3"), {path(QStringLiteral("other.db")), QStringLiteral("CREATE TABLE foo (a);")})
            .ok);
    QFile whole(backup());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    write(QStringLiteral("cut.db"), whole.read(3 * 4096));  // its header counts more pages than it has

    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"missing.db", "no backup file to read"},
        {"notes.txt", "not an SQLite file"},
        {"other.db", "not a store of this system"},
        {"cut.db", "the backup is damaged"},
        {"STORE.db", "the backup is the store itself"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.file);
        const CommandResult result = restore(path(QString::fromLatin1(refused.file)));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.output.contains(QString::fromLatin1(refused.said))) << result.output.toStdString();
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("31"));
    }
}

// The store in use, or a copy of the backup put over it while it was (in
// place, or renamed over it with the old log beside it) and found so by the
// running session.
TEST_F(RestoreStoreTest, TheBackupGoesInAsAnOrdinaryChangeAndTheNumbersGoOnRising)
{
    const struct {
        const char* what;
        QStringList putOver;  // the command that put a copy over the store
    } ways[] = {
        {"the store in use", {}},
        {"a copy put over it in place", {QStringLiteral("cp")}},
        {"a copy renamed over it", {QStringLiteral("mv")}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (!way.putOver.isEmpty()) {
            const QString copy = path(QStringLiteral("copy.db"));
            ASSERT_TRUE(QFile::copy(backup(), copy));
            const CommandResult put = runCommand(way.putOver.first(), {copy, store()});
            ASSERT_TRUE(put.ok) << put.output.toStdString();
            QFile::remove(copy);
            EXPECT_THROW(session.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), std::exception);
        }
        const CommandResult restored = restore(backup());
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
        if (!way.putOver.isEmpty()) {
            ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
        }
        EXPECT_EQ(session.fileWatch()->check(), platform::SqliteFileWatch::Change::None);
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark <> 'backed up'")),
                  QStringLiteral("0"));
        EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const long seen = valueOf(session, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ORDERH'")).toLong();
        EXPECT_GE(seen, 31);
        addOrders(1, QStringLiteral("after the restore"));
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong(), seen + 1);
        addOrders(3, QStringLiteral("after the backup"));  // more than the backup again, for the next way
    }
}

}  // namespace
}  // namespace testsupport
