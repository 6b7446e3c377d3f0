// Whole-file replacement (FileIO::replaceContents over StagedFile) on a real
// small disk that is full or read-only: the write fails and the old file
// stays as it was, with nothing left beside it; the rights of the files it
// replaces, and links at their names, which are replaced, not written through.
#include <FileCopy.h>
#include <FileIO.h>
#include <StagedFile.h>
#include <SmallDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(StagedFile, ReplacingKeepsTheRightsOfARegularFile)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept")), fresh = dir.filePath(QStringLiteral("fresh")),
                  secret = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(replaceContents(kept, "old"));
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(replaceContents(kept, "new"));
    ASSERT_TRUE(replaceContents(fresh, "new"));
    ASSERT_TRUE(replaceContents(secret, "pw", platform::FileIO::PrivateMode));

    EXPECT_EQ(rightsOf(kept), 0640u);
    EXPECT_EQ(rightsOf(fresh), 0644u);
    EXPECT_EQ(rightsOf(secret), 0600u);
}

// A program running as root replaces files that other accounts may have
// laid at their names: only its own file with one name passes its rights
// on, and never a set-user-id, set-group-id or sticky bit; any other file
// at the name is taken as a link is (private in KeepMode, 0644 in
// PublicMode, as a received file is written).
TEST(StagedFile, OnlyTheUsersOwnFileWithOneNamePassesOnItsRights)
{
    const bool otherAccounts = ::geteuid() == 0;
    const struct {
        const char* label;
        mode_t mode;
        bool otherAccount;
        bool secondName;
        mode_t keep;    // the replacement's rights in KeepMode
        mode_t publik;  // and in PublicMode
    } cases[] = {
        {"own 0640", 0640, false, false, 0640, 0640},
        {"own 6755", 06755, false, false, 0755, 0755},
        {"own 1777", 01777, false, false, 0777, 0777},
        {"own with a second name", 0640, false, true, 0600, 0644},
        {"another account's 6755", 06755, true, false, 0600, 0644},
        {"another account's 0666", 0666, true, false, 0600, 0644},
    };
    for (const auto& c : cases) {
        if (c.otherAccount && !otherAccounts)
            continue;  // only root can lay another account's file
        for (const platform::FileIO::NewFileMode mode : {platform::FileIO::KeepMode, platform::FileIO::PublicMode}) {
            SCOPED_TRACE(std::string(c.label) + (mode == platform::FileIO::KeepMode ? ", KeepMode" : ", PublicMode"));
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("tool.bin"));
            ASSERT_TRUE(replaceContents(target, "laid there"));
            const QByteArray native = QFile::encodeName(target);
            if (c.otherAccount) {
                ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
            }
            ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
            if (c.secondName) {
                ASSERT_EQ(::link(native.constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard"))).constData()), 0);
            }

            ASSERT_TRUE(replaceContents(target, "received", mode));
            struct stat info {};
            ASSERT_EQ(::lstat(native.constData(), &info), 0);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_EQ(info.st_mode & 07777, mode == platform::FileIO::KeepMode ? c.keep : c.publik);
        }
    }
}

// Whoever can put a link (or a second name of a file) where the programs
// replace a file does not choose where the bytes go: every way of replacing
// a file replaces the link and leaves what it points at as it was, also a
// link at a fixed temporary name. The file in the link's place is private.
TEST(StagedFile, ALinkIsReplacedNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim")), source = dir.filePath(QStringLiteral("source"));
    const QString link = dir.filePath(QStringLiteral("link"));
    auto stagedWithFixedName = [&](const QByteArray& bytes) {
        platform::StagedFile file(link, link + QStringLiteral(".tmp"));
        return file.write(bytes) && file.rename();
    };
    const struct {
        const char* how;
        std::function<bool(const QByteArray&)> replace;
        const char* extraLink;  // a second link the way lays at its fixed temporary name
    } ways[] = {
        {"whole-file replacement", [&](const QByteArray& bytes) { return replaceContents(link, bytes); }, nullptr},
        {"staged under a fixed temporary name", stagedWithFixedName, "link.tmp"},
        {"file copy",
         [&](const QByteArray& bytes) {
             QFile in(source);
             return in.open(QIODevice::WriteOnly | QIODevice::Truncate) && in.write(bytes) == bytes.size() &&
                    (in.close(), platform::FileCopy::copyReplacing(source, link));
         },
         nullptr},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        QFile::remove(link);
        ASSERT_TRUE(replaceContents(victim, "the victim's bytes"));
        ASSERT_TRUE(QFile::link(victim, link));
        if (way.extraLink) {
            ASSERT_TRUE(QFile::link(victim, dir.filePath(QString::fromLatin1(way.extraLink))));
        }

        ASSERT_TRUE(way.replace("instead of the link"));
        EXPECT_EQ(read(victim), QByteArray("the victim's bytes"));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(read(link), QByteArray("instead of the link"));
        EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral(".tmp")));
    }
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(victim, link));
    ASSERT_TRUE(replaceContents(link, "password=1"));
    EXPECT_EQ(rightsOf(link), 0600u) << "nothing tells who may read it";
}

// A copy that must never replace a file (a print file filed into LOG from
// another disk) takes its name only where no entry took it while it was
// written: one that did stays as it was, and the copy is not renamed.
TEST(StagedFile, RenamedUnlessTakenLeavesAFileThatTookTheNameMeanwhile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("POS1A00001.PRT"));
    platform::StagedFile copy(target);
    ASSERT_TRUE(copy.write("the copy"));
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("another file") > 0);
    other.close();
    EXPECT_FALSE(copy.renameUnlessTaken());
    EXPECT_EQ(copy.errorNumber(), EEXIST);
    EXPECT_EQ(read(target), QByteArray("another file"));

    QFile::remove(target);
    EXPECT_TRUE(copy.renameUnlessTaken());
    EXPECT_EQ(read(target), QByteArray("the copy"));
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("POS1A00001.PRT")}) << "nothing left beside";
}

}  // namespace
