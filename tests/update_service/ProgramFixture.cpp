/*
 * Puts a copy of the built program into a temporary folder, configures it with files, runs it as a
 * separate process and judges it by what it leaves on disk. A test writes Tolvix.INI and the rules
 * in FileSetting.csv, both in CP950, then calls start, polls with waitFor and ends with stop. File
 * names resolve against programFolder, which moveProgramTo changes together with program, so a
 * path taken earlier still points into the old folder.
 */
#include "ProgramFixture.h"

#include <Cp950.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace testsupport {

// A failed ASSERT here makes GoogleTest skip the test body, so tests can rely on programFolder and
// program being set.
void RealProgram::SetUp()
{
    ASSERT_TRUE(folder.isValid());
    programFolder = folder.path();
    program = folder.filePath(QStringLiteral("Tolvix"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVIX_PROGRAM), program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString RealProgram::filePath(const QString& name) const
{
    return QDir(programFolder).filePath(name);
}

// Replaces the whole file and creates missing folders on the way: "OUT/DAILY.csv" makes OUT first.
// A failed open ends only this method; the test goes on.
void RealProgram::write(const QString& name, const QByteArray& bytes)
{
    QDir(programFolder).mkpath(QFileInfo(name).path());
    QFile file(filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray RealProgram::bytes(const QString& name) const
{
    QFile file(filePath(name));
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString RealProgram::text(const QString& name) const
{
    return platform::Cp950::decode(bytes(name));
}

// The extra text lands behind the [PARAM] lines, so each line in it needs its own \r\n.
void RealProgram::writeIni(const QString& extra)
{
    write(QStringLiteral("Tolvix.INI"),
          platform::Cp950::encode(QStringLiteral("[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n"
                                                 "MinCheckTime=1\r\n") +
                                  extra));
}

QByteArray RealProgram::offerSignedUpdate(FtpServer& server, const SigningKey& key)
{
    const QByteArray update = argumentRecorder(filePath(QStringLiteral("update.args")));
    offerSignedUpdate(server, key, update);
    return update;
}

// The parameter hides the member program: these bytes are what is uploaded and signed, not the
// path of the copy under test.
void RealProgram::offerSignedUpdate(FtpServer& server, const SigningKey& key, const QByteArray& program)
{
    EXPECT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    QDir(server.root()).mkpath(QStringLiteral("UPDATE"));
    EXPECT_TRUE(server.writeRawName("UPDATE/UPD1.exe", program));
    EXPECT_TRUE(server.writeRawName("UPDATE/UPD1.exe.manifest", key.manifest(QStringLiteral("UPD1.exe"), program, 1)));
}

// Copies the executable alone; settings, rules and log stay behind, and a process already started
// keeps running from the old folder. Both members change only after the copy succeeded.
void RealProgram::moveProgramTo(const QString& other)
{
    const QString moved = QDir(other).filePath(QStringLiteral("Tolvix"));
    ASSERT_TRUE(QFile::copy(program, moved));
    QFile::setPermissions(moved, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    programFolder = other;
    program = moved;
}

QString RealProgram::storePath(const QString& name) const
{
    return store.filePath(name);
}

QByteArray RealProgram::storeBytes(const QString& name) const
{
    QFile file(storePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Overwrites FileSetting.csv, so a test that needs further rules writes that file again
// afterwards.
QString RealProgram::receiveIntoIn(const QString& remote, const QString& iniExtra)
{
    const QString in = storePath(QStringLiteral("IN"));
    QDir(store.path()).mkpath(QStringLiteral("IN"));
    writeIni(iniExtra);
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("接收,%1,%2,\r\n").arg(remote, in)));
    return in;
}

QString RealProgram::uploadOut(const QString& backup)
{
    QDir(programFolder).mkpath(QStringLiteral("OUT"));
    writeIni(QStringLiteral("BackupDir=%1\r\n").arg(backup));
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(filePath(QStringLiteral("OUT")))));
    return filePath(QStringLiteral("OUT"));
}

void RealProgram::stop(QProcess& process)
{
    // The process must still be running: processId() is 0 otherwise, and kill() with 0 signals the
    // caller's whole process group.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    // Asserted last, since a failed ASSERT returns at once and would skip the kill above.
    ASSERT_TRUE(ended);
}

void RealProgram::setClockOffset(qint64 seconds)
{
    clockOffsetFile = store.filePath(QStringLiteral("clock.offset"));
    QFile file(clockOffsetFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::number(seconds));
}

QProcessEnvironment RealProgram::programEnvironment(int ftpPort) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Lies in folder, not programFolder, so it stays the same file after moveProgramTo.
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), folder.filePath(QStringLiteral("settings.ini")));
    environment.insert(QStringLiteral("TOLVIX_START_DELAY"), QStringLiteral("0"));
    environment.insert(QStringLiteral("TOLVIX_FTP_PORT"), QString::number(ftpPort));
    // Read once at start, so the first setClockOffset must come before it; later calls rewrite the
    // same file.
    if (!clockOffsetFile.isEmpty())
        environment.insert(QStringLiteral("ZAN_CLOCK_OFFSET_FILE"), clockOffsetFile);
    return environment;
}

void RealProgram::start(QProcess& process, int ftpPort, const QStringList& runUnder)
{
    process.setProcessEnvironment(programEnvironment(ftpPort));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    startWithDefaultSignals(process);
    if (runUnder.isEmpty())
        process.start(program, QStringList());
    else
        process.start(runUnder.first(), runUnder.mid(1) + QStringList{program});
    ASSERT_TRUE(process.waitForStarted(10000));
}

bool RealProgram::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    // Asks once more, so that a condition met during the last sleep still counts.
    return done();
}

void RealProgram::runCycles(int ftpPort, int cycles)
{
    QProcess process;
    start(process, ftpPort);
    // Two cycles get 30000 + 2 * 10000 = 50000 ms. An EXPECT, so that stop is still reached after
    // a timeout.
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= cycles; }, 30000 + cycles * 10000));
    stop(process);
}

// Counts over the whole log, earlier runs included, so a test that runs the program again removes
// the log first or compares with the count before. Without a log it gives 0.
int RealProgram::cyclesDone() const
{
    return text(QStringLiteral("Tolvix.LOG")).count(QStringLiteral("***傳送/接收檔案完成***"));
}

}  // namespace testsupport
