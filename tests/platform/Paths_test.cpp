#include <Paths.h>
#include <SingleInstance.h>

#include "OtherAccount.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;

TEST(Paths, BackslashesAreSeparators)
{
    struct Case {
        QString folder, name, joined;
    } cases[] = {
        {QStringLiteral("/opt/zan"), QStringLiteral("ZAN.INI"), QStringLiteral("/opt/zan/ZAN.INI")},
        {QStringLiteral("/opt/zan/"), QStringLiteral("\\LOG\\ZAN.LOG"), QStringLiteral("/opt/zan/LOG/ZAN.LOG")},
        {QStringLiteral("C:\\ZAN"), QStringLiteral("ItemB.txt"), QStringLiteral("C:/ZAN/ItemB.txt")},
        {QString(), QStringLiteral("a\\b"), QStringLiteral("a/b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::join(c.folder, c.name), c.joined);
    EXPECT_EQ(Paths::normalized(QStringLiteral("\\\\server\\share\\x")), QStringLiteral("//server/share/x"));
}

TEST(Paths, FixedFileNamesAreFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Log"));
    QFile(dir.filePath(QStringLiteral("itemb.TXT"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("Log/zan.ini"))).open(QIODevice::WriteOnly);

    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("ItemB.txt")), dir.filePath(QStringLiteral("itemb.TXT")));
    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("LOG")), dir.filePath(QStringLiteral("Log")));
    EXPECT_EQ(Paths::findNoCase(dir.path(), QStringLiteral("none.txt")), QString());
    EXPECT_EQ(Paths::resolveNoCase(dir.path() + QStringLiteral("\\LOG\\ZAN.INI")), dir.filePath(QStringLiteral("Log/zan.ini")));
    EXPECT_EQ(Paths::resolveNoCase(dir.path() + QStringLiteral("/LOG/new.ini")), dir.path() + QStringLiteral("/LOG/new.ini"));
}

TEST(SingleInstance, ASecondCopyOfTheSameProgramIsRefused)
{
    QTemporaryDir dir;
    SingleInstance first(QStringLiteral("ZAN"), dir.path());
    SingleInstance second(QStringLiteral("ZAN"), dir.path());
    SingleInstance other(QStringLiteral("ZAN_PF"), dir.path());
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(first.acquire()) << "asking again keeps the lock";
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(second.failure(), QString()) << "another copy runs: no fault";
    EXPECT_TRUE(other.acquire());
    EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("ZAN"), dir.path()), QCoreApplication::applicationPid());
}

// A lock file that no living process holds never stops a start, whatever it
// says: the copy that wrote it crashed, it names another machine, or it
// holds garbage. Once that start ends, the next one starts too.
TEST(SingleInstance, ALockFileNoProcessHoldsNeverStopsAStart)
{
    struct Case {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"a copy that crashed", "999999\nTolvix\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
        {"another machine", QByteArray::number(QCoreApplication::applicationPid()) + "\nTolvix\nkitchen-pc-2\n"},
        {"garbage", QByteArray("\x00\xff garbage \x01", 13)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile planted(dir.filePath(QStringLiteral(".Tolvix.lock")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly) && planted.write(c.contents) == c.contents.size());
        planted.close();
        EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("Tolvix"), dir.path()), 0);
        {
            SingleInstance start(QStringLiteral("Tolvix"), dir.path());
            EXPECT_TRUE(start.acquire()) << start.failure().toStdString();
            EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("Tolvix"), dir.path()), QCoreApplication::applicationPid());
        }
        SingleInstance next(QStringLiteral("Tolvix"), dir.path());
        EXPECT_TRUE(next.acquire());
    }
}

// What another hand laid at the lock file's name is never written through:
// a link to another file, a second name of another file, a pipe. The start
// takes a lock file of its own in its place, and the other file keeps its
// bytes.
TEST(SingleInstance, WhatLiesAtTheLockNameIsNeverWrittenThrough)
{
    const QByteArray kept("the other file's bytes\n");
    const auto link = [](const QString& other, const QString& name) {
        return QFile::link(other, name);
    };
    const auto secondName = [](const QString& other, const QString& name) {
        return ::link(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0;
    };
    const auto pipe = [](const QString&, const QString& name) {
        return ::mkfifo(QFile::encodeName(name).constData(), 0644) == 0;
    };
    struct Case {
        const char* what;
        std::function<bool(const QString&, const QString&)> lay;
    } cases[] = {{"a link", link}, {"a second name", secondName}, {"a pipe", pipe}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("settings.ini"));
        const QString name = dir.filePath(QStringLiteral(".Tolvix.lock"));
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        ASSERT_TRUE(c.lay(other, name));
        {
            SingleInstance start(QStringLiteral("Tolvix"), dir.path());
            EXPECT_TRUE(start.acquire()) << start.failure().toStdString();
            EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("Tolvix"), dir.path()), QCoreApplication::applicationPid());
            struct stat named {};
            ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &named), 0);
            EXPECT_TRUE(S_ISREG(named.st_mode) && named.st_nlink == 1);
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kept);
    }
}

// The lock is let go when the process that holds it ends, however it ends:
// a holder killed with SIGKILL (its lock file this user's, 0600, as the
// programs make it) does not stop the next start.
TEST(SingleInstance, AHolderKilledHardLeavesNoLockBehind)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral(".ZAN_PF.lock"));
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import fcntl, os, sys, time\n"
                                                       "f = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o600)\n"
                                                       "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                                       "time.sleep(60)\n"),
                  file});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(testsupport::waitFor([&] { return SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()) != 0; }, 10000));
    SingleInstance refused(QStringLiteral("ZAN_PF"), dir.path());
    EXPECT_FALSE(refused.acquire());
    EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()), -1) << "held, by a holder that names none";
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()), 0);
    EXPECT_TRUE(refused.acquire());
}

// Another local account that can open a lock file can lock it (flock needs
// no more than a read-only descriptor) and keep every start out: a lock file
// left open to others (0644, as an older version left it after a kill) or
// of another owner is replaced by one of this user's own, mode 0600, never
// obeyed. The other account is a child that drops to uid 65534.
TEST(SingleInstance, OnlyThisUsersOwnLockFileIsObeyed)
{
    if (!testsupport::OtherAccount::canBePlayed())
        GTEST_SKIP() << testsupport::OtherAccount::skipReason().toStdString();
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
    } cases[] = {{"this user's file opened to others", 0644, false}, {"another account's file", 0600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString file = dir.filePath(QStringLiteral(".Tolvix.lock"));
        const QByteArray left = "642\nTolvix\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        QFile planted(file);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly) && planted.write(left) == left.size());
        planted.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        QProcess other;
        testsupport::OtherAccount::lockFile(other, file);
        ASSERT_TRUE(other.waitForReadyRead(10000));
        ASSERT_TRUE(other.readAll().startsWith("held")) << "the other account holds the lock";
        EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("Tolvix"), dir.path()), 0) << "no copy of ours runs";
        {
            SingleInstance start(QStringLiteral("Tolvix"), dir.path());
            EXPECT_TRUE(start.acquire()) << start.failure().toStdString();
            struct stat named {};
            ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &named), 0);
            EXPECT_EQ(named.st_uid, ::geteuid());
            EXPECT_EQ(named.st_mode & 07777, 0600u);
            EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("Tolvix"), dir.path()), QCoreApplication::applicationPid());
        }
        other.kill();
        other.waitForFinished();
    }
}

const bool holderRegistered = testsupport::registerChildRoutine(
    QStringLiteral("hold-single-instance"), [](const QStringList& arguments) {
        SingleInstance instance(arguments.value(0), arguments.value(1));
        if (!instance.acquire())
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        ::sleep(60);
        return 0;
    });

// A running copy whose lock file was removed or renamed under it still holds
// its lock on the file it opened: the next start finds it among this user's
// processes and ends as it would on the named file, until that copy ends.
TEST(SingleInstance, ALockFileTakenFromItsNameStillKeepsASecondCopyOut)
{
    const std::function<bool(const QString&)> removed = [](const QString& name) { return QFile::remove(name); };
    const std::function<bool(const QString&)> renamed = [](const QString& name) {
        return QFile::rename(name, name + QStringLiteral(".old"));
    };
    const struct {
        const char* what;
        std::function<bool(const QString&)> take;
    } cases[] = {{"removed", removed}, {"renamed", renamed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QProcess running;
        testsupport::startChild(running, QStringLiteral("hold-single-instance"), {QStringLiteral("ZAN_PF"), dir.path()});
        ASSERT_TRUE(testsupport::waitFor([&] { return SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()) > 0; },
                                         20000));
        ASSERT_TRUE(c.take(dir.filePath(QStringLiteral(".ZAN_PF.lock"))));

        SingleInstance second(QStringLiteral("ZAN_PF"), dir.path());
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(second.failure(), QString()) << "another copy runs: no fault";
        EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()), running.processId());

        running.kill();
        running.waitForFinished();
        EXPECT_EQ(SingleInstance::runningCopy(QStringLiteral("ZAN_PF"), dir.path()), 0);
        EXPECT_TRUE(second.acquire());
    }
}

}  // namespace
