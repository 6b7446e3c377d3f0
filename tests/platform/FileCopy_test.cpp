#include "SmallDisk.h"

#include <FileCopy.h>
#include <FolderHandle.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FileCopy, TheCopyKeepsTimeAndRightsOfTheSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("ZAN_PF")), target = dir.filePath(QStringLiteral("old"));
    write(source, "new program");
    write(target, "old program, longer than the new one");
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDateTime stamp(QDate(2024, 1, 2), QTime(3, 4, 5));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QString why;
    ASSERT_TRUE(FileCopy::copyReplacing(source, target, &why)) << why.toStdString();
    EXPECT_EQ(read(target), QByteArray("new program"));
    EXPECT_EQ(QFileInfo(target).lastModified(), stamp);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

// A copy belongs to whoever copies: made by a program running as root, a
// copy that took another account's set-user-id bit would be a root program.
// It takes the permission bits alone.
TEST(FileCopy, TheCopyTakesThePermissionBitsAlone)
{
    const struct {
        mode_t source;
        mode_t copy;
    } cases[] = {{06755, 0755}, {02640, 0640}, {01777, 0777}, {0750, 0750}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.source, 8).toStdString());
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("tool")), target = dir.filePath(QStringLiteral("copy"));
        write(source, "#!/bin/sh\nid\n");
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), c.source), 0);
        QString why;
        ASSERT_TRUE(FileCopy::copyReplacing(source, target, &why)) << why.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.copy);
    }
}

TEST(FileCopy, AFailedCopyLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("ZAN_PF"));
    write(target, "working program");

    // A source that opens and then fails to read.
    QString why;
    EXPECT_FALSE(FileCopy::copyReplacing(QStringLiteral("/proc/self/mem"), target, &why));
    EXPECT_FALSE(FileCopy::copyReplacing(dir.filePath(QStringLiteral("missing")), target, &why));
    EXPECT_FALSE(FileCopy::copyReplacing(dir.path(), target, &why));
    EXPECT_EQ(read(target), QByteArray("working program"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ZAN_PF")})
        << "no temporary file stays behind";
}

// A file moved onto another disk (a backup folder there) is copied and its
// name removed; what is copied is the file that was checked, read through
// its own descriptor: a link or a pipe laid at its name since is refused at
// once (never followed, never waited on), and another file put under the
// name stays where it is. Nothing lands in the target but the file itself.
struct AcrossDisksCase {
    const char* label;
    // Lays what lies at the name when the move runs; the sent file is
    // renamed away, not removed, so that its inode is not used again.
    std::function<void(const QString& at)> replace;
    FileCopy::Moved moved;
};

void PrintTo(const AcrossDisksCase& c, std::ostream* out)
{
    *out << c.label;
}

class MoveAcrossDisks : public ::testing::TestWithParam<AcrossDisksCase> {};

TEST_P(MoveAcrossDisks, MovesOnlyTheCheckedRegularFile)
{
    const AcrossDisksCase& c = GetParam();
    testsupport::SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    QTemporaryDir dir;
    const QString name = QStringLiteral("a.txt"), at = dir.filePath(name);
    const QString secret = dir.filePath(QStringLiteral("Tolvix.INI"));
    write(secret, "FTPPwd=s3cret");
    write(at, "order");
    struct stat sent {};
    ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &sent), 0);
    if (c.replace)
        c.replace(at);
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &before), 0);

    const FolderHandle from(dir.path()), to(disk.path());
    ASSERT_TRUE(from.isOpen() && to.isOpen());
    ASSERT_FALSE(from.moveTo(name, to, name));
    ASSERT_EQ(errno, EXDEV) << "the target is on another disk";
    auto move = std::async(std::launch::async, [&] { return FileCopy::moveAcrossDisks(from, name, to, sent); });
    if (move.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        ::close(::open(QFile::encodeName(at).constData(), O_WRONLY | O_NONBLOCK));  // lets a waiting reader go
        move.wait();
        FAIL() << "the move waited on what lies at the name";
    }
    EXPECT_EQ(move.get(), c.moved);

    const QStringList landed = QDir(disk.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    struct stat after {};
    if (c.moved == FileCopy::Moved::Yes) {
        EXPECT_EQ(landed, QStringList{name});
        EXPECT_EQ(read(QDir(disk.path()).filePath(name)), QByteArray("order"));
        EXPECT_NE(::lstat(QFile::encodeName(at).constData(), &after), 0) << "the name left its folder";
    } else {
        EXPECT_EQ(landed, QStringList());
        ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &after), 0) << "what lies at the name stays";
        EXPECT_TRUE(sameFile(after, before));
    }
    EXPECT_EQ(read(secret), QByteArray("FTPPwd=s3cret"));
}

INSTANTIATE_TEST_SUITE_P(
    WhatLiesAtTheName, MoveAcrossDisks,
    ::testing::Values(
        AcrossDisksCase{"TheSentFile", nullptr, FileCopy::Moved::Yes},
        AcrossDisksCase{"ALinkToTheSettings",
                        [](const QString& at) {
                            QFile::rename(at, at + QStringLiteral(".sent"));
                            QFile::link(QFileInfo(at).dir().filePath(QStringLiteral("Tolvix.INI")), at);
                        },
                        FileCopy::Moved::NotRegular},
        AcrossDisksCase{"APipe",
                        [](const QString& at) {
                            QFile::rename(at, at + QStringLiteral(".sent"));
                            ::mkfifo(QFile::encodeName(at).constData(), 0600);
                        },
                        FileCopy::Moved::NotRegular},
        AcrossDisksCase{"AnotherFile",
                        [](const QString& at) {
                            QFile::rename(at, at + QStringLiteral(".sent"));
                            write(QFileInfo(at).dir().filePath(QStringLiteral("other")), "newer");
                            QFile::rename(QFileInfo(at).dir().filePath(QStringLiteral("other")), at);
                        },
                        FileCopy::Moved::No}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
