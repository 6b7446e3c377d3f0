#include <FileCopy.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

}  // namespace
