// A LOG folder that cannot take a print file after its order was committed:
// LOG on a small disk of its own (a tmpfs mounted over it) that is full or
// read-only. The order is in the store once; the file waits in its POS
// folder, marked with its order's number, where the log says it is, and a
// later scan files it into LOG with its line in LOG/.orders once LOG can
// take it, without a second order. A restore after that names it once.
#include "ImportFixture.h"

#include <Commands.h>
#include <PosLinkStatus.h>
#include <PrintFileOrders.h>
#include <SmallDisk.h>

#include <Clock.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace testsupport {
namespace {

const QStringList kOrder = {QStringLiteral("P01"), QStringLiteral("外帶"), QStringLiteral("雞腿飯"),
                            QStringLiteral("  *加辣")};
const QString kWaitsText = QStringLiteral("出單檔無法存入LOG資料夾(");
const QString kFullText = QStringLiteral("LOG資料夾磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:");
const QString kRoomText = QStringLiteral("磁碟已有空間, 繼續轉檔");

class LogFolderFaultTest : public ImportServiceTest {
protected:
    void SetUp() override
    {
        ImportServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("LOG"))));
        logDisk = std::make_unique<SmallDisk>(1024 * 1024, path(QStringLiteral("LOG")));
        if (!logDisk->isMounted())
            GTEST_SKIP() << logDisk->skipReason().toStdString();
        start();
    }
    void TearDown() override
    {
        logDisk.reset();
        ImportServiceTest::TearDown();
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

    std::unique_ptr<SmallDisk> logDisk;
};

// LOG full, and LOG read-only: each print file whose order went in waits
// in its POS folder as its claim marked with the order's number, said once
// with its place however many scans meet it, never set aside (it would be
// an order again when put back); the next file is imported all the same.
// Once LOG takes files again each is filed once, with the line that says
// which order it became, and there is still one order of each.
TEST_P(LogFolderFaultTest, AFileWhoseOrderWentInWaitsInItsPosFolderUntilLogTakesIt)
{
    struct Case {
        const char* name;
        bool full;  // else read-only
    };
    int dropped = 0;
    for (const Case c : {Case{"LOG's disk full", true}, Case{"LOG read-only", false}}) {
        SCOPED_TRACE(c.name);
        gridRows.clear();
        const QString before = QStringLiteral("POS20240501A%1.PRT").arg(++dropped, 5, 10, QChar(u'0'));
        drop(1, before, kOrder);
        ASSERT_TRUE(scanUntil([&] { return logFolder().contains(before); }));

        ASSERT_TRUE(c.full ? logDisk->fill() : logDisk->setReadOnly(true));
        const QStringList waiting = {QStringLiteral("POS20240501B%1.PRT").arg(++dropped, 5, 10, QChar(u'0')),
                                     QStringLiteral("POS20240501C%1.PRT").arg(++dropped, 5, 10, QChar(u'0'))};
        for (const QString& name : waiting)
            drop(1, name, kOrder);
        ASSERT_TRUE(service.Tick());
        for (int scan = 0; scan < 6; ++scan) {
            platform::Clock::advance(31000);
            ASSERT_TRUE(service.Tick());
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

        ASSERT_TRUE(c.full ? logDisk->makeRoom() : logDisk->setReadOnly(false));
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

INSTANTIATE_TEST_SUITE_P(Engines, LogFolderFaultTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
