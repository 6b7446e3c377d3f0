// Replacing the program file by the update folder's copy: only a copy that
// head office's signed manifest admits is installed (signed for this
// program's name and these bytes, of a version above the one installed), the
// old program is kept as the backup, and a failed replacement puts it back.
#include <SigningKey.h>
#include <TestSupport.h>

#include <fdQM3.h>

#include <SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

class CheckUpdateEXETest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QDir(folder.path()).mkdir(QStringLiteral("UPDATE"));
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"),
                                      QString::fromLatin1(key.publicKey().toBase64()));
        forgetVersions();
        writeBytes(QStringLiteral("ZAN_PF"), "old program");
        QFile::setPermissions(path(QStringLiteral("ZAN_PF")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"));
        forgetVersions();
        ProgramFolderTest::TearDown();
    }
    static void forgetVersions()
    {
        for (const char* family : {"ZAN_PF", "ZAN"})
            platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"),
                                            QString::fromLatin1(family));
    }
    // An update copy and, when given, its manifest.
    void offer(const QByteArray& content, const QByteArray& manifest)
    {
        writeBytes(QStringLiteral("UPDATE/ZAN_PF"), content);
        QFile::remove(path(QStringLiteral("UPDATE/ZAN_PF.manifest")));
        if (!manifest.isEmpty())
            writeBytes(QStringLiteral("UPDATE/ZAN_PF.manifest"), manifest);
    }
    bool check() { return fdQM3::CheckUpdateEXE(path(QStringLiteral("UPDATE")), QStringLiteral("ZAN_PF")); }
    QString log() const { return readText(QStringLiteral("ZAN.LOG")); }

    SigningKey key;
};

TEST_F(CheckUpdateEXETest, AnAdmittedCopyReplacesTheProgramWhateverItsFileTime)
{
    offer("new program", key.manifest(QStringLiteral("ZAN_PF"), "new program", 7));
    QFile update(path(QStringLiteral("UPDATE/ZAN_PF")));
    ASSERT_TRUE(update.open(QIODevice::ReadWrite));
    update.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
    update.close();

    EXPECT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("new program"));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF.bak")), QByteArray("old program"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ZAN_PF"))).isExecutable());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.new"))));
    EXPECT_TRUE(log().contains(QStringLiteral("更名:") + path(QStringLiteral("ZAN_PF")) + QStringLiteral("...")));
    EXPECT_TRUE(log().contains(QStringLiteral("更新:") + path(QStringLiteral("ZAN_PF")) + QStringLiteral("OK")));

    // The same copy again: the program already is these bytes.
    EXPECT_FALSE(check());
    EXPECT_TRUE(log().contains(QStringLiteral("程式版本檢查OK")));
}

// The signature alone is no licence: the manifest names the program, and the
// version installed only rises.
TEST_F(CheckUpdateEXETest, ACopyTheManifestDoesNotAdmitIsNotInstalled)
{
    offer("release 7", key.manifest(QStringLiteral("ZAN_PF"), "release 7", 7));
    ASSERT_TRUE(check());
    SigningKey otherKey;
    struct Case {
        const char* name;
        QByteArray content;
        QByteArray manifest;
        const char* why;
    } cases[] = {
        {"no manifest", "release 8", {}, "沒有更新程式簽章清單"},
        {"other bytes", "release 8", key.manifest(QStringLiteral("ZAN_PF"), "release 9", 8), "更新程式內容與簽章清單不符"},
        {"another key", "release 8", otherKey.manifest(QStringLiteral("ZAN_PF"), "release 8", 8), "更新程式簽章不符"},
        {"the kitchen display's signed bytes", "ZAN 8", key.manifest(QStringLiteral("ZAN"), "ZAN 8", 8),
         "簽章清單的程式名稱不符:ZAN"},
        {"an older release", "release 6", key.manifest(QStringLiteral("ZAN_PF"), "release 6", 6),
         "更新程式版本未高於前版:6<=7"},
        {"a broken manifest", "release 8", "name=ZAN_PF\nversion=8\n", "更新程式簽章清單格式錯誤"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.content, c.manifest);
        EXPECT_FALSE(check());
        EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 7"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.new"))));
        EXPECT_TRUE(log().contains(QStringLiteral("CheckUpdateSelf:  Not Verified:") + path(QStringLiteral("UPDATE/ZAN_PF")) +
                                   QStringLiteral(" (") + QString::fromUtf8(c.why) + u')'));
    }

    offer("release 8", key.manifest(QStringLiteral("ZAN_PF"), "release 8", 8));
    EXPECT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 8"));
}

TEST_F(CheckUpdateEXETest, MissingFilesAndAFailedReplacement)
{
    EXPECT_FALSE(check());
    EXPECT_TRUE(log().contains(QStringLiteral("CheckUpdateSelf:  Not Found:")));
    offer("new program", key.manifest(QStringLiteral("ZAN_PF"), "new program", 1));
    EXPECT_FALSE(fdQM3::CheckUpdateEXE(path(QStringLiteral("UPDATE")), QStringLiteral("ZAN")));
    EXPECT_TRUE(log().contains(QStringLiteral("CheckUpdateSelf:  Not Found:")));

    // The backup name is taken by a folder that cannot be removed: the old
    // program stays where it was.
    QDir(folder.path()).mkpath(QStringLiteral("ZAN_PF.bak/keep"));
    EXPECT_FALSE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("old program"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.new"))));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_CheckUpdateEXE")));
}

}  // namespace
}  // namespace testsupport
