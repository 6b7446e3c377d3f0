// A store's IT person clears old rows with the sqlite3 shell, and the
// checkpoint the shell makes by itself after the commit (thousands of pages)
// is cut short: Ctrl-C, or the shell's terminal closed. The file then holds
// some of the log's pages, in page order, the rest still only in the log,
// and SQLite's count of the frames copied is where it was. That is the
// store's own file with its own log: a running program runs on with it, and
// a program started afresh takes it up, with every row and no running
// number given twice, wherever the copy stopped.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <CutShortCheckpoint.h>
#include <GuardedStore.h>
#include <SqliteFileWatch.h>

#include <csignal>
#include <optional>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

// About 3,300 pages of rows; the clean-up changes every one of them.
const QString kThousandsOfPages = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO t (v) SELECT hex(randomblob(300)) FROM n");
const QString kCleanUp = QStringLiteral("DELETE FROM t WHERE RNo % 2 = 0;");
const QString kAfterwards = QStringLiteral("INSERT INTO t (v) VALUES ('afterwards')");

struct CutCase {
    const char* what;
    bool programRuns;  // a program of the system has the store open throughout
    int signal;
    int times;       // the signal given so often in a row
    int afterPages;  // the pages the shell wrote into the file when it got the signal
    // The cut stays: the shell, ending, did not copy the rest as the store's
    // last client (it was killed, or a program has the store open).
    bool cutStays = true;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.what;
}

class CheckpointCutShortTest : public StoreFileTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CheckpointCutShortTest, LeavesTheStoresOwnFileTakenUpWithEveryRow)
{
    const CutCase& c = GetParam();
    createStore();
    ASSERT_EQ(programOnStore({kThousandsOfPages}), 0);
    std::optional<AdoConnection> session;
    if (c.programRuns) {
        session.emplace(openSession());
        session->execute(insertRows(3, QStringLiteral("in the log")));
    }
    // The odd of the 20,000, and the odd of the three.
    const int rows = 10000 + (c.programRuns ? 2 : 0);
    const int given = c.programRuns ? 20003 : 20000;

    const testsupport::CutShortCheckpoint cut =
        testsupport::runSqlite3CutShort(store(), {kCleanUp}, c.signal, c.afterPages, c.times);
    ASSERT_TRUE(cut.finished) << cut.output.toStdString();
    ASSERT_GE(cut.pagesWritten, c.afterPages) << cut.output.toStdString();
    if (c.cutStays) {
        ASSERT_LT(cut.pagesWritten, testsupport::framesInLog(store())) << "the checkpoint was not cut short";
    }

    if (session) {
        EXPECT_NO_THROW(session->execute(kAfterwards)) << session->fileWatch()->describe(session->fileWatch()->change(), store()).toStdString();
        EXPECT_EQ(session->fileWatch()->change(), SqliteFileWatch::Change::None);
        EXPECT_EQ(valueOf(*session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")).toInt(), rows);
        EXPECT_FALSE(testsupport::markedPutOver(store())) << "the store's own file was marked put over";
        session.reset();
    }
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "a program started afresh refused the store";
    AdoConnection again = openSession();
    EXPECT_EQ(valueOf(again, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")).toInt(), rows);
    EXPECT_EQ(valueOf(again, QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'afterwards'")).toInt(),
              c.programRuns ? 2 : 1);
    EXPECT_GT(valueOf(again, QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards'")).toInt(), given)
        << "a running number was given again";
    EXPECT_EQ(valueOf(again, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CheckpointCutShortTest,
    ::testing::Values(CutCase{"InterruptedAfterItsFirstPageWhileAProgramRuns", true, SIGINT, 1, 1},
                      CutCase{"InterruptedHalfwayWhileAProgramRuns", true, SIGINT, 1, 1500},
                      CutCase{"KilledAfterItsFirstPageWhileAProgramRuns", true, SIGKILL, 1, 1},
                      CutCase{"KilledHalfwayWhileAProgramRuns", true, SIGKILL, 1, 1500},
                      CutCase{"KilledNearItsEndWhileAProgramRuns", true, SIGKILL, 1, 3000},
                      CutCase{"InterruptedHalfwayWithEveryProgramStopped", false, SIGINT, 1, 1500, false},
                      CutCase{"InterruptedThreeTimesHalfwayWithEveryProgramStopped", false, SIGINT, 3, 1500},
                      CutCase{"KilledAfterItsFirstPageWithEveryProgramStopped", false, SIGKILL, 1, 1},
                      CutCase{"KilledHalfwayWithEveryProgramStopped", false, SIGKILL, 1, 1500}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.what); });

}  // namespace
