// The real Tolvix, run as root as the quick start runs it, against files
// that a second local account laid where Tolvix works: nothing it files
// away, copies or receives carries a set-user-id, set-group-id or sticky
// bit, and nothing it writes is left for that account to write.
#include "OtherAccount.h"
#include "ProgramFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FtpServer;
using testsupport::RealProgram;

constexpr uid_t kOtherAccount = 65534;

// A file of the other account with its rights (set after the owner: a
// change of owner clears a set-user-id bit).
void layAsOtherAccount(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), kOtherAccount, kOtherAccount), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
}

// The entries beneath the folder (not the folder itself) that carry a
// set-user-id, set-group-id or sticky bit.
QStringList withSpecialBits(const QString& folder)
{
    QStringList found;
    QDirIterator each(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QString entry = each.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(entry).constData(), &info) == 0 && (info.st_mode & 07000) != 0)
            found.append(entry);
    }
    return found;
}

QByteArray shellTool()
{
    QFile tool(QStringLiteral("/usr/bin/id"));
    return tool.open(QIODevice::ReadOnly) ? tool.readAll() : QByteArray("#!/bin/sh\nid\n");
}

// Another account's copy of a program, 6755, in the upload folder; the
// backup folder on another disk, whose set-group-id bit new folders there
// would take: the copy filed away is root's, with the permission bits
// alone, and neither it nor the cycle's folder carries a special bit.
TEST_F(RealProgram, AnotherAccountsSetUserIdFileIsFiledAwayWithoutItsBits)
{
    if (!testsupport::OtherAccount::canBePlayed())
        GTEST_SKIP() << testsupport::OtherAccount::skipReason().toStdString();
    testsupport::SmallDisk backup(8 * 1024 * 1024);
    if (!backup.isMounted())
        GTEST_SKIP() << backup.skipReason().toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(backup.path()).constData(), 02777), 0);
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString out = filePath(QStringLiteral("OUT"));
    QDir(programFolder).mkpath(QStringLiteral("OUT"));
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 01777), 0) << "a folder every account may put files in";
    layAsOtherAccount(out + QStringLiteral("/tool"), shellTool(), 06755);
    writeIni(QStringLiteral("BackupDir=%1\r\n").arg(backup.path()));
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(out)));

    runCycles(server.port(), 1);

    EXPECT_EQ(QFileInfo(server.path(QStringLiteral("tool"))).size(), shellTool().size());
    QStringList filed;
    QDirIterator each(backup.path(), {QStringLiteral("tool")}, QDir::Files, QDirIterator::Subdirectories);
    while (each.hasNext())
        filed.append(each.next());
    ASSERT_EQ(filed.size(), 1) << text(QStringLiteral("Tolvix.LOG")).toStdString();
    struct stat copy {};
    ASSERT_EQ(::stat(QFile::encodeName(filed.first()).constData(), &copy), 0);
    EXPECT_EQ(copy.st_uid, 0u);
    EXPECT_EQ(copy.st_mode & 07777, 0755u);
    EXPECT_EQ(withSpecialBits(backup.path()), QStringList());
}

// A file another account laid at a name the server then sends (a program,
// 6755, to gain a root program; 0666, to rewrite what arrives): the received
// file is root's, 0644.
TEST_F(RealProgram, AFileAnotherAccountLaidAtAnIncomingNameGivesItNoRights)
{
    if (!testsupport::OtherAccount::canBePlayed())
        GTEST_SKIP() << testsupport::OtherAccount::skipReason().toStdString();
    for (const mode_t laid : {mode_t(06755), mode_t(0666)}) {
        SCOPED_TRACE(QString::number(laid, 8).toStdString());
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        FtpServer server;
        ASSERT_TRUE(server.isRunning());
        QDir(server.root()).mkpath(QStringLiteral("HQ"));
        const QByteArray sent = "#!/bin/sh\nid\n";
        ASSERT_TRUE(server.writeRawName("HQ/tool.bin", sent));
        const QString in = receiveIntoIn(QStringLiteral("HQ"));
        ASSERT_EQ(::chmod(QFile::encodeName(in).constData(), 01777), 0);
        QFile::remove(in + QStringLiteral("/tool.bin"));
        layAsOtherAccount(in + QStringLiteral("/tool.bin"), "laid by the account", laid);

        runCycles(server.port(), 1);

        EXPECT_EQ(storeBytes(QStringLiteral("IN/tool.bin")), sent);
        struct stat received {};
        ASSERT_EQ(::stat(QFile::encodeName(in + QStringLiteral("/tool.bin")).constData(), &received), 0);
        EXPECT_EQ(received.st_uid, 0u);
        EXPECT_EQ(received.st_mode & 07777, 0644u);
    }
}

}  // namespace
