// The service's start-up of the library globals from ZAN.INI and the
// roll-over of its logs.
#include <TestSupport.h>

#include <Paths.h>
#include <basBase.h>
#include <bmMain.h>

#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

// Names the program ZAN_PF before each test, because InitZANINI builds the LOG and ERR names from
// the program name, and gives the tests helpers to set PARAM keys and write files of an exact
// size.
class InitZANINITest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The name is set after the base set-up, so nothing done there can replace it.
        ProgramFolderTest::SetUp();
        platform::Paths::setProgramName(QStringLiteral("ZAN_PF"));
    }
    void setIni(const QString& key, const QString& value)
    {
        basBase::WriteINI(path(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), key, value);
    }
    void writeSized(const QString& name, qint64 size) { writeBytes(name, QByteArray(size, 'x')); }
};

TEST_F(InitZANINITest, LogsRollOverOnlyPastTheLimit)
{
    struct Case {
        qint64 size;
        bool rolled;
    };
    // A log of exactly 1024000 bytes stays where it is; one byte more moves it to its backup.
    for (Case c : {Case{1024000, false}, Case{1024001, true}}) {
        SCOPED_TRACE(c.size);
        // A backup left by a rolled case would still have its size where a later case expects 0.
        for (const char* name : {"ZAN_PF_LogBak.txt", "ZAN_PF_ERRBak.txt"})
            QFile::remove(path(QString::fromLatin1(name)));
        writeSized(QStringLiteral("ZAN_PF.LOG"), c.size);
        writeSized(QStringLiteral("ZAN_PF.ERR"), c.size);
        bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder.path());
        EXPECT_EQ(QFile::exists(path(QStringLiteral("ZAN_PF.LOG"))), !c.rolled);
        EXPECT_EQ(QFile::exists(path(QStringLiteral("ZAN_PF.ERR"))), !c.rolled);
        // QFileInfo gives size 0 for a file that doesn't exist, so 0 here means no backup was
        // made, while 1024001 shows that the whole log was kept.
        EXPECT_EQ(QFileInfo(path(QStringLiteral("ZAN_PF_LogBak.txt"))).size(), c.rolled ? c.size : 0);
        EXPECT_EQ(QFileInfo(path(QStringLiteral("ZAN_PF_ERRBak.txt"))).size(), c.rolled ? c.size : 0);
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.LOG.Bak"))));
}

TEST_F(InitZANINITest, LibraryKeysAndTheirDefaults)
{
    setIni(QStringLiteral("CustName"), QStringLiteral("小吃店"));
    setIni(QStringLiteral("PrintCheckLogo"), QStringLiteral("logo.bmp"));
    bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder.path());
    EXPECT_EQ(basBase::gIniFile, path(QStringLiteral("ZAN.INI")));
    EXPECT_EQ(basBase::gLogFile, path(QStringLiteral("ZAN_PF.LOG")));
    EXPECT_EQ(basBase::gErrFile, path(QStringLiteral("ZAN_PF.ERR")));
    EXPECT_EQ(basBase::gCustName, QStringLiteral("小吃店"));
    EXPECT_EQ(basBase::gCalendar, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(basBase::gDateSep, QStringLiteral("/"));
    EXPECT_EQ(basBase::gAmtFmt, QStringLiteral("#,##0"));
    // The path is compared as plain text, so the ".." must stay unresolved.
    EXPECT_EQ(basBase::gPrintCheckLogo, folder.path() + QStringLiteral("/../DAT/logo.bmp"));
    // This test sets no DefUserID, so the user is the login name, cut to 20 characters.
    EXPECT_EQ(basBase::gUserID, basBase::GetWinUserName().left(20));
    EXPECT_EQ(basBase::gDateQuote, QStringLiteral("'"));
}

TEST_F(InitZANINITest, ProgramOfAnotherNameReadsZanIniAndLogsUnderItsOwnName)
{
    // Replaces the name from SetUp; it must come before InitZANINI, which reads it for the log
    // names.
    platform::Paths::setProgramName(QStringLiteral("ZAN_PF2"));
    setIni(QStringLiteral("DefUserID"), QStringLiteral("kitchen"));
    bmMain::InitZANINI(QStringLiteral("ZAN.INI"), folder.path());
    EXPECT_EQ(basBase::gUserID, QStringLiteral("kitchen"));
    EXPECT_EQ(basBase::gLogFile, path(QStringLiteral("ZAN_PF2.LOG")));
    EXPECT_EQ(basBase::gErrFile, path(QStringLiteral("ZAN_PF2.ERR")));
}

}  // namespace
}  // namespace testsupport
