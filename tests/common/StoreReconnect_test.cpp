// What a program that runs all day says of a store that is away: the
// failure's own words, whatever the step threw, and each new reason that
// keeps the store away, once.
#include <StoreReconnect.h>
#include <SqliteFileWatch.h>
#include <StoreDisk.h>
#include <basADODB.h>

#include <gtest/gtest.h>

namespace {

// A step's own signal that carries no words (a numbering that gave up).
struct StepGaveUp {};

class StoreReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        basADODB::gCnn = platform::AdoConnection();  // no store opened
        store.log = [this](const QString& line) { logged.append(line); };
        store.firstPause = std::chrono::milliseconds(0);
    }

    StoreReconnect store{5};
    QStringList logged;
};

TEST_F(StoreReconnectTest, AStoreLostInAStepThatThrewNoWordsIsSaidInTheStoresWords)
{
    const QList<platform::AdoError> errors = {
        {.number = 1, .description = QStringLiteral("disk I/O error"), .source = QStringLiteral("QSQLITE"),
         .sqlState = {}, .nativeError = 10}};
    try {
        throw StepGaveUp{};
    } catch (...) {
        EXPECT_EQ(store.faultAfterFailure(errors), StoreHealth::Fault::Gone);
    }
    EXPECT_EQ(store.failure(), QStringLiteral("disk I/O error"));
    EXPECT_EQ(logged, QStringList{QStringLiteral("資料庫連線中斷, 稍後自動重新連線:disk I/O error")});

    // Nothing said by anyone: what was found of the store, never "Unknown error".
    StoreReconnect silent(5);
    try {
        throw StepGaveUp{};
    } catch (...) {
        silent.faultAfterFailure(QList<platform::AdoError>());
    }
    EXPECT_EQ(silent.failure(), QStringLiteral("資料庫沒有回應"));
}

TEST_F(StoreReconnectTest, EachNewReasonThatKeepsTheStoreAwayIsSaidOnce)
{
    const QString gone = QStringLiteral("找不到資料庫檔案:/srv/STORE.db");
    const QString empty = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::NoDatabase,
                                                             QStringLiteral("/srv/STORE.db"));
    QString nextReason;
    store.reopen = [&](QString& reason) {
        reason = nextReason;
        return false;
    };
    store.lose(gone);
    nextReason = gone;
    EXPECT_FALSE(store.reconnectIfDue(true));
    nextReason = empty;
    EXPECT_FALSE(store.reconnectIfDue(true));
    EXPECT_FALSE(store.reconnectIfDue(true));
    EXPECT_EQ(store.reason(), empty);
    EXPECT_EQ(store.lostText(), QStringLiteral("資料庫連線中斷:") + empty);
    EXPECT_EQ(logged, (QStringList{QStringLiteral("資料庫連線中斷, 稍後自動重新連線:") + gone,
                                   QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:") + empty}));
}

// A refresh whose statement met the guard's refusal (a backup put over the
// store) and whose next statement then failed on the closed session: the
// screen keeps saying what a person must do, not the closed session's words;
// a reason that needs a person replaces one that does not.
TEST_F(StoreReconnectTest, ARefusalThatNeedsAPersonKeepsItsWordsOverTheClosedSessionsFailure)
{
    const QString putOver = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Moved,
                                                               QStringLiteral("/srv/STORE.db"));
    const QString closed = QStringLiteral("Operation is not allowed when the object is closed.");
    ASSERT_TRUE(StoreHealth::needsPerson(putOver));
    store.lose(putOver);
    store.lose(closed);
    EXPECT_EQ(store.reason(), putOver);
    EXPECT_EQ(store.lostText(), QStringLiteral("資料庫連線中斷:") + putOver);

    StoreReconnect later(5);
    later.log = store.log;
    later.lose(closed);
    later.lose(putOver);
    EXPECT_EQ(later.reason(), putOver);
}

// A try that meets another program's lock on the store's record is not
// logged. It met the lock on the store's disk, past the look at where that
// disk is: words that say the disk is away (with a restore as the last way
// out) give way to the lock's, while words no lock disproves (a file put
// over the store) stay.
TEST_F(StoreReconnectTest, ATryThatMeetsALockOnTheDiskBackNoLongerSaysTheDiskIsAway)
{
    using platform::SqliteFileWatch;
    using platform::StoreDisk;
    const QString path = QStringLiteral("/srv/store/STORE.db");
    const QString busy = SqliteFileWatch::describe(SqliteFileWatch::Change::Busy, path);
    const struct {
        QString before;
        bool stays;
    } cases[] = {
        {SqliteFileWatch::describeAway(StoreDisk::Away::Unmounted, path), false},
        {SqliteFileWatch::describeAway(StoreDisk::Away::OtherInItsPlace, path), false},
        {SqliteFileWatch::describeAway(StoreDisk::Away::Covered, path), false},
        {SqliteFileWatch::describe(SqliteFileWatch::Change::Moved, path), true},
        {QStringLiteral("資料庫沒有回應"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        StoreReconnect tried(5);
        QStringList said;
        tried.log = [&](const QString& line) { said.append(line); };
        tried.firstPause = std::chrono::milliseconds(0);
        tried.reopen = [&](QString& reason) {
            reason = busy;
            return false;
        };
        tried.lose(c.before);
        EXPECT_FALSE(tried.reconnectIfDue(true));
        EXPECT_EQ(tried.reason(), c.stays ? c.before : busy);
        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        // The connect's own tries alike.
        StoreReconnect connecting(5);
        connecting.log = tried.log;
        connecting.connectFailed(c.before, c.before);
        connecting.connectFailed(busy, busy);
        EXPECT_EQ(connecting.reason(), c.stays ? c.before : busy);
    }
}

}  // namespace
