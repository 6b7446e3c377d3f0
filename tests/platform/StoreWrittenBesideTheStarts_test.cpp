// Another client of SQLite writing the store and checkpointing it every
// 0.4 s (a script of the store's IT person: a setting changed, then
// `PRAGMA wal_checkpoint`), while the programs start, open their sessions
// again and write. Each write of the client may start the log afresh and
// copy it into the file between two looks of a program. No program is
// refused for good: a session that cannot judge the file yet looks again,
// one refused because nothing was left to check lets the store go and the
// next opens it, nothing is marked put over, and every row each program and
// the client wrote is there once.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <GuardedStore.h>
#include <OutsideWriter.h>
#include <SqliteFileWatch.h>
#include <TestSupport.h>

#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <optional>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

constexpr int kTryMs = 60000;

// The refusals that wait for a person (a backup to put in, a log to move
// aside): none may come.
bool waitsForAPerson(const QString& said, const QString& store)
{
    using Change = SqliteFileWatch::Change;
    for (const Change change : {Change::Moved, Change::ChangedInPlace, Change::ForeignLog, Change::LogNotItsOwn,
                                Change::UncheckedCopy})
        if (said == SqliteFileWatch::describe(change, store))
            return true;
    return false;
}

class StoreWrittenBesideTheStartsTest : public StoreFileTest {
protected:
    // Tries the step until it runs, as the programs try their store again;
    // false at the deadline. Every refusal met is kept.
    bool tried(const std::function<void()>& step)
    {
        const QDeadlineTimer deadline(kTryMs);
        while (!deadline.hasExpired()) {
            try {
                step();
                return true;
            } catch (const platform::AppError& error) {
                said.append(error.description());
            }
            QThread::msleep(100);
        }
        return false;
    }
    QStringList said;
};

TEST_F(StoreWrittenBesideTheStartsTest, NoProgramIsRefusedForGoodAndEveryRowIsThereOnce)
{
    createStore();
    ASSERT_TRUE(commandOnStore({QStringLiteral("CREATE TABLE p (v INTEGER); INSERT INTO p VALUES (0);")}).ok);
    testsupport::OutsideWriter writer(store(), {QStringLiteral("UPDATE p SET v = v + 1;"), QStringLiteral("PRAGMA wal_checkpoint;")},
                                      400);
    int rows = 0;
    const QString row = QStringLiteral("INSERT INTO t (v) VALUES ('by a program')");
    // Twelve rounds at least, and as many more as the writer needs to have
    // written through them twenty times (a start that takes the store up at
    // once makes a round short).
    for (int round = 0; round < 40 && (round < 12 || writer.runs() <= 20); ++round) {
        SCOPED_TRACE(round);
        std::optional<AdoConnection> running;
        // A program starts alone, or beside another, and writes for a while:
        // each statement looks at the store.
        ASSERT_TRUE(tried([&] { running.emplace(openSession()); }));
        for (int statement = 0; statement < 10; ++statement) {
            ASSERT_TRUE(tried([&] {
                if (!running->isOpen())
                    running.emplace(openSession());
                try {
                    running->execute(row);
                } catch (const platform::AppError&) {
                    // A refusal that lets the store go: the session is opened
                    // again, as the programs do after their pause.
                    if (running->fileWatch() && !running->fileWatch()->trusted())
                        running->close();
                    throw;
                }
            }));
            ++rows;
            QThread::msleep(50);
        }
        // Another program starts beside it, then one alone.
        ASSERT_TRUE(tried([&] {
            if (programOnStore({row}) != 0)
                throw platform::AppError(0, QStringLiteral("(a program started beside another was refused)"));
        }));
        ++rows;
        running.reset();
        ASSERT_TRUE(tried([&] {
            if (programOnStore({row}) != 0)
                throw platform::AppError(0, QStringLiteral("(a program started alone was refused)"));
        }));
        ++rows;
    }
    writer.stop();
    ASSERT_GT(writer.runs(), 20);

    for (const QString& words : said)
        EXPECT_FALSE(waitsForAPerson(words, store())) << words.toStdString();
    EXPECT_FALSE(testsupport::markedPutOver(store())) << "the store was marked put over";
    AdoConnection session = openSession();
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), rows);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(DISTINCT RNo) FROM t")).toInt(), rows);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT v FROM p")).toInt(), writer.runs());
    EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

}  // namespace

