// The order writers and the import stamp with the program's clock, on both
// engines: with the clock fixed years away from the server's, FileDate and
// UpdDate read back as the program's moment.
#include "ImportFixture.h"

#include <fdORDERH.h>
#include <fdORDERI.h>

#include <Clock.h>
#include <basADODB.h>

#include <functional>

namespace testsupport {
namespace {

// Both suites fix platform::Clock at one moment, let the code under test write its rows, and pass
// the stamp column's query to stampedAt with that same moment. The first calls the four add and
// update writers directly. The second gets its rows through a dropped file and scanTwice, so it
// covers the import's path to the tables.
const QDateTime kProgramMoment(QDate(2031, 7, 14), QTime(9, 8, 7));

class OrderStampsTest : public StoreDatabaseTest {};

TEST_P(OrderStampsTest, TheOrderWritersStampWithTheProgramsClock)
{
    platform::Clock::setFixed(kProgramMoment);
    fdORDERH::ORDERH_Rec head;
    head.OrderPID = QStringLiteral("外帶1號-1");
    fdORDERI::ORDERI_Rec item;
    item.OrderPID = head.OrderPID;
    item.ItemName = QStringLiteral("雞腿飯");
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* stamped;
    };
    // The order counts: an update needs the row its add inserted. The lambdas capture head and
    // item by reference, so each update gets the record as the add left it, new RNo included.
    const Case cases[] = {
        {"head added", [&] { return fdORDERH::ADD_ORDERH(head, basADODB::gCnn); }, "SELECT FileDate FROM ORDERH"},
        {"head changed", [&] { return fdORDERH::UPD_ORDERH(head, basADODB::gCnn); }, "SELECT UpdDate FROM ORDERH"},
        {"item added", [&] { return fdORDERI::ADD_ORDERI(item, basADODB::gCnn); }, "SELECT FileDate FROM ORDERI"},
        {"item changed", [&] { return fdORDERI::UPD_ORDERI(item, basADODB::gCnn); }, "SELECT UpdDate FROM ORDERI"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.write()) << c.what;
        EXPECT_TRUE(stampedAt(basADODB::gCnn, QString::fromLatin1(c.stamped), kProgramMoment)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderStampsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

class ImportStampsTest : public ImportServiceTest {};

TEST_P(ImportStampsTest, AnImportedOrderIsFiledAtTheProgramsClock)
{
    start();
    platform::Clock::setFixed(kProgramMoment);
    drop(1, QStringLiteral("POS20310714A00001.PRT"),
         {QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("排骨飯")});
    ASSERT_TRUE(scanTwice());
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM ORDERI")), 2);
    // UNION ALL keeps the head's stamp and both items' stamps as separate rows, where a plain
    // UNION would merge equal ones.
    EXPECT_TRUE(stampedAt(basADODB::gCnn,
                          QStringLiteral("SELECT FileDate FROM ORDERH UNION ALL SELECT FileDate FROM ORDERI"),
                          kProgramMoment));
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportStampsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
