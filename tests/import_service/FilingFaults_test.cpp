// LOG or ERROR on a small disk of its own (a tmpfs mounted over it) that is
// full or read-only when a print file is to end there. A file whose order
// went in waits in its POS folder, marked with its order's number, where the
// log says it is, and a later scan files it into LOG with its line in
// LOG/.orders once LOG can take it, without a second order; a restore names
// it once, and one dropped again keeps the line of its print file. A file
// for ERROR waits whole in its POS folder until ERROR can take it.
#include "ImportFixture.h"

#include <AdoRecordset.h>
#include <Commands.h>
#include <PosLinkStatus.h>
#include <PrintFileOrders.h>
#include <SmallDisk.h>

#include <Clock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace testsupport {
namespace {

const QStringList kOrder = {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                            QStringLiteral("  *加辣")};
const QString kWaitsText = QStringLiteral("出單檔無法存入LOG資料夾(");
const QString kFullText = QStringLiteral("LOG資料夾磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:");
const QString kRoomText = QStringLiteral("磁碟已有空間, 繼續轉檔");

class FilingFaultTest : public RunningImportServiceTest {
protected:
    void TearDown() override
    {
        disk.reset();
        RunningImportServiceTest::TearDown();
    }

    // A small disk of its own over the program folder's folder of the name.
    bool mountDiskAt(const QString& name)
    {
        QDir().mkpath(path(name));
        disk = std::make_unique<SmallDisk>(1024 * 1024, path(name));
        return disk->isMounted();
    }

    long orders() const { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")); }
    long ordersOf(const QString& name) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1'").arg(name));
    }
    qint64 orderOf(const QString& name) const
    {
        return rows(QStringLiteral("SELECT RNo FROM ORDERH WHERE Remark = '%1'").arg(name)).value(0).first().toLongLong();
    }
    QStringList logFolder() const { return entries(path(QStringLiteral("LOG"))); }
    // Scans, each after any pause the service keeps, until the condition
    // holds (at most a few scans).
    bool scanUntil(const std::function<bool()>& done)
    {
        for (int scan = 0; scan < 6 && !done(); ++scan) {
            platform::Clock::advance(31000);
            if (!service.Tick())
                return false;
        }
        return done();
    }
    int timesInTheActivityLog(const QString& text) const
    {
        return int(readText(QStringLiteral("ZAN_PF.LOG")).count(text));
    }

    // What restore-store.sh names to put into a POS folder again.
    QStringList restoreNaming(const QString& backup)
    {
        const CommandResult restored =
            runCommand(QStringLiteral(RESTORE_STORE_SCRIPT), {database.name, backup}, 60000);
        EXPECT_TRUE(restored.ok) << restored.output.toStdString();
        EXPECT_FALSE(restored.output.contains(QStringLiteral("not judged"))) << restored.output.toStdString();
        QStringList named;
        for (const QString& line : restored.output.split(u'\n'))
            if (line.endsWith(QStringLiteral(".PRT")) && !line.startsWith(QStringLiteral("restore-store.sh:")))
                named << line;
        return named;
    }
    bool posFolderEmpty() const { return entries(posFolder(1)).isEmpty(); }

    std::unique_ptr<SmallDisk> disk;
};

// LOG full, and LOG read-only: each print file whose order went in waits
// in its POS folder as its claim marked with the order's number, said once
// with its place however many scans meet it, never set aside (it would be
// an order again when put back); the next file is imported all the same.
// Once LOG takes files again each is filed once, with the line that says
// which order it became, and there is still one order of each.
TEST_P(FilingFaultTest, AFileWhoseOrderWentInWaitsInItsPosFolderUntilLogTakesIt)
{
    struct Case {
        const char* name;
        bool full;  // else read-only
    };
    if (!mountDiskAt(QStringLiteral("LOG")))
        GTEST_SKIP() << disk->skipReason().toStdString();
    int dropped = 0;
    for (const Case c : {Case{"LOG's disk full", true}, Case{"LOG read-only", false}}) {
        SCOPED_TRACE(c.name);
        gridRows.clear();
        const QString before = QStringLiteral("POS20240501A%1.PRT").arg(++dropped, 5, 10, QChar(u'0'));
        drop(1, before, kOrder);
        ASSERT_TRUE(scanUntil([&] { return logFolder().contains(before); }));

        ASSERT_TRUE(c.full ? disk->fill() : disk->setReadOnly(true));
        const QStringList waiting = {QStringLiteral("POS20240501B%1.PRT").arg(++dropped, 5, 10, QChar(u'0')),
                                     QStringLiteral("POS20240501C%1.PRT").arg(++dropped, 5, 10, QChar(u'0'))};
        // The second is dropped while the first waits already.
        for (const QString& name : waiting) {
            drop(1, name, kOrder);
            for (int scan = 0; scan < 4; ++scan) {
                platform::Clock::advance(31000);
                ASSERT_TRUE(service.Tick());
            }
        }
        QStringList marked;
        for (const QString& name : waiting) {
            EXPECT_EQ(ordersOf(name), 1) << qPrintable(name);
            const QString claim = QStringLiteral("%1.tmp.%2").arg(name.chopped(4)).arg(orderOf(name));
            marked << claim;
            EXPECT_FALSE(QFile::exists(path(name))) << "a work copy left where nothing files it: " << qPrintable(name);
            EXPECT_EQ(gridRows.filter(kWaitsText).filter(QDir(posFolder(1)).filePath(claim)).size(), 1)
                << "where it waits, said once: " << qPrintable(gridRows.join(u'\n'));
        }
        EXPECT_EQ(entries(posFolder(1)), marked);
        EXPECT_TRUE(entries(path(QStringLiteral("ERROR"))).isEmpty());
        EXPECT_FALSE(gridHas(QStringLiteral("轉檔失敗(第")));
        if (c.full) {
            EXPECT_EQ(timesInTheActivityLog(kFullText), 1);
            EXPECT_TRUE(PosLinkStatus::readFullDisk().startsWith(kFullText)) << PosLinkStatus::readFullDisk().toStdString();
        }

        ASSERT_TRUE(c.full ? disk->makeRoom() : disk->setReadOnly(false));
        ASSERT_TRUE(scanUntil([&] { return entries(posFolder(1)).isEmpty(); })) << gridRows.join(u'\n').toStdString();
        const QHash<QString, PrintFileOrders::Entry> lines = PrintFileOrders::read(path(QStringLiteral("LOG")));
        for (const QString& name : waiting) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(ordersOf(name), 1);
            EXPECT_TRUE(logFolder().contains(name));
            EXPECT_EQ(lines.value(name).order, orderOf(name));
            EXPECT_EQ(lines.value(name).ticket, name);
            EXPECT_TRUE(gridHas(QStringLiteral("出單檔已存入LOG資料夾:") + QDir(path(QStringLiteral("LOG"))).filePath(name)))
                << gridRows.join(u'\n').toStdString();
        }
        EXPECT_EQ(logFolder().size(), dropped) << "each file filed once: " << logFolder().join(u' ').toStdString();
        EXPECT_EQ(orders(), dropped);
        EXPECT_FALSE(QFile::exists(path(waiting[0])));
        if (c.full) {
            EXPECT_EQ(timesInTheActivityLog(kRoomText), 1);
            EXPECT_EQ(PosLinkStatus::readFullDisk(), QString());
        }
    }
}

// A restore while the file waits for LOG cannot name it (LOG does not hold
// it): the file itself, whose order the restored store lacks, is its order
// again at the next scan, and still waits. Filed at last, it is named once by
// a restore from the same backup, and put back it is its order once.
TEST_P(FilingFaultTest, AFileThatWaitedForLogIsBroughtBackOnceAfterARestore)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "a restore puts a backup into the embedded store";
    if (!mountDiskAt(QStringLiteral("LOG")))
        GTEST_SKIP() << disk->skipReason().toStdString();
    const QString before = QStringLiteral("POS20240501A00001.PRT");
    const QString waited = QStringLiteral("POS20240501B00002.PRT");
    drop(1, before, kOrder);
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); }));
    const QString backup = path(QStringLiteral("backup.db"));
    ASSERT_TRUE(runCommand(QStringLiteral("sqlite3"), {database.name, QStringLiteral(".backup '%1'").arg(backup)}).ok);

    ASSERT_TRUE(disk->fill());
    drop(1, waited, kOrder);
    ASSERT_TRUE(scanUntil([&] { return ordersOf(waited) == 1; }));
    EXPECT_EQ(restoreNaming(backup), QStringList());
    EXPECT_EQ(ordersOf(waited), 0);
    ASSERT_TRUE(scanUntil([&] { return ordersOf(waited) == 1; })) << gridRows.join(u'\n').toStdString();
    EXPECT_EQ(entries(posFolder(1)).size(), 1) << "the file no longer waits";

    ASSERT_TRUE(disk->makeRoom());
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); })) << gridRows.join(u'\n').toStdString();
    EXPECT_EQ(logFolder(), (QStringList{before, waited}));
    EXPECT_EQ(orders(), 2);

    const QStringList named = restoreNaming(backup);
    EXPECT_EQ(named, QStringList{QDir(path(QStringLiteral("LOG"))).filePath(waited)});
    EXPECT_EQ(ordersOf(waited), 0);
    for (const QString& file : named)
        ASSERT_TRUE(QFile::copy(file, QDir(posFolder(1)).filePath(QFileInfo(file).fileName())));
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); }));
    EXPECT_EQ(ordersOf(before), 1);
    EXPECT_EQ(ordersOf(waited), 1);
}

// A copy of a file in LOG dropped again to bring back the order the store
// lost, while LOG is read-only (its line cannot be written before the
// commit): filed when LOG takes files again, its line names the print file
// it is the order of, as a restore judges it, not the copy.
TEST_P(FilingFaultTest, ACopyDroppedAgainThatWaitedForLogKeepsTheLineOfItsPrintFile)
{
    if (!mountDiskAt(QStringLiteral("LOG")))
        GTEST_SKIP() << disk->skipReason().toStdString();
    const QString ticket = QStringLiteral("POS20240501A00001.PRT");
    drop(1, ticket, kOrder);
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); }));
    platform::AdoConnection lost = openAnother();
    lost.execute(QStringLiteral("DELETE FROM ORDERI"));
    lost.execute(QStringLiteral("DELETE FROM ORDERH"));

    ASSERT_TRUE(disk->setReadOnly(true));
    dropBytes(1, ticket, readBytes(QStringLiteral("LOG/") + ticket));
    ASSERT_TRUE(scanUntil([&] { return ordersOf(ticket) == 1; }));
    ASSERT_TRUE(gridHas(QStringLiteral("是同一張出單, 其訂單已不在資料庫, 重新轉入"))) << gridRows.join(u'\n').toStdString();
    ASSERT_TRUE(disk->setReadOnly(false));
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); })) << gridRows.join(u'\n').toStdString();

    const QStringList filed = logFolder();
    ASSERT_EQ(filed.size(), 2) << filed.join(u' ').toStdString();
    const QString copy = filed[0] == ticket ? filed[1] : filed[0];
    const PrintFileOrders::Entry line = PrintFileOrders::read(path(QStringLiteral("LOG"))).value(copy);
    EXPECT_EQ(line.order, orderOf(ticket));
    EXPECT_EQ(line.ticket, ticket);
    EXPECT_EQ(orders(), 1);
}

// A file for ERROR (it can never be an order) while ERROR's disk is full:
// it waits in its POS folder whole, said once, and goes to ERROR whole once
// there is room; never an empty file there with the print file gone.
TEST_P(FilingFaultTest, AFileForErrorWaitsWholeWhileErrorsDiskIsFull)
{
    if (!mountDiskAt(QStringLiteral("ERROR")))
        GTEST_SKIP() << disk->skipReason().toStdString();
    const QString name = QStringLiteral("POS20240501A00001.PRT");
    const QByteArray junk = QByteArray("\x7F" "ELF\x02\x01\x01", 7) + QByteArray(2000, '\0');
    ASSERT_TRUE(disk->fill());
    dropBytes(1, name, junk);
    for (int scan = 0; scan < 4; ++scan) {
        platform::Clock::advance(31000);
        ASSERT_TRUE(service.Tick());
    }
    const QString claim = QStringLiteral("POS20240501A00001.tmp");
    EXPECT_EQ(entries(posFolder(1)), QStringList{claim});
    EXPECT_EQ(readBytes(QStringLiteral("POS1/") + claim), junk);
    EXPECT_EQ(entries(path(QStringLiteral("ERROR"))), QStringList{QStringLiteral("fill")});
    EXPECT_EQ(gridRows.filter(QStringLiteral("出單檔無法移至ERROR資料夾, 保留於:")).size(), 1)
        << gridRows.join(u'\n').toStdString();

    ASSERT_TRUE(disk->makeRoom());
    ASSERT_TRUE(scanUntil([&] { return posFolderEmpty(); }));
    const QStringList kept = entries(path(QStringLiteral("ERROR")));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(QStringLiteral("ERROR/") + kept[0]), junk);
    EXPECT_EQ(orders(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FilingFaultTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
