// Whole-file replacement (FileIO::replaceContents over StagedFile) on a real
// small disk that is full or read-only: the write fails and the old file
// stays as it was, with nothing left beside it; and the rights and links of
// the files it replaces.
#include <FileIO.h>
#include <SmallDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using platform::FileIO::replaceContents;

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t rightsOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(StagedFile, AFullOrReadOnlyDiskKeepsTheOldFileAndLeavesNothingBeside)
{
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        testsupport::SmallDisk disk(64 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        const QString target = QDir(disk.path()).filePath(QStringLiteral("ZAN.INI"));
        ASSERT_TRUE(replaceContents(target, "[PARAM]\r\nStoreNo=A01\r\n"));
        const QStringList before = namesIn(disk.path());

        ASSERT_TRUE(full ? disk.fill() : disk.setReadOnly(true));
        EXPECT_FALSE(replaceContents(target, "[PARAM]\r\nStoreNo=B02\r\n"));
        EXPECT_EQ(read(target), QByteArray("[PARAM]\r\nStoreNo=A01\r\n"));
        const QStringList withFill{QStringLiteral("ZAN.INI"), QStringLiteral("fill")};
        EXPECT_EQ(namesIn(disk.path()), full ? withFill : before) << "no temporary file left";

        ASSERT_TRUE(full ? disk.makeRoom() : disk.setReadOnly(false));
        EXPECT_TRUE(replaceContents(target, "[PARAM]\r\nStoreNo=B02\r\n"));
        EXPECT_EQ(read(target), QByteArray("[PARAM]\r\nStoreNo=B02\r\n"));
    }
}

TEST(StagedFile, ReplacingKeepsRightsAndWritesThroughALink)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept")), fresh = dir.filePath(QStringLiteral("fresh")),
                  secret = dir.filePath(QStringLiteral("secret")), link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(replaceContents(kept, "old"));
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(replaceContents(kept, "new"));
    ASSERT_TRUE(replaceContents(fresh, "new"));
    ASSERT_TRUE(replaceContents(secret, "pw", platform::FileIO::PrivateMode));
    ASSERT_TRUE(QFile::link(kept, link));
    ASSERT_TRUE(replaceContents(link, "through the link"));

    EXPECT_EQ(rightsOf(kept), 0640u);
    EXPECT_EQ(rightsOf(fresh), 0644u);
    EXPECT_EQ(rightsOf(secret), 0600u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read(kept), QByteArray("through the link"));
    EXPECT_EQ(namesIn(dir.path()), (QStringList{QStringLiteral("fresh"), QStringLiteral("kept"), QStringLiteral("link"),
                                                QStringLiteral("secret")}));
}

}  // namespace
