// The menu and rights database's backup on both engines: one file per table
// with its exact bytes, the stored passwords as they are, files readable by
// their owner only, a table without rows leaving its older file; a database
// that cannot be reached, a folder that cannot be made and a missing table.
#include <Databases.h>

#include <fdQM3_DayFiles.h>

#include <AdoRecordset.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace testsupport {
namespace {

// Fills a menu and rights database with known rows, runs fdQM3::DailyNRMenuBackup and compares the
// folder it leaves, byte for byte. The backup finds its database through the global
// basBase::gMenuCnStr, which SetUp points at the test database, the failure test changes and
// restores, and TearDown clears. The rows go in through basADODB::gCnn, which works on the same
// database, so fillMenuAndRights has to run before a backup that should write files.
const QDateTime kStamp(QDate(2024, 3, 5), QTime(21, 30, 5));

// Adds the menu and rights tables to the store database, so that one database plays both parts.
// The application log therefore stays reachable through gCnn even when gMenuCnStr points
// elsewhere.
class MenuRightsBackupTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A fatal failure or a skip in the base set-up only returns from that function. Without
        // this check the tables would be created on a database that is not ready.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The store database is also the menu and rights database here, as
        // in a store with one server.
        createTablesFromFile(basADODB::gCnn, QStringLiteral(FIXTURE_DIR "/nrmenu.sql"));
        // Has to be set before a backup runs, as DailyNRMenuBackup takes only the folder as its
        // argument.
        basBase::gMenuCnStr = database.connectionText;
    }
    void TearDown() override
    {
        // Cleared before the base class takes the database down, so that no later test picks up
        // the text of a database that is gone.
        basBase::gMenuCnStr.clear();
        StoreDatabaseTest::TearDown();
    }

    // Builds one question mark for each column, so three columns give VALUES (?,?,?), and binds
    // the values in the same order. Both lists need the same length. Binding lets names with
    // quotes and commas through unchanged.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                               values);
    }

    void fillMenuAndRights()
    {
        // An invalid QVariant is bound as NULL. It is used for FreezeDate, which the backup has to
        // write as a bare NULL.
        const QVariant none;
        // The name holds a comma and single quotes, so the file line is right only if the field is
        // quoted and its quotes doubled.
        insert(QStringLiteral("NR_APSYS"), {"APID", "APName", "ADOCntStr", "DBPWD", "DBServer", "DBName"},
               {"QM3", "後台, 'QM'", "Driver={PostgreSQL Unicode};Server=pos;", "7A2F3C", "pos", "store"});
        insert(QStringLiteral("NR_MENU"), {"APID", "MenuNo", "Caption"}, {"QM3", 1, "日結作業"});
        insert(QStringLiteral("NR_MENUITEM"), {"APID", "MenuNo", "ItemNo", "ProgID"}, {"QM3", 1, 2, "QM0209"});
        insert(QStringLiteral("NR_PROG"), {"APID", "ProgID", "ProgName", "ProgType"}, {"QM3", "QM0209", "日結", "F"});
        insert(QStringLiteral("xxCODETYPE"), {"CodeType", "CodeDscp", "SysFlag", "CodeLen"}, {"KPTYPE", "出單站", "Y", 2});
        insert(QStringLiteral("xxCODE"), {"CodeType", "Code", "Dscp"}, {"KPTYPE", "K1", "熱廚"});
        insert(QStringLiteral("xxPARAM"), {"ParamID", "ParamValue"}, {"StoreName", "本店"});
        // This row is there to be left out: the xxPARAM file may hold the store name only.
        insert(QStringLiteral("xxPARAM"), {"ParamID", "ParamValue"}, {"HiB2BPwd", "60487192"});
        insert(QStringLiteral("NR_USER"), {"GrpID", "UserID", "UserName", "UserPwd", "PwdUpdDate", "FreezeDate"},
               {"KITCHEN", "U01", "王小明", "2F0030003C00", kStamp, none});
        insert(QStringLiteral("NR_RIGHT"), {"GrpID", "APID", "ProgID", "RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag"},
               {"KITCHEN", "QM3", "QM0209", "Y", "N", "N", "N", "Y", "Y", "N"});
    }

    // Hidden files are listed too, so a leftover temporary file would show even with a dot in
    // front. A folder that does not exist gives an empty list, not an error.
    QStringList files(const QString& folder) const
    {
        QStringList names = QDir(path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // Keeps only the nine permission bits. A file that cannot be examined gives -1, which never
    // equals 0600.
    static int modeOf(const QString& file)
    {
        struct stat info{};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
};

TEST_P(MenuRightsBackupTest, EveryTableWithRowsGetsItsFileAsStored)
{
    fillMenuAndRights();
    ASSERT_TRUE(fdQM3::DailyNRMenuBackup(path(QStringLiteral("NRBAK"))));  // the folder is made
    QStringList expected{"NR_APSYS.TXT", "NR_MENU.TXT", "NR_MENUITEM.TXT", "NR_PROG.TXT", "xxCODETYPE.TXT",
                         "xxCODE.TXT",   "xxPARAM.TXT", "NR_USER.TXT",     "NR_RIGHT.TXT"};
    // Sorted by the same rule as files(), which matters because the names mix capitals and small
    // letters.
    expected.sort();
    EXPECT_EQ(files(QStringLiteral("NRBAK")), expected) << "no file for the empty NR_GRP, no temporary file left";
    for (const QString& name : expected)
        EXPECT_EQ(modeOf(path(QStringLiteral("NRBAK/") + name)), 0600) << name.toStdString();

    // The expected text is encoded like the files, so the comparison also covers the code page and
    // the CR LF line ends.
    auto bytes = [](const QString& text) { return platform::Cp950::encode(text); };
    // Shows the forms of a field: text in quotes, a column never filled as '', a date as quoted
    // year/month/day with its time, and a missing date as NULL without quotes. The password text
    // is copied as it is stored.
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_USER.TXT")),
              bytes(QStringLiteral("GrpID,UserID,UserName,UserPwd,LoginWS,PwdUpdDate,FreezeDate,Remark\r\n"
                                   "'KITCHEN','U01','王小明','2F0030003C00','','2024/03/05 21:30:05',NULL,''\r\n")));
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_APSYS.TXT")),
              bytes(QStringLiteral("APID,APName,ServerPath,ClientPath,ClientEXEPath,ADOCntStr,DBPWD,DBServer,DBName,Remark\r\n"
                                   "'QM3','後台, ''QM''','','','','Driver={PostgreSQL Unicode};Server=pos;','7A2F3C',"
                                   "'pos','store',''\r\n")));
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_RIGHT.TXT")),
              bytes(QStringLiteral("GrpID,APID,ProgID,RFlag,AFlag,DFlag,UFlag,QFlag,PFlag,CFlag,Remark\r\n"
                                   "'KITCHEN','QM3','QM0209','Y','N','N','N','Y','Y','N',''\r\n")));
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/xxPARAM.TXT")),
              bytes(QStringLiteral("ParamID,ParamName,ParamValue,Remark\r\n'StoreName','','本店',''\r\n")))
        << "the SMS gateway's password stays out";
    // A number such as MenuNo is written without quotes.
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_MENU.TXT")),
              bytes(QStringLiteral("APID,MenuNo,Caption,Remark\r\n'QM3',1,'日結作業',''\r\n")));

    // A second run replaces each file; a table without rows leaves its
    // older file as it was.
    writeBytes(QStringLiteral("NRBAK/NR_GRP.TXT"), "older groups");
    basADODB::gCnn.execute(QStringLiteral("UPDATE NR_MENU SET Caption = '交班作業'"));
    // This time the folder already exists, which must not count as a failure.
    ASSERT_TRUE(fdQM3::DailyNRMenuBackup(path(QStringLiteral("NRBAK"))));
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_GRP.TXT")), QByteArray("older groups"));
    EXPECT_EQ(readBytes(QStringLiteral("NRBAK/NR_MENU.TXT")),
              bytes(QStringLiteral("APID,MenuNo,Caption,Remark\r\n'QM3',1,'交班作業',''\r\n")));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_P(MenuRightsBackupTest, AnUnreachableDatabaseAFolderThatCannotBeMadeAndAMissingTable)
{
    fillMenuAndRights();
    // A folder whose parent does not exist: nothing, no message.
    EXPECT_FALSE(fdQM3::DailyNRMenuBackup(path(QStringLiteral("no/such/NRBAK"))));
    // Only the last level of the folder is ever made. With its parents missing, the routine leaves
    // nothing behind, not even the first level.
    EXPECT_FALSE(QDir(path(QStringLiteral("no"))).exists());

    // The menu and rights database not reached: one application-log row.
    basBase::gMenuCnStr = QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") +
                          path(QStringLiteral("gone/menu.db")) + u';';
    // SQLite creates a missing database file but not a missing folder, so the connection fails
    // whichever engine this run uses.
    EXPECT_FALSE(fdQM3::DailyNRMenuBackup(path(QStringLiteral("NRBAK"))));
    EXPECT_EQ(files(QStringLiteral("NRBAK")), QStringList());
    platform::AdoRecordset logged = basADODB::gCnn.execute(
        QStringLiteral("SELECT ProgID, LogMsg FROM xxAPLOG WHERE ActionID = 'DailyNRMenuBackup'"));
    // Stops the test here if no row was logged, as the next line reads a value from it.
    ASSERT_FALSE(logged.eof());
    EXPECT_EQ(vb::CStr(logged.value(QStringLiteral("LogMsg"))), QStringLiteral("Connect_NRMENU_Fail"));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // A table missing from the database: the error under the routine's
    // name; the files written before it stay.
    basBase::gMenuCnStr = database.connectionText;
    // Of the tables with rows, NR_PROG comes fourth in the order of the backup. The three before
    // it are already written when the error occurs, and nothing after it is.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE NR_PROG"));
    EXPECT_FALSE(fdQM3::DailyNRMenuBackup(path(QStringLiteral("NRBAK"))));
    EXPECT_EQ(files(QStringLiteral("NRBAK")), (QStringList{"NR_APSYS.TXT", "NR_MENU.TXT", "NR_MENUITEM.TXT"}));
    // Has to be a fatal check, because the next line reads the first message.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("處理程序: (fdQM3_DailyNRMenuBackup)")));
}

INSTANTIATE_TEST_SUITE_P(Engines, MenuRightsBackupTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
