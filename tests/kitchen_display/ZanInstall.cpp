/*
 * Builds an install of ZAN and ZAN_PF in a folder of its own for each test, runs the real programs
 * from it and ends them afterwards. SetUp() copies the programs in, and installStoreAndService()
 * adds the store, ZAN.INI and the folders for print files. Every start goes through launch(),
 * which tells the program by environment variables which files to use for its settings, the texts
 * it shows and the touches it takes. A test then drives a program through those files and reads
 * its log. The processes list owns what the test started; TearDown() also looks for programs that
 * those started themselves.
 */
#include "ZanInstall.h"

#include <AdoConnection.h>
#include <Cp950.h>
#include <IniFile.h>
#include <KitchenAccount.h>
#include <basADODB.h>

#include <QDateTime>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace testsupport {

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// may keep asking for a file that a program has yet to write.
QString readFile(const QString& file, bool cp950)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    return cp950 ? platform::Cp950::decode(bytes) : QString::fromUtf8(bytes);
}

namespace {

// Goes by the program file each process runs, so it also finds programs that another program
// started and that the test has no QProcess for.
QList<qint64> programsRunningFrom(const QString& folder)
{
    QList<qint64> found;
    // The closing slash keeps a neighbour out: without it "/tmp/a" would also match a program in
    // "/tmp/ab".
    const QString inside = QFileInfo(folder).absoluteFilePath() + u'/';
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // /proc also has folders that are no process, such as "sys"; only names that are wholly a
        // number are process ids.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // A zombie has no program file left to name.
        if (program.startsWith(inside))
            found << pid;
    }
    return found;
}

}  // namespace

// Asks with SIGTERM first and gives the programs 10 s to end in order; SIGKILL follows only for
// those still there. The list is read afresh for each round, so a program started in the meantime
// is caught too.
void endProgramsRunningFrom(const QString& folder)
{
    for (int signal : {SIGTERM, SIGKILL}) {
        for (qint64 pid : programsRunningFrom(folder))
            ::kill(pid_t(pid), signal);
        if (waitFor([&] { return programsRunningFrom(folder).isEmpty(); }, 10000))
            break;
    }
}

void ZanInstallTest::SetUp()
{
    ASSERT_TRUE(install.isValid());
    // Each pair is the path of the built program and the name it gets in the install. The programs
    // make their own folder the current one, so each test needs them in a folder of its own.
    for (const auto& [built, name] : {std::pair{ZAN_PROGRAM, "ZAN"}, std::pair{ZAN_PF_PROGRAM, "ZAN_PF"}}) {
        const QString copy = file(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(built), copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void ZanInstallTest::TearDown()
{
    // The lock files lead to programs the test did not start itself, such as the ZAN_PF that ZAN
    // starts. The id must be above 0, since kill() takes 0 and negative numbers as groups of
    // processes, and must not be the test's own, as a test may hold a lock itself.
    for (const char* lock : {".ZAN.lock", ".ZAN_PF.lock"})
        if (const qint64 pid = lockHolder(file(QString::fromLatin1(lock))); pid > 0 && pid != qint64(::getpid()))
            ::kill(pid_t(pid), SIGKILL);
    for (auto& process : processes)
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waiting also collects the ended child, so it does not stay behind as a zombie.
            process->waitForFinished(5000);
        }
    // A ZAN_PF that ZAN started just before holds no lock yet.
    endProgramsRunningFrom(install.path());
}

void ZanInstallTest::installStoreAndService(int refreshSeconds, const QString& store)
{
    const QString storePath = store.isEmpty() ? storeFile() : store;
    {
        // The block ends the connection's life before the rest of the install is written, so the
        // test does not keep it while the programs run.
        platform::AdoConnection made;
        ASSERT_TRUE(basADODB::ConnectADO(basADODB::StoreConnectionText(storePath, {}, {}, {}), made, 10));
        // Read once for both values, so the day and the time stamp cannot fall on either side of
        // midnight.
        const QDateTime now = QDateTime::currentDateTime();
        made.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', ?, ?)"),
                     {now.toString(QStringLiteral("yyyy/MM/dd")), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
    const QString ini = file(QStringLiteral("ZAN.INI"));
    using platform::IniFile::write;
    write(ini, QStringLiteral("PARAM"), QStringLiteral("DataSource"), storePath);
    write(ini, QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("ZAN_PF"), QStringLiteral("Y"));
    write(ini, QStringLiteral("PARAM"), QStringLiteral("RefershTime"), QString::number(refreshSeconds));
    // Four folders, POS1 to POS4, each named to the programs under the key with its number: n = 2
    // makes POS2 and writes KPFileDir2.
    for (int n = 1; n <= 4; ++n) {
        QDir(install.path()).mkpath(QStringLiteral("POS%1").arg(n));
        write(ini, QStringLiteral("Param"), QStringLiteral("KPFileDir%1").arg(n), posFolder(n));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(SAMPLES_DIR "/ItemB.txt"), file(QStringLiteral("ItemB.txt"))));
}

QString ZanInstallTest::passPrinterOnLpt1()
{
    const QString lpt1 = file(QStringLiteral("LPT1.prn"));
    // Opening for writing creates the file, or empties it, and the temporary object closes it at
    // once. A test can therefore read it before anything has been printed.
    EXPECT_TRUE(QFile(lpt1).open(QIODevice::WriteOnly));
    // The same settings.ini that launch() names to every program in ZAN_SETTINGS_FILE.
    QSettings settings(file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Printers/CPrinter/Device"), QStringLiteral("LPT1"));
    settings.setValue(QStringLiteral("Printers/CPrinter/Backend"), QStringLiteral("escpos"));
    settings.setValue(QStringLiteral("Programs/Harbex/Ports/LPT1"), lpt1);
    settings.setValue(QStringLiteral("Programs/Harbex/Ports/OutputFolder"), install.path());
    // Written out now, so that the status below tells of a failed write and a program started next
    // finds the settings on disk.
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
    return lpt1;
}

::testing::AssertionResult ZanInstallTest::shows(const QString& text, int timeoutMs)
{
    // The texts are read again at each look, and any part of them may match: "5" is also found in
    // "15". On failure the message carries all the texts shown and the log.
    if (waitFor([&] { return shownTexts().contains(text); }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never shown: " << text.toStdString() << "\n"
                                         << shownTexts().toStdString() << zanLog().toStdString();
}

QProcess& ZanInstallTest::startZanWithoutDisplay(const QStringList& arguments)
{
    const QString terminal = file(QStringLiteral("stderr.txt"));
    QFile::remove(terminal);
    // Empty values hide the display the test itself may run under. They take effect because
    // launch() puts the caller's variables in last, over its own "offscreen".
    return launch(install.path(), QStringLiteral("ZAN"),
                  {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                   {QStringLiteral("DISPLAY"), QString()},
                   {QStringLiteral("WAYLAND_DISPLAY"), QString()}},
                  arguments, terminal);
}

QProcess& ZanInstallTest::startZan(const QMap<QString, QString>& extraEnvironment, const QStringList& arguments)
{
    return launch(install.path(), QStringLiteral("ZAN"), extraEnvironment, arguments, QString());
}

QProcess& ZanInstallTest::startStation(const QString& name, const QStringList& arguments,
                                       const QMap<QString, QString>& extraEnvironment)
{
    const QString program = stationFile(name, QStringLiteral("ZAN"));
    EXPECT_TRUE(QDir(install.path()).mkpath(name));
    // A second name of the install's program, not a copy: a copy is open for
    // writing while it is made, a program the test starts meanwhile from
    // another thread (an outside writer's sqlite3) inherits it so until its
    // own start, and the station's program then cannot be run ("Text file
    // busy"). The station's program still runs from the station's folder.
    if (!QFileInfo::exists(program)) {
        // A hard link shares the file itself, so the permissions set in SetUp() hold for the
        // station's program too.
        const int linked = ::link(QFile::encodeName(file(QStringLiteral("ZAN"))).constData(),
                                  QFile::encodeName(program).constData());
        EXPECT_EQ(linked, 0) << std::strerror(errno);
    }
    // With the station's folder as its folder, the program gets a shown.txt and a touch.txt of its
    // own, while settings.ini stays the install's and is shared by all stations.
    return launch(file(name), QStringLiteral("ZAN"), extraEnvironment, arguments, QString());
}

QProcess& ZanInstallTest::startService(const QMap<QString, QString>& extraEnvironment)
{
    QMap<QString, QString> environment = extraEnvironment;
    // Put in after the caller's variables, so it replaces any delay given there.
    environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0"));
    return launch(install.path(), QStringLiteral("ZAN_PF"), environment, {}, QString());
}

QProcess& ZanInstallTest::launch(const QString& folder, const QString& program,
                                 const QMap<QString, QString>& extraEnvironment,
                                 const QStringList& arguments, const QString& stderrFile)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), file(QStringLiteral("settings.ini")));
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), QDir(folder).filePath(QStringLiteral("shown.txt")));
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), QDir(folder).filePath(QStringLiteral("touch.txt")));
    // Last, so that a caller can replace any of the values above.
    for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());
    if (underTheKitchensAccount)
        KitchenAccount::startAs(*process, environment);
    else
        testsupport::startWithDefaultSignals(*process);
    // The process takes a copy here, so a variable added to environment after this line would not
    // reach the program.
    process->setProcessEnvironment(environment);
    // Forwarded output goes straight to the test's own, so nobody has to read it for the program
    // to go on. With a file for the errors only standard output is forwarded, which leaves
    // standard error free for the file.
    process->setProcessChannelMode(stderrFile.isEmpty() ? QProcess::ForwardedChannels
                                                        : QProcess::ForwardedOutputChannel);
    if (!stderrFile.isEmpty())
        process->setStandardErrorFile(stderrFile);
    process->setWorkingDirectory(QDir::tempPath());  // the programs make their own folder the current one
    process->start(QDir(folder).filePath(program), arguments);
    EXPECT_TRUE(process->waitForStarted(10000)) << process->errorString().toStdString();
    // Kept even if the start failed, so the caller has a valid reference and TearDown() can look
    // after it. The QProcess stays where it is on the heap when the list grows, so earlier
    // references stay good.
    processes.push_back(std::move(process));
    return *processes.back();
}

void putTouches(const QString& touchFile, const QStringList& lines)
{
    // The program removes the file when it takes the touches. Waiting for that keeps a second set
    // from replacing one not yet read.
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(touchFile); }, 10000)) << "the last touches were never taken";
    // Written under another name and renamed when complete, so the program never reads half a list
    // of touches.
    QFile next(touchFile + QStringLiteral(".new"));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write(lines.join(u'\n').toUtf8() + '\n');
    next.close();
    ASSERT_TRUE(QFile::rename(next.fileName(), touchFile));
}

void ZanInstallTest::touch(const QStringList& lines)
{
    // For the ZAN in the install's own folder; a station reads the touch.txt in its own folder, so
    // its touches go through putTouches() with that path.
    putTouches(file(QStringLiteral("touch.txt")), lines);
}

// Meant for the install's own ZAN: the lock and the log checked below are those in the install's
// folder, not a station's.
void ZanInstallTest::stop(QProcess& process, const char* why)
{
    SCOPED_TRACE(why);
    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000)) << "the program did not end";
    // Without sitting out a wait of its own (the screens connect 30 s after
    // they open); a busy machine has its seconds.
    EXPECT_LT(ending.elapsed(), 10000);
    // A program that SIGTERM simply killed would count as a crash here, so a normal exit with code
    // 0 shows that it caught the signal and ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral(".ZAN.lock")))) << "the lock was not let go";
    const QString log = zanLog();
    // The last places are compared because the log may hold earlier runs. A missing end line gives
    // -1, which is never greater, so it fails as well.
    EXPECT_GT(log.lastIndexOf(QStringLiteral("***Program End***")),
              log.lastIndexOf(QStringLiteral("收到系統結束訊號:SIGTERM")))
        << "the end line follows the stop:\n" << log.toStdString();
}

}  // namespace testsupport
