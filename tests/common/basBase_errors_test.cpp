/*
 * Checks how errors and activity lines reach the log files, what happens when a log passes its
 * size limit or its disk runs short, and how the small text-file routines treat bytes. The error
 * routines take only a procedure name and find the error themselves, so the tests call them inside
 * a catch block. Paths and limits come from the globals gLogFile, gErrFile and gBuild, which a
 * test sets before it writes. The message boxes are collected in shownMessages, so a test can tell
 * a silent failure from one the user sees. Log texts are Cp950 with CR LF line ends, and exact
 * comparisons are made on bytes.
 */
#include "SmallDisk.h"
#include "TestSupport.h"

#include <AppError.h>
#include <Clock.h>
#include <Cp950.h>
#include <Prompts.h>
#include <basBase.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

using platform::AppError;
using testsupport::ProgramFolderTest;

// Adds nothing to the fixture; it gives these tests their own suite name.
class ErrorLog : public ProgramFolderTest {};

void failLogin()
{
    throw AppError(-2147217900, QStringLiteral("Login failed"));
}

// Fixes the entry byte for byte: a two-digit year, the code with its sign, the message indented by
// five spaces and an empty line at the end. Characters outside ASCII are compared in their Cp950
// form.
TEST_F(ErrorLog, LogErrorAppendsTheExactEntryAndShowsNothing)
{
    try {
        failLogin();
    } catch (...) {
        basBase::LogError(QStringLiteral("fmKC03_Timer2_Timer"));
    }
    QByteArray expected = platform::Cp950::encode(QStringLiteral(
        "**記錄時間 - 24/03/05, 14:05:09 \r\n"
        "處理程序: (fmKC03_Timer2_Timer)\r\n"
        "執行錯誤, 代碼: -2147217900\r\n"
        "訊息: \r\n"
        "     Login failed\r\n"
        "\r\n"));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN.ERR")), expected);
    EXPECT_FALSE(expected.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(shownMessages.isEmpty());
}

// The box shows the tail of the log entry: the same text without the first line, which carries the
// time. An empty procedure name leaves empty brackets.
TEST_F(ErrorLog, ShowErrorLogsAndShowsTheEntryWithoutItsDateLine)
{
    // Stands for a long step that failed before it could restore the cursor; ShowError has to
    // clear it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        throw AppError(53, QStringLiteral("File not found"));
    } catch (...) {
        basBase::ShowError(QString());
    }
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_EQ(shownMessages[0], QStringLiteral("處理程序: ()\r\n執行錯誤, 代碼: 53\r\n訊息: \r\n     File not found\r\n\r\n"));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).endsWith(shownMessages[0]));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass of the failed step is cleared";
}

TEST_F(ErrorLog, ShowErrorAskOffersYesAndNoAndReturnsTheAnswer)
{
    // The answers are used in order, Yes for the first box and No for the second.
    messageAnswers = {platform::vbYes, platform::vbNo};
    // Zero is neither answer, so a call that never ran cannot pass for one.
    int first = 0, second = 0;
    try { failLogin(); } catch (...) { first = basBase::ShowErrorAsk(QStringLiteral("frmPrint_cmdPrint_Click")); }
    try { failLogin(); } catch (...) { second = basBase::ShowErrorAsk(QStringLiteral("frmPrint_cmdPrint_Click")); }
    EXPECT_EQ(first, platform::vbYes);
    EXPECT_EQ(second, platform::vbNo);
}

TEST_F(ErrorLog, WithoutAnErrorLogPathNothingIsWrittenButTheBoxStillShows)
{
    basBase::gErrFile.clear();
    try { failLogin(); } catch (...) { basBase::ShowError(QStringLiteral("early")); }
    EXPECT_EQ(shownMessages.size(), 1);
    // The listing covers files of every name, so an entry written under some fallback name would
    // fail here too.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// A standard exception carries no code of its own, but its what() text must still reach the log as
// the message.
TEST_F(ErrorLog, NonLibraryErrorsAreStillLogged)
{
    try {
        throw std::runtime_error("vector too long");
    } catch (...) {
        basBase::LogError(QStringLiteral("LoadPanels"));
    }
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("     vector too long\r\n")));
}

// An entry is the time, " => ", the text and CR LF. A line break inside the text is kept, so one
// entry can fill two lines. Advancing the clock by 1000 ms moves the time from :09 to :10.
TEST_F(ErrorLog, ActivityLogLinesGoToTheProgramLogOrTheGivenFile)
{
    basBase::WriteLog(QStringLiteral("開始服務"));
    platform::Clock::advance(1000);
    basBase::WriteLog(QStringLiteral("two\r\nlines"));
    basBase::WriteLog(QStringLiteral("elsewhere"), path(QStringLiteral("other.log")));
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")),
              QStringLiteral("2024-03-05 14:05:09 => 開始服務\r\n2024-03-05 14:05:10 => two\r\nlines\r\n"));
    EXPECT_EQ(readText(QStringLiteral("other.log")), QStringLiteral("2024-03-05 14:05:10 => elsewhere\r\n"));

    // An empty path is not the same as leaving the argument out: the line does not go to the
    // program log, and the failure is recorded in the error log under WriteLog.
    basBase::WriteLog(QStringLiteral("lost"), QString());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("處理程序: (WriteLog)")));
}

// Roll-over at start-up, per program, at the exact byte boundaries.
struct RollOverCase {
    // Names the two files and also picks the branch of the test that rolls them over.
    const char* program;
    // In bytes, used for the activity log and the error log alike.
    qint64 size;
    bool rolled;
};

// The fixture is an ordinary test class, so the parameter comes in through WithParamInterface.
class RollOver : public ProgramFolderTest, public ::testing::WithParamInterface<RollOverCase> {};

TEST_P(RollOver, RollsOnlyPastTheProgramsLimit)
{
    const RollOverCase& c = GetParam();
    const QString program = QString::fromLatin1(c.program);
    const QString log = program + QStringLiteral(".LOG"), err = program + QStringLiteral(".ERR");
    writeBytes(log, QByteArray(c.size, 'L'));
    writeBytes(err, QByteArray(c.size, 'E'));
    basBase::gLogFile = path(log);
    basBase::gErrFile = path(err);

    QString logBackup, errBackup;
    // The trim routines take their limit in KB, 1000 x 1024 = 1,024,000 bytes, while RollOverFile
    // takes bytes. ZAN keeps a backup of its activity log only, ZAN_PF keeps both, and Tolvix,
    // limited to 100 KB, keeps none. An empty backup name means that no copy is expected.
    if (program == u"ZAN") {
        basBase::TrimLogFile(1000);
        basBase::TrimErrFile(1000);
        logBackup = QStringLiteral("ZAN.LOG.Bak");
    } else if (program == u"ZAN_PF") {
        basBase::RollOverFile(path(log), 1024000, path(QStringLiteral("ZAN_PF_LogBak.txt")));
        basBase::RollOverFile(path(err), 1024000, path(QStringLiteral("ZAN_PF_ERRBak.txt")));
        logBackup = QStringLiteral("ZAN_PF_LogBak.txt");
        errBackup = QStringLiteral("ZAN_PF_ERRBak.txt");
    } else {
        basBase::gBuild = basBase::ProgramBuild::tolvix();
        basBase::TrimLogFile(basBase::gBuild.logLimitKB);
        basBase::TrimErrFile(basBase::gBuild.logLimitKB);
    }

    EXPECT_EQ(QFile::exists(path(log)), !c.rolled);
    EXPECT_EQ(QFile::exists(path(err)), !c.rolled);
    if (!logBackup.isEmpty()) {
        // A backup that does not exist reads as empty, so the size 0 stands for "none made".
        EXPECT_EQ(readBytes(logBackup).size(), c.rolled ? c.size : 0);
    }
    if (!errBackup.isEmpty()) {
        EXPECT_EQ(readBytes(errBackup).size(), c.rolled ? c.size : 0);
    }
    // Counts the files to catch a stray backup. After a roll-over one is left for ZAN, two for
    // ZAN_PF and none for Tolvix; otherwise the two logs are still there.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.rolled ? (logBackup.isEmpty() ? 0 : 1) + (errBackup.isEmpty() ? 0 : 1) : 2);
}

// Each program is tried at exactly its limit, where the file stays, and one byte above it, where
// it goes.
INSTANTIATE_TEST_SUITE_P(ThreePrograms, RollOver,
                         ::testing::Values(RollOverCase{"ZAN", 1024000, false}, RollOverCase{"ZAN", 1024001, true},
                                           RollOverCase{"ZAN_PF", 1024000, false}, RollOverCase{"ZAN_PF", 1024001, true},
                                           RollOverCase{"Tolvix", 102400, false}, RollOverCase{"Tolvix", 102401, true}),
                         [](const auto& info) {
                             // Google Test allows only letters, digits and underscores in these
                             // names, for example ZAN_PF_1024001.
                             return std::string(info.param.program) + "_" + std::to_string(info.param.size);
                         });

// Tolvix runs for months and logs what a server lists: its activity log is
// kept under its limit while it runs, not only at its start, and the other
// programs' logs roll over at their start only.
TEST_F(ErrorLog, TolvixKeepsItsActivityLogUnderItsLimitWhileItRuns)
{
    for (const bool tolvix : {true, false}) {
        SCOPED_TRACE(tolvix ? "Tolvix" : "ZAN");
        basBase::gBuild = tolvix ? basBase::ProgramBuild::tolvix() : basBase::ProgramBuild();
        // Ten bytes below the limit, so the first line written goes past it whatever its exact
        // length.
        writeBytes(QStringLiteral("ZAN.LOG"), QByteArray(basBase::gBuild.logLimitKB * 1024 - 10, 'L'));
        basBase::WriteLog(QStringLiteral("the line that passes the limit"));
        basBase::WriteLog(QStringLiteral("the next line"));
        const QByteArray log = readBytes(QStringLiteral("ZAN.LOG"));
        // After a roll-over only the new short lines are left, well below 1 KB; without one the
        // filling is still there.
        EXPECT_EQ(log.size() < 1024, tolvix) << log.size();
        EXPECT_TRUE(log.endsWith("the next line\r\n"));
    }
}

// Rolled while it runs, Tolvix's activity log loses only what was there
// before: each line, the one that passes the limit too, is in the log after
// its write, and the log never grows past its limit.
TEST_F(ErrorLog, EveryLineTolvixLogsIsInItsLogAfterTheRollOver)
{
    basBase::gBuild = basBase::ProgramBuild::tolvix();
    const qint64 limit = qint64(basBase::gBuild.logLimitKB) * 1024;
    qint64 before = 0;
    bool rolled = false;
    // Each entry takes 42 bytes: 19 for the time, 4 for the arrow, 17 for the text in Cp950 and 2
    // for CR LF. 2438 entries make 102,396 bytes, so entry 2439 would pass 102,400 and starts the
    // log anew. The bound of 10,000 only ends the loop if no roll-over ever comes.
    for (int number = 1; !rolled && number < 10000; ++number) {
        const QString line = QStringLiteral("活動記錄第%1行").arg(number, 5, 10, QLatin1Char('0'));
        basBase::WriteLog(line);
        const QByteArray log = readBytes(QStringLiteral("ZAN.LOG"));
        ASSERT_TRUE(log.endsWith(platform::Cp950::encode(line + QStringLiteral("\r\n")))) << number;
        ASSERT_LE(log.size(), limit) << number;
        // A log smaller than after the previous write shows the roll-over. The two checks above
        // have by then also covered the line that caused it.
        rolled = log.size() < before;
        before = log.size();
    }
    EXPECT_TRUE(rolled);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.LOG.Bak")))) << "Tolvix keeps no copy";
}

// A program that keeps a margin on its disk (Tolvix) writes no log entry
// into it: the entries stop, the disk keeps its room, nothing fails.
TEST_F(ErrorLog, TolvixWritesNoLogEntryIntoItsDisksMargin)
{
    testsupport::SmallDisk disk(2 * 1024 * 1024);
    // Where the small disk cannot be mounted the test is skipped, not failed.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    basBase::gBuild = basBase::ProgramBuild::tolvix();
    // Half the disk is the margin. The 1 MB filler plus the log already written leave less than
    // that free, so the next entries must be refused.
    basBase::gBuild.logKeepFreeBytes = 1024 * 1024;
    basBase::gLogFile = disk.path() + QStringLiteral("/Tolvix.LOG");
    basBase::gErrFile = disk.path() + QStringLiteral("/Tolvix.ERR");
    basBase::WriteLog(QStringLiteral("room enough"));
    QFile filler(disk.path() + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(1024 * 1024, 'F')), 1024 * 1024);
    // Closing flushes the file, so the free space is already reduced when the next entry is tried.
    filler.close();
    basBase::WriteLog(QStringLiteral("into the margin"));
    basBase::LogError(QStringLiteral("into the margin too"));

    QFile log(basBase::gLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    EXPECT_TRUE(written.contains("room enough"));
    EXPECT_FALSE(written.contains("into the margin"));
    // The only entry meant for the error log came after the margin was reached, so that file must
    // not even be created.
    EXPECT_FALSE(QFile::exists(basBase::gErrFile));
}

// A limit that is no number acts as zero, so a file of one byte is already too large.
TEST_F(ErrorLog, TrimWithALimitThatIsNoNumberDeletesAnyFile)
{
    writeBytes(QStringLiteral("ZAN.ERR"), "x");
    basBase::TrimErrFile(QStringLiteral("abc"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.ERR"))));
}

// The log becomes its backup by one rename, so a failure leaves the log
// whole (and says why), and a working roll-over replaces the old backup.
TEST_F(ErrorLog, ARollOverThatCannotMakeTheBackupKeepsTheLog)
{
    // Twice the limit of 1000, which RollOverFile takes in bytes, so both calls below have to try
    // the roll-over.
    const QByteArray entries(2000, 'L');
    writeBytes(QStringLiteral("ZAN_PF.LOG"), entries);
    // A folder with something in it stands where the backup goes.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("ZAN_PF_LogBak.txt/kept")));
    EXPECT_FALSE(basBase::RollOverFile(path(QStringLiteral("ZAN_PF.LOG")), 1000, path(QStringLiteral("ZAN_PF_LogBak.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF.LOG")), entries);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("處理程序: (RollOverFile)")));
    EXPECT_TRUE(shownMessages.isEmpty());

    // With the obstacle gone the same call succeeds, and an ordinary file left as the older backup
    // is overwritten.
    ASSERT_TRUE(QDir(path(QStringLiteral("ZAN_PF_LogBak.txt"))).removeRecursively());
    writeBytes(QStringLiteral("ZAN_PF_LogBak.txt"), "the older backup");
    EXPECT_TRUE(basBase::RollOverFile(path(QStringLiteral("ZAN_PF.LOG")), 1000, path(QStringLiteral("ZAN_PF_LogBak.txt"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.LOG"))));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF_LogBak.txt")), entries);
}

// CR LF ends a line, a lone CR or a zero byte inside it becomes a space, a lone LF is kept, and a
// CR at the very end is dropped. An empty line returns false just like the end of the file, so the
// "z" after one is never reached.
TEST(ReadLine, SplitsLinesTheWayPrintFilesAreRead)
{
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {QByteArray("AB\rC\r\nD"), {"AB C", "D"}},
        {QByteArray("x\0y\r\n", 5), {"x y"}},
        {QByteArray("a\nb\r\n"), {"a\nb"}},
        {QByteArray("end\r"), {"end"}},
        {QByteArray("\r\n\r\nz"), {}},  // an empty line reads as the end
        {QByteArray(), {}},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QList<QByteArray> lines;
        QByteArray line = "unchanged";
        while (basBase::ReadLine(buffer, line))
            lines.append(line);
        EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
    }
}

// A file that is not open gives false, one box and an untouched line. Once it is opened the same
// object reads normally, and the count of boxes stays at one.
TEST_F(ErrorLog, ReadLineOnAFileThatIsNotOpenSaysSo)
{
    writeBytes(QStringLiteral("p.txt"), "line\r\n");
    QFile file(path(QStringLiteral("p.txt")));
    QByteArray line = "unchanged";
    EXPECT_FALSE(basBase::ReadLine(file, line));
    EXPECT_EQ(line, QByteArray("unchanged"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].startsWith(QStringLiteral("處理程序: (ReadLine)"))) << shownMessages[0].toStdString();

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(basBase::ReadLine(file, line));
    EXPECT_EQ(line, QByteArray("line"));
    EXPECT_EQ(shownMessages.size(), 1);
}

TEST_F(ErrorLog, SmallFileRoutines)
{
    // WriteTEXT adds to the file and ends each text with CR LF; the second call must not replace
    // the first.
    basBase::WriteTEXT(QStringLiteral("第一"), path(QStringLiteral("t.txt")));
    basBase::WriteTEXT(QStringLiteral("2"), path(QStringLiteral("t.txt")));
    EXPECT_EQ(readText(QStringLiteral("t.txt")), QStringLiteral("第一\r\n2\r\n"));

    QLineEdit box;
    basBase::TxtLoadFile(path(QStringLiteral("t.txt")), &box);
    EXPECT_EQ(box.text(), QStringLiteral("第一\r\n2\r\n"));
    box.setText(QStringLiteral("新"));
    // TxtSaveFile, by contrast, replaces the whole content and adds no line end.
    basBase::TxtSaveFile(path(QStringLiteral("t.txt")), &box);
    EXPECT_EQ(readBytes(QStringLiteral("t.txt")), platform::Cp950::encode(QStringLiteral("新")));

    basBase::ClearFile(path(QStringLiteral("t.txt")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("t.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("t.txt")).size(), 0);

    // Characters are written as UTF-16, low byte first, so U+4E2D becomes 2D 4E, but the line end
    // is one byte each for CR and LF. The expected length is given because the text contains a
    // zero byte.
    basBase::WriteStrCode(QStringLiteral("A中"), path(QStringLiteral("u.bin")));
    EXPECT_EQ(readBytes(QStringLiteral("u.bin")), QByteArray("A\x00\x2D\x4E\r\n", 6));

    // A missing file shows a box and leaves the text of the control as it was.
    basBase::TxtLoadFile(path(QStringLiteral("missing.txt")), &box);
    EXPECT_EQ(box.text(), QStringLiteral("新"));
    EXPECT_EQ(shownMessages.size(), 1);
}

}  // namespace
