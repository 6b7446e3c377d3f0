// ZAN stamps with the program's clock, the clock its screens compare with:
// with the clock fixed years away from the server's, every serving time and
// filing time ZAN writes reads back as the program's moment, on both
// engines; and with the store's server in UTC and the kitchen PC in
// Asia/Taipei, a dish served at the pass is in the pass's list of dishes
// served in the last two hours.
#include "ItemOutFixture.h"

#include <ItemOutLists.h>
#include <ItemOutServing.h>
#include <KitchenControlServing.h>
#include <OrderChanges.h>

#include <Clock.h>
#include <basADODB.h>

#include <ctime>
#include <functional>
#include <optional>

namespace itemout_test {
namespace {

using testsupport::Engine;

const QDateTime kProgramMoment(QDate(2031, 7, 14), QTime(9, 8, 7));

class KitchenStampsTest : public ItemOutTest {};

TEST_P(KitchenStampsTest, EveryStampIsTheProgramsClock)
{
    const long dish = addRow({.key = QStringLiteral("A1-1")});
    const long takeAwayMain = addRow({.key = QStringLiteral("外帶-0012")});
    const long takeAwayDrink = addRow({.key = QStringLiteral("外帶-0012"), .item = QStringLiteral("湯")});
    addRow({.key = QStringLiteral("A2-1"), .time = QStringLiteral("12:00:00")});
    addRow({.key = QStringLiteral("A2-1"), .item = QStringLiteral("湯"), .time = QStringLiteral("12:00:00")});
    const long voided = addRow({.key = QStringLiteral("A3-1"), .qty = 2});
    platform::Clock::setFixed(kProgramMoment);

    ZAN::ItemOutServing serving(basADODB::gCnn);
    struct Case {
        const char* what;
        std::function<bool()> write;
        QString stamped;  // every row it gives holds a stamp
    };
    const Case cases[] = {
        {"dish served at the pass", [&] { return serving.serveRow(dish); },
         QStringLiteral("SELECT UpdDate FROM ORDERI WHERE RNo = %1").arg(dish)},
        {"take-away order served at the pass", [&] { return serving.serveRows({takeAwayMain, takeAwayDrink}) == 2; },
         QStringLiteral("SELECT UpdDate FROM ORDERI WHERE OrderPID = '外帶-0012'")},
        {"whole order served on the order screen",
         [] {
             ZAN::OrderChanges(basADODB::gCnn, QString()).markServed(QStringLiteral("A2-1"), QStringLiteral("12:00:00"));
             return true;
         },
         QStringLiteral("SELECT UpdDate FROM ORDERI WHERE OrderPID = 'A2-1'")},
        {"void line of the control screen",
         [&] { return ZAN::voidLine(basADODB::gCnn, voided, 1, platform::Clock::now()) == ZAN::VoidOutcome::Voided; },
         QStringLiteral("SELECT FileDate FROM ORDERI WHERE OrderPID = 'A3-1' AND DelMark = 'D'")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        EXPECT_TRUE(testsupport::stampedAt(basADODB::gCnn, c.stamped, kProgramMoment)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KitchenStampsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         testsupport::engineName);

// The kitchen PC's time zone for the length of a test, with the real clock.
class ProgramTimeZone {
public:
    explicit ProgramTimeZone(const char* zone)
    {
        if (qEnvironmentVariableIsSet("TZ"))
            previous_ = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        platform::Clock::useSystemTime();
    }
    ~ProgramTimeZone()
    {
        if (previous_)
            qputenv("TZ", *previous_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> previous_;
};

class ServerInAnotherZoneTest : public ItemOutTest {};

TEST_P(ServerInAnotherZoneTest, ADishServedAtThePassIsInItsListOfTheLastTwoHours)
{
    basADODB::gCnn.execute(QStringLiteral("ALTER DATABASE ") + database.name + QStringLiteral(" SET timezone = 'UTC'"));
    ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn));  // a session in the server's zone
    ProgramTimeZone taipei("Asia/Taipei");
    ASSERT_EQ(platform::Clock::now().offsetFromUtc(), 8 * 3600) << "the program runs in Asia/Taipei";

    addHead({.key = QStringLiteral("A5-1"), .table = QStringLiteral("A5")});
    const long dish = addRow({.key = QStringLiteral("A5-1")});
    ASSERT_TRUE(ZAN::ItemOutServing(basADODB::gCnn).serveRow(dish));

    const std::vector<ZAN::ItemOutRow> served =
        ZAN::ItemOutLists(basADODB::gCnn).served(QStringLiteral("牛肉麵"), platform::Clock::now());
    ASSERT_EQ(served.size(), 1u) << "served at " << servedAt(dish).toStdString() << ", program's clock "
                                 << platform::Clock::now().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(served.front().rno, dish);
}

// Only a server has a time zone of its own: SQLite reads the program's.
INSTANTIATE_TEST_SUITE_P(Engines, ServerInAnotherZoneTest, ::testing::Values(Engine::PostgreSQL), testsupport::engineName);

}  // namespace
}  // namespace itemout_test
