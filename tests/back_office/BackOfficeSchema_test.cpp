// The back office's tables in the store database: both scripts create them,
// and a store file made before them gains them at its next connect without
// losing a row.
#include <Databases.h>

#include <fdQM3.h>

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basADODB.h>

namespace testsupport {
namespace {

const char* const kBackOfficeTables[] = {
    "KPDelayLog", "OCHECK",  "CUST",   "VCardLog", "VIPPointI", "UCardLog", "UCardLog2", "PAY",
    "SALE_MASTER", "SALE_PROD", "MENUTYPE", "MENUITEM", "MENUNOTE", "NR_MENUITEM", "SHIFT", "MATLIST",
    "M_CHECK",    "INVOICE", "M_SLIP", "MATRPT",   "MATORDER",  "MATIO",    "PRODRPT",   "PRODH",
    "PRODI",      "VESNO_H", "VESNO_I", "InvE",
};

class BackOfficeSchemaTest : public StoreDatabaseTest {};

TEST_P(BackOfficeSchemaTest, EveryBackOfficeTableIsThere)
{
    for (const char* table : kBackOfficeTables)
        EXPECT_TRUE(fdQM3::DBTableExists(basADODB::gCnn, QString::fromLatin1(table))) << table;
    // Column names come back in the script's spelling on both engines, and a
    // name that two tables spell apart keeps its first spelling.
    platform::AdoRecordset rs = basADODB::gCnn.execute(QStringLiteral("SELECT OPDate, Qty FROM ORDERI"));
    EXPECT_EQ(rs.fieldInfo(1).name, QStringLiteral("Qty"));
}

INSTANTIATE_TEST_SUITE_P(Engines, BackOfficeSchemaTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

class StoreFileUpgradeTest : public StoreDatabaseTest {};

TEST_P(StoreFileUpgradeTest, AnOlderStoreFileGainsTheTablesAndKeepsItsRows)
{
    // The file as an older program left it: without the back office's tables.
    for (const char* table : kBackOfficeTables)
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
    basADODB::gCnn.execute(QStringLiteral("PRAGMA user_version = 12345"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERI (OrderPID, ItemName) VALUES ('T1-001', '牛肉麵')"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('StoreID', 'S01')"));
    basADODB::gCnn.close();

    ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn)) << readText("ZAN.ERR").toStdString();
    for (const char* table : kBackOfficeTables)
        EXPECT_TRUE(fdQM3::DBTableExists(basADODB::gCnn, QString::fromLatin1(table))) << table;
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT ItemName FROM ORDERI")).value(0)), QStringLiteral("牛肉麵"));
    EXPECT_EQ(vb::CStr(basADODB::gCnn.execute(QStringLiteral("SELECT ParamValue FROM xxPARAM")).value(0)), QStringLiteral("S01"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreFileUpgradeTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
