/*
 * Prepares the process-wide state that a transfer cycle reads, runs the cycle on a clock moved by
 * hand, and gives tests the file and server helpers they check it with. Program name, build, log
 * paths and connection settings are globals, so SetUp points them at the test's folder and
 * TearDown clears the stored values and resets the connection. The cycle reports through two
 * callbacks, which collect its grid rows and turn its pauses into clock steps. The FTP server
 * starts only when a test first asks for it, and its port then goes into the shared connection.
 */
#include "CycleFixture.h"

#include <Clock.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>
#include <basFTP.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>


namespace testsupport {

namespace {

// Programs are stored under upper-case file names, versions under the bare family name, so a new
// test program needs an entry in each list or its values carry over into later tests.
void clearServiceValues()
{
    using platform::SettingsStore::remove;
    for (const char* name : {"UPD1.EXE", "UPD2.EXE", "UPD3.EXE", "UPD9.EXE", "UPD_POS.EXE", "UPDX.EXE", "UPD_A.EXE",
                             "UPD_B.EXE", "UPD_POS_2.EXE", "UPD_POS_3.EXE"})
        remove(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), QString::fromLatin1(name));
    for (const char* family : {"UPD", "UPD_POS", "UPDX", "UPD_A", "UPD_B"})
        remove(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"), QString::fromLatin1(family));
    remove(QStringLiteral("Harbex"), QStringLiteral("Tolvix"), QStringLiteral("ExecDate"));
    remove(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"));
}

}  // namespace

void UpdateServiceTest::SetUp()
{
    ProgramFolderTest::SetUp();
    platform::Paths::setProgramName(QStringLiteral("Tolvix"));
    basBase::gBuild = basBase::ProgramBuild::tolvix();
    basBase::gIniFile = path(QStringLiteral("Tolvix.INI"));
    basBase::gLogFile = path(QStringLiteral("Tolvix.LOG"));
    basBase::gErrFile = path(QStringLiteral("Tolvix.ERR"));
    basFTP::gConnection.connectTimeoutMs = 5000;
    basFTP::gConnection.responseTimeoutMs = 5000;
    clearServiceValues();
    cycle.toLogGrid = [this](const QString&, const QString& text, bool red) {
        gridRows.append((red ? QStringLiteral("!") : QString()) + text);
    };
    // No real time passes here. The 3000 ms pause is told apart by its length alone, and
    // duringSettle runs before the clock moves, so its file changes happen while the clock still
    // shows the pause's start.
    cycle.pause = [this](int milliseconds) {
        pausedMs += milliseconds;
        if (milliseconds == 3000 && duringSettle)
            duringSettle();
        platform::Clock::advance(milliseconds);
    };
}

void UpdateServiceTest::TearDown()
{
    clearServiceValues();
    // A fresh Connection drops the test's port and timeouts, so the next test does not inherit a
    // port whose server is gone.
    basFTP::gConnection = basFTP::Connection();
    server_.reset();
    basBase::gIniFile.clear();
    ProgramFolderTest::TearDown();
}

// The port is set only at the first call, which therefore replaces one a test had set for a server
// of its own.
FtpServer& UpdateServiceTest::server()
{
    if (!server_) {
        server_ = std::make_unique<FtpServer>();
        EXPECT_TRUE(server_->isRunning());
        basFTP::gConnection.controlPort = server_->port();
    }
    return *server_;
}

update_service::CycleSettings UpdateServiceTest::settings() const
{
    update_service::CycleSettings result;
    result.host = FtpServer::host();
    result.user = FtpServer::user();
    result.password = FtpServer::password();
    return result;
}

QString UpdateServiceTest::makeFolder(const QString& name) const
{
    QDir(folder.path()).mkpath(name);
    return path(name);
}

QStringList UpdateServiceTest::results() const
{
    QStringList list;
    for (const auto& row : cycle.fileList())
        list.append(row.name + u'=' + row.result);
    return list;
}

QString UpdateServiceTest::storePath(const QString& name) const
{
    return store.filePath(name);
}

QString UpdateServiceTest::makeStoreFolder(const QString& name) const
{
    QDir(store.path()).mkpath(name);
    return storePath(name);
}

QByteArray UpdateServiceTest::storeBytes(const QString& name) const
{
    QFile file(storePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void UpdateServiceTest::writeStoreBytes(const QString& name, const QByteArray& bytes) const
{
    QFile file(storePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void UpdateServiceTest::writeServerFile(const QString& relative, const QByteArray& bytes)
{
    // For "MENU/menu.csv" this makes "MENU"; a bare name gives ".", the root itself.
    QDir(server().root()).mkpath(QFileInfo(relative).path());
    ASSERT_TRUE(server().writeRawName(QFile::encodeName(relative), bytes));
}

QByteArray argumentRecorder(const QString& argsFile)
{
    // The shell's printf repeats its format for each argument: called with a and b, the script
    // writes 2, a and b on three lines. The path stands in single quotes, so it must not contain
    // one.
    return "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + QFile::encodeName(argsFile) + "'\n";
}

bool waitForFile(const QString& path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A shell redirection creates its file empty before the command writes, so existence alone
        // would be too early a sign.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

QStringList filesBeneath(const QString& folder)
{
    QStringList files;
    QDirIterator each(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (each.hasNext())
        files.append(QDir(folder).relativeFilePath(each.next()));
    // QDirIterator promises no order; sorting lets tests compare whole lists.
    files.sort();
    return files;
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace testsupport
