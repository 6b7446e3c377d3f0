// Replacing the program file by the update folder's copy: only a copy that
// head office's signed manifest admits is installed (signed for this
// program's name and these bytes, of a version above the one installed), the
// old program is kept as the backup, and a failed replacement puts it back.
// The key is the one Tolvix checks with (the PEM file Tolvix.INI names), and
// the release installed is known from the manifest kept beside it.
#include <SigningKey.h>
#include <TestSupport.h>

#include <fdQM3.h>

#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace testsupport {
namespace {

class CheckUpdateEXETest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QDir(folder.path()).mkdir(QStringLiteral("UPDATE"));
        ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq-public.pem"))));
        writeBytes(QStringLiteral("Tolvix.INI"), "[PARAM]\r\nUpdatePublicKey=hq-public.pem\r\n");
        forgetVersions();
        writeBytes(QStringLiteral("ZAN_PF"), "old program");
        QFile::setPermissions(path(QStringLiteral("ZAN_PF")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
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
    QString notVerified(const QString& why) const
    {
        return QStringLiteral("CheckUpdateSelf:  Not Verified:") + path(QStringLiteral("UPDATE/ZAN_PF")) +
               QStringLiteral(" (") + why + u')';
    }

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
        EXPECT_TRUE(log().contains(notVerified(QString::fromUtf8(c.why))));
    }

    offer("release 8", key.manifest(QStringLiteral("ZAN_PF"), "release 8", 8));
    EXPECT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 8"));
}

// A store that never recorded a version (a new one, or one whose settings
// store was lost) still knows the release installed: the manifest that
// admitted it stays beside it. Where neither is there, only a manifest's
// last day bounds how long an old release can be served.
TEST_F(CheckUpdateEXETest, NoOlderReleaseOnAStoreWithoutARecordedVersion)
{
    offer("release 7", key.manifest(QStringLiteral("ZAN_PF"), "release 7", 7));
    ASSERT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF.manifest")), readBytes(QStringLiteral("UPDATE/ZAN_PF.manifest")));

    forgetVersions();
    offer("release 6", key.manifest(QStringLiteral("ZAN_PF"), "release 6", 6));
    EXPECT_FALSE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 7"));
    EXPECT_TRUE(log().contains(notVerified(QStringLiteral("更新程式版本未高於前版:6<=7"))));

    // Nothing known: a manifest without a last day is refused, one with a
    // last day still to come is taken.
    forgetVersions();
    QFile::remove(path(QStringLiteral("ZAN_PF.manifest")));
    offer("release 6", key.manifest(QStringLiteral("ZAN_PF"), "release 6", 6, QDate()));
    EXPECT_FALSE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 7"));
    EXPECT_TRUE(log().contains(notVerified(QStringLiteral("簽章清單沒有有效日期,且無已知版本"))));
    offer("release 8", key.manifest(QStringLiteral("ZAN_PF"), "release 8", 8, QDate(2024, 3, 5)));
    EXPECT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 8"));
}

// The key is head office's one place for every program: without the file
// Tolvix.INI names nothing is installed, and a key put in the settings store
// counts for nothing.
TEST_F(CheckUpdateEXETest, TheKeyIsTheFileTolvixIniNames)
{
    offer("release 7", key.manifest(QStringLiteral("ZAN_PF"), "release 7", 7));
    QFile::remove(path(QStringLiteral("hq-public.pem")));
    SigningKey otherKey;
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"),
                                  QString::fromLatin1(key.publicKey().toBase64()));
    EXPECT_FALSE(check());
    EXPECT_TRUE(log().contains(notVerified(QStringLiteral("無法讀取更新程式驗證公鑰:") + path(QStringLiteral("hq-public.pem")))));
    platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"));

    ASSERT_TRUE(otherKey.writePublicPem(path(QStringLiteral("hq-public.pem"))));
    EXPECT_FALSE(check());
    EXPECT_TRUE(log().contains(notVerified(QStringLiteral("更新程式簽章不符"))));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("old program"));
}

const bool checkRegistered = registerChildRoutine(QStringLiteral("check-update-exe"), [](const QStringList& arguments) {
    platform::Paths::setProgramFolder(arguments.value(0));
    basBase::gLogFile = arguments.value(0) + QStringLiteral("/ZAN.LOG");
    basBase::gErrFile = arguments.value(0) + QStringLiteral("/ZAN.ERR");
    return fdQM3::CheckUpdateEXE(arguments.value(0) + QStringLiteral("/UPDATE"), QStringLiteral("ZAN_PF")) ? 1 : 0;
});

// A pipe in place of the manifest or the program is refused at once, never
// waited on (the check runs in a child process so that a wait would show as
// its time running out).
TEST_F(CheckUpdateEXETest, APipeInPlaceOfAFileIsRefusedAtOnce)
{
    for (const char* name : {"UPDATE/ZAN_PF.manifest", "UPDATE/ZAN_PF"}) {
        SCOPED_TRACE(name);
        offer("release 7", key.manifest(QStringLiteral("ZAN_PF"), "release 7", 7));
        QFile::remove(path(QString::fromLatin1(name)));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QString::fromLatin1(name))).constData(), 0600), 0);
        EXPECT_EQ(runChild(QStringLiteral("check-update-exe"), {folder.path()}, 20000), 0);
        EXPECT_TRUE(log().contains(notVerified(QStringLiteral("不是一般檔案:") + QFileInfo(QString::fromLatin1(name)).fileName())))
            << log().toStdString();
        EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("old program"));
        QFile::remove(path(QString::fromLatin1(name)));
    }
}

// A reader (a virus scanner, a backup job) that holds the update copy and
// its manifest open keeps neither from being read: the manifest decides.
TEST_F(CheckUpdateEXETest, AReaderOfTheCopyDoesNotStopTheUpdate)
{
    offer("release 7", key.manifest(QStringLiteral("ZAN_PF"), "release 7", 7));
    QFile heldCopy(path(QStringLiteral("UPDATE/ZAN_PF"))), heldManifest(path(QStringLiteral("UPDATE/ZAN_PF.manifest")));
    ASSERT_TRUE(heldCopy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(heldManifest.open(QIODevice::ReadOnly));

    EXPECT_TRUE(check()) << log().toStdString();
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("release 7"));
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
