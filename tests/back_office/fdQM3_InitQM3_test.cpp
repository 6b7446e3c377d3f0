// The back office's start-up parameters on both engines: defaults of an
// empty parameter table, conversions, the business date, the per-user values
// of the POS front end and the messages.
#include <FormActions.h>
#include <Databases.h>
#include <fdQM3.h>

#include <AdoRecordset.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <QElapsedTimer>

namespace testsupport {
namespace {

// Fixture for InitQM3, which reads the store's parameter table and per-user settings, and leaves
// its results in globals. Tests fill the two sources, call InitQM3 and check the globals, the
// boxes shown and what was written back.
class InitQM3Test : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // Per-user settings are kept outside the store database, so a value left by an earlier
        // test would still be there and spoil the defaults.
        for (const char* key : {"InvE", "POSID"})
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("SYS"), QString::fromLatin1(key));
        for (const char* key : {"CDtype", "CDport"})
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("CD"), QString::fromLatin1(key));
        platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("IP"), QStringLiteral("InvPrintType"));
    }
    void setParam(const QString& id, const QString& value) { ASSERT_TRUE(basADODB::SetParamValue(id, value)); }
    void setUserValue(const QString& section, const QString& key, const QString& value)
    {
        platform::SettingsStore::save(QStringLiteral("QM3"), section, key, value);
    }
    // Reads the table and not the global, so a test can tell what was written back from what is
    // only in memory. A parameter without a row gives an empty text.
    QString storedParam(const QString& id)
    {
        QString value;
        basADODB::getParamValue(id, value);
        return value;
    }
};

TEST_P(InitQM3Test, EmptyParameterTableGivesTheDefaults)
{
    // The customer and company names stand in for a store id and a slip remark that are not set,
    // as checked below.
    basBase::gCustName = QStringLiteral("小吃店");
    basBase::gCorpName = QStringLiteral("小吃公司");
    fdQM3::InitQM3();
    EXPECT_EQ(fdQM3::gCalAmtMode, QStringLiteral("1"));
    EXPECT_EQ(fdQM3::gCheckLOITEM, QStringLiteral("N"));
    EXPECT_EQ(fdQM3::gKPFontSize, 14);
    EXPECT_EQ(fdQM3::gTakeOutPriceType, QStringLiteral("1"));
    EXPECT_EQ(fdQM3::gImgFilePath, QStringLiteral(".\\ImgFile"));
    EXPECT_EQ(fdQM3::gBakPath, QStringLiteral("C:\\QM35_SD"));
    EXPECT_EQ(fdQM3::gStoreID, QStringLiteral("小吃店"));
    EXPECT_EQ(fdQM3::gSlipRemark, QStringLiteral("小吃公司"));
    EXPECT_EQ(fdQM3::gEasyCardPayCode, QString());
    EXPECT_EQ(fdQM3::gDeductPayName, QString());
    // The business date: today, stored, and shown once.
    EXPECT_EQ(fdQM3::gOPDATE, QStringLiteral("2024/03/05"));
    EXPECT_EQ(fdQM3::gOPDateKey, QStringLiteral("20240305"));
    EXPECT_EQ(storedParam(QStringLiteral("OPDATE")), QStringLiteral("2024/03/05"));
    // The whole list is compared, so a second box of any kind would fail the test as well.
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("營業日期設定錯誤\r\n重設為: 2024/03/05")});
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("營業日期設定錯誤\r\n重設為: 2024/03/05")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CustApp=")));
    // The POS id is made up and kept.
    EXPECT_EQ(fdQM3::gPOSID, QStringLiteral("WS01"));
    // Kept in the per-user settings and not in the store's table, so the id belongs to the station
    // and the next start finds it again.
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("SYS"), QStringLiteral("POSID")),
              QStringLiteral("WS01"));

    // A second connect: the date is right now, nothing is shown.
    shownMessages.clear();
    // The first call stored the date it had chosen, so this call finds a valid one and has nothing
    // to reset.
    fdQM3::InitQM3();
    EXPECT_TRUE(shownMessages.isEmpty());
}

// A store that stops answering while the parameters are read says nothing
// about its business date: the stored date stays and no box calls it wrong.
TEST_P(InitQM3Test, ALostStoreKeepsItsBusinessDate)
{
    // Differs from today's date, so a reset written to the store by mistake would be seen at the
    // end.
    setParam(QStringLiteral("OPDATE"), QStringLiteral("2024/03/01"));
    // With the connection closed the reads fail, which must not be taken for a parameter that is
    // empty or wrong.
    basADODB::gCnn.close();
    fdQM3::InitQM3();
    // Only the date message is ruled out here; the failed reads may well bring up others.
    EXPECT_TRUE(shownMessages.filter(QStringLiteral("營業日期設定錯誤")).isEmpty()) << shownMessages.join(u'\n').toStdString();
    EXPECT_EQ(fdQM3::gOPDateKey, QStringLiteral("20240305"));  // today stands in meanwhile
    // gCnn was closed above, so the stored value has to be read over a new connection.
    platform::AdoConnection store = openAnother();
    EXPECT_EQ(store.execute(QStringLiteral("SELECT ParamValue FROM xxPARAM WHERE ParamID = 'OPDATE'")).value(0).toString(),
              QStringLiteral("2024/03/01"));
}

TEST_P(InitQM3Test, StoredValuesAndTheirConversions)
{
    // The date is accepted without leading zeros and with dashes. In memory it becomes 2024/05/01
    // with the key 20240501, while the stored text stays as it was typed.
    setParam(QStringLiteral("OPDATE"), QStringLiteral("2024-5-1"));
    setParam(QStringLiteral("KPFontSize"), QStringLiteral("12pt"));
    // 4 is not an accepted price type and falls back to 1. The second start at the end uses 3,
    // which is kept, so the fallback is not simply the answer to everything.
    setParam(QStringLiteral("TakeOutPriceType"), QStringLiteral("4"));
    setParam(QStringLiteral("CheckLOITEM"), QStringLiteral("y"));
    setParam(QStringLiteral("ReturnPassword"), QStringLiteral(" 1234 "));
    // This one keeps its small letter, unlike CheckLOITEM and CustApp, which are turned into
    // capitals.
    setParam(QStringLiteral("CalAmtMode"), QStringLiteral("a"));
    setParam(QStringLiteral("CustApp"), QStringLiteral("jx"));
    setParam(QStringLiteral("CustCheckType"), QStringLiteral("HGO"));
    setParam(QStringLiteral("StoreID"), QStringLiteral("S002"));
    setParam(QStringLiteral("LogoFile"), QStringLiteral("logo.bmp"));
    setParam(QStringLiteral("BakPath"), QStringLiteral("/srv/backup"));
    fdQM3::InitQM3();
    EXPECT_EQ(fdQM3::gOPDATE, QStringLiteral("2024/05/01"));
    EXPECT_EQ(fdQM3::gOPDateKey, QStringLiteral("20240501"));
    EXPECT_EQ(storedParam(QStringLiteral("OPDATE")), QStringLiteral("2024-5-1"));  // nothing written
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_EQ(fdQM3::gKPFontSize, 12);
    EXPECT_EQ(fdQM3::gTakeOutPriceType, QStringLiteral("1"));
    EXPECT_EQ(fdQM3::gCheckLOITEM, QStringLiteral("Y"));
    EXPECT_EQ(fdQM3::gReturnPassword, QStringLiteral("1234"));
    EXPECT_EQ(fdQM3::gCalAmtMode, QStringLiteral("a"));
    EXPECT_EQ(fdQM3::gCustApp, QStringLiteral("JX"));
    EXPECT_EQ(fdQM3::gDeductPayName, QStringLiteral("點數抵扣"));
    EXPECT_EQ(fdQM3::gStoreID, QStringLiteral("S002"));
    // The logo is given as a bare file name and is looked for in the DAT folder next to the
    // program's own; the backup path is taken as it is.
    EXPECT_EQ(basBase::gLogoFile, folder.path() + QStringLiteral("/../DAT/logo.bmp"));
    EXPECT_EQ(fdQM3::gBakPath, QStringLiteral("/srv/backup"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CustApp=JX")));

    setParam(QStringLiteral("TakeOutPriceType"), QStringLiteral("3"));
    fdQM3::InitQM3();
    EXPECT_EQ(fdQM3::gTakeOutPriceType, QStringLiteral("3"));
}

TEST_P(InitQM3Test, CustomerDisplayPortSetting)
{
    struct Case {
        const char* type;
        const char* port;
        const char* expectedType;
        const char* expectedPort;
    };
    // A display needs both a type and a port, and if one is missing both are cleared. SCREEN2 is
    // the exception, as its port is always replaced by SCREEN. Spaces around the values are cut
    // off.
    const Case cases[] = {
        {"SCREEN2", "COM3", "SCREEN2", "SCREEN"},
        {"LED8N", "", "", ""},
        {"", "COM3", "", ""},
        {" CD5220 ", " USB1 ", "CD5220", "USB1"},
    };
    // A valid business date keeps the reset message away, so the check for no messages at the end
    // speaks for the display settings alone.
    setParam(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setUserValue(QStringLiteral("CD"), QStringLiteral("CDtype"), QString::fromLatin1(c.type));
        setUserValue(QStringLiteral("CD"), QStringLiteral("CDport"), QString::fromLatin1(c.port));
        // The start is run again for every case over the globals of the one before, so a port left
        // from SCREEN2 would show up in the next case.
        fdQM3::InitQM3();
        EXPECT_EQ(fdQM3::gCDtype, QString::fromLatin1(c.expectedType));
        EXPECT_EQ(fdQM3::gCDport, QString::fromLatin1(c.expectedPort));
    }
    // A serial port that cannot be opened is only logged.
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM9"),
                                  folder.path() + QStringLiteral("/no/such/device"));
    setUserValue(QStringLiteral("CD"), QStringLiteral("CDtype"), QStringLiteral("CD5220"));
    setUserValue(QStringLiteral("CD"), QStringLiteral("CDport"), QStringLiteral("COM9"));
    // COM9 was pointed at a device path that does not exist, so opening it fails. A missing
    // display must not hold up the start with a box.
    fdQM3::InitQM3();
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CD連接埠:COM9無法開啟")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(InitQM3Test, EInvoiceModesAndPayTypeMessages)
{
    setParam(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    setParam(QStringLiteral("UseInvE"), QStringLiteral("Y"));
    // The station's own settings win over the store's parameter: with InvE at N and a print type
    // of CHT01, gInvE becomes CHT01 and UseInvE is cleared, in memory and in the table.
    setUserValue(QStringLiteral("SYS"), QStringLiteral("InvE"), QStringLiteral("N"));
    setUserValue(QStringLiteral("IP"), QStringLiteral("InvPrintType"), QStringLiteral("CHT01"));
    setParam(QStringLiteral("UseNatecCard"), QStringLiteral("flm"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('PayType', '5', '悠遊卡')"));
    // Two boxes are expected, so two answers are queued, and this has to happen before the call
    // that brings the boxes up.
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    windowActions.push_back(testsupport::answerConfirmBox(shownMessages));
    fdQM3::InitQM3();
    EXPECT_EQ(fdQM3::gInvE, QStringLiteral("CHT01"));
    EXPECT_EQ(fdQM3::gUseInvE, QString());
    EXPECT_EQ(storedParam(QStringLiteral("UseInvE")), QString());
    // The code is taken over even though 5 lies outside 1 to 4; the setting is only complained
    // about.
    EXPECT_EQ(fdQM3::gEasyCardPayCode, QStringLiteral("5"));
    EXPECT_EQ(fdQM3::gDeductPayName, QStringLiteral("Ｖ卡抵扣"));
    EXPECT_EQ(shownMessages, (QStringList{QStringLiteral("悠遊卡付款別設定錯誤!\r\n需設為1/2/3/4(主要付款別)"),
                                          QStringLiteral("UseNatecCard參數已不再支援!")}));

    shownMessages.clear();
    // The opposite way round: InvE at y is read as Y without a print type, and UseInvE, emptied by
    // the first start, is written back as Y.
    setUserValue(QStringLiteral("SYS"), QStringLiteral("InvE"), QStringLiteral("y"));
    setUserValue(QStringLiteral("IP"), QStringLiteral("InvPrintType"), QString());
    setParam(QStringLiteral("UseNatecCard"), QString());
    // 2 is one of the main pay types, so the message about the code has no more reason to appear.
    basADODB::gCnn.execute(QStringLiteral("UPDATE xxCODE SET Code = '2'"));
    fdQM3::InitQM3();
    EXPECT_EQ(fdQM3::gInvE, QStringLiteral("Y"));
    EXPECT_EQ(fdQM3::gUseInvE, QStringLiteral("Y"));
    EXPECT_EQ(storedParam(QStringLiteral("UseInvE")), QStringLiteral("Y"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The declared width of a column on PostgreSQL.
int postgresWidth(const QString& table, const QString& column)
{
    // PostgreSQL keeps names written without quotes in small letters, so callers must pass the
    // table and column that way. A column without a declared width gives 0.
    return basADODB::gCnn
        .execute(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                "WHERE table_name = ? AND column_name = ?"),
                 {table, column})
        .value(0)
        .toInt();
}

// Start-up brings old tables up to what the program needs. The first part checks that short
// columns are widened, a missing one is added and wide ones stay. The second part, on PostgreSQL
// only, checks that a start with nothing to change sends no table change.
TEST_P(InitQM3Test, BackOfficeColumnsAreChangedOnlyWhereTheyFallShort)
{
    setParam(QStringLiteral("OPDATE"), QStringLiteral("2024/03/05"));
    const QString text = isPostgreSQL() ? QStringLiteral("varchar") : QStringLiteral("nvarchar");
    // A store made by an older program: the tables without the new widths.
    for (const char* table : {"MATLIST", "VIPPointI", "vcardlog"})
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
    // %1 is filled with the engine's own text type. MatType is too narrow at 10, VIPPointI lacks
    // the column oldvipno, and vcardlog is already wide enough.
    for (const QString& table : {QStringLiteral("CREATE TABLE MATLIST (MatNo %1(10), MatType %1(10))"),
                                 QStringLiteral("CREATE TABLE VIPPointI (VIPNo %1(15))"),
                                 QStringLiteral("CREATE TABLE vcardlog (cardno %1(30), remark %1(200))")})
        basADODB::gCnn.execute(table.arg(text));

    fdQM3::InitQM3();
    EXPECT_TRUE(basADODB::gCnn.tableColumns(QStringLiteral("VIPPointI")).contains(QStringLiteral("oldvipno"), Qt::CaseInsensitive));
    if (!isPostgreSQL())
        return;  // SQLite does not hold texts to a declared width
    EXPECT_EQ(postgresWidth(QStringLiteral("matlist"), QStringLiteral("mattype")), 20);
    // Already at 30 before the start, so this column has to come through unchanged.
    EXPECT_EQ(postgresWidth(QStringLiteral("vcardlog"), QStringLiteral("cardno")), 30);
    EXPECT_EQ(postgresWidth(QStringLiteral("vcardlog"), QStringLiteral("remark")), 200);  // never narrowed

    // Every later connect: no table change at all, so another program that
    // reads the tables in a long transaction holds no connect up.
    basADODB::gCnn.execute(QStringLiteral("CREATE TABLE ddl_seen (tag text)"));
    // The function notes the tag of a finished schema command in ddl_seen. Event triggers do not
    // fire for commands on event triggers themselves, so the table is still empty once the trigger
    // below is in place.
    basADODB::gCnn.execute(QStringLiteral("CREATE FUNCTION note_ddl() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
                                          "BEGIN INSERT INTO ddl_seen VALUES (tg_tag); END $$"));
    basADODB::gCnn.execute(QStringLiteral("CREATE EVENT TRIGGER note_ddl ON ddl_command_end EXECUTE FUNCTION note_ddl()"));
    platform::AdoConnection reader = openAnother();
    // Inside a transaction PostgreSQL holds the read locks of these selects until it ends. A
    // change of one of the three tables needs an exclusive lock and would have to wait for the
    // reader.
    reader.beginTrans();
    for (const char* table : {"MATLIST", "VIPPointI", "vcardlog"})
        reader.execute(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table));
    // A change of a table would wait on the reader's lock for the whole
    // time-out: a long one, so that only such a wait reaches it, never a
    // busy machine's few seconds.
    constexpr int kLockWaitSeconds = 30;
    basADODB::gCnn.setCommandTimeout(kLockWaitSeconds);
    QElapsedTimer timer;
    timer.start();
    fdQM3::InitQM3();
    // The time-out is in seconds and the timer counts milliseconds, hence the factor: the start
    // must take less than 30000.
    EXPECT_LT(timer.elapsed(), kLockWaitSeconds * 1000);
    // Gives the read locks back, so that nothing later in the test has to wait for them.
    reader.rollbackTrans();
    // The time alone would miss a change to a table the reader does not hold, or one that failed
    // quickly into the log of a different step; the count catches schema commands that went
    // through at once.
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT count(*) FROM ddl_seen")).value(0).toInt(), 0);
}

// Registers the suite for both engines; inside a test isPostgreSQL tells which of them is running.
INSTANTIATE_TEST_SUITE_P(Engines, InitQM3Test, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
