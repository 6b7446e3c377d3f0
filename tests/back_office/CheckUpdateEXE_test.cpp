// Replacing the program file by the update folder's copy: only a copy whose
// detached signature verifies is installed, the old program is kept as the
// backup, and a failed replacement puts it back.
#include <TestSupport.h>

#include <fdQM3.h>

#include <SettingsStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>

namespace testsupport {
namespace {

// An Ed25519 key pair made for the test; sign() gives a detached signature.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }
    QByteArray publicKey() const
    {
        QByteArray bytes(32, '\0');
        size_t length = size_t(bytes.size());
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(bytes.data()), &length);
        return bytes;
    }
    QByteArray sign(const QByteArray& content) const
    {
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

class CheckUpdateEXETest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QDir(folder.path()).mkdir(QStringLiteral("UPDATE"));
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"),
                                      QString::fromLatin1(key.publicKey().toBase64()));
        writeBytes(QStringLiteral("ZAN_PF"), "old program");
        QFile::setPermissions(path(QStringLiteral("ZAN_PF")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey"));
        ProgramFolderTest::TearDown();
    }
    // An update copy, signed (base64 text) when a signature is given.
    void offer(const QByteArray& content, const QByteArray& signature, const QDateTime& time)
    {
        writeBytes(QStringLiteral("UPDATE/ZAN_PF"), content);
        QFile file(path(QStringLiteral("UPDATE/ZAN_PF")));
        file.open(QIODevice::ReadWrite);
        file.setFileTime(time, QFileDevice::FileModificationTime);
        file.close();
        if (!signature.isEmpty())
            writeBytes(QStringLiteral("UPDATE/ZAN_PF.sig"), signature.toBase64() + "\n");
    }
    bool check() { return fdQM3::CheckUpdateEXE(path(QStringLiteral("UPDATE")), QStringLiteral("ZAN_PF")); }

    SigningKey key;
    const QDateTime older{QDate(2020, 1, 1), QTime(8, 0)};
};

TEST_F(CheckUpdateEXETest, ASignedCopyReplacesTheProgramEvenWhenOlder)
{
    offer("new program", key.sign("new program"), older);
    EXPECT_TRUE(check());
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("new program"));
    EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF.bak")), QByteArray("old program"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ZAN_PF"))).isExecutable());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.new"))));
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("更名:") + path(QStringLiteral("ZAN_PF")) + QStringLiteral("...")));
    EXPECT_TRUE(log.contains(QStringLiteral("更新:") + path(QStringLiteral("ZAN_PF")) + QStringLiteral("OK")));

    // The same copy again: the times agree, nothing to do.
    EXPECT_FALSE(check());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("程式版本檢查OK")));
}

TEST_F(CheckUpdateEXETest, AnUnverifiedCopyIsNotInstalled)
{
    struct Case {
        const char* name;
        QByteArray signature;
    };
    const Case cases[] = {
        {"no signature", {}},
        {"signature of other bytes", key.sign("other program")},
        {"signature by another key", SigningKey().sign("new program")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("UPDATE/ZAN_PF.sig")));
        offer("new program", c.signature, older);
        EXPECT_FALSE(check());
        EXPECT_EQ(readBytes(QStringLiteral("ZAN_PF")), QByteArray("old program"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.bak"))));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN_PF.new"))));
    }
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CheckUpdateSelf:  Not Verified:")));
}

TEST_F(CheckUpdateEXETest, MissingFilesAndAFailedReplacement)
{
    EXPECT_FALSE(check());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CheckUpdateSelf:  Not Found:")));
    offer("new program", key.sign("new program"), older);
    EXPECT_FALSE(fdQM3::CheckUpdateEXE(path(QStringLiteral("UPDATE")), QStringLiteral("ZAN")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CheckUpdateSelf:  Not Found:")));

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
