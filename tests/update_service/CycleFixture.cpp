#include "CycleFixture.h"

#include <Clock.h>
#include <Paths.h>
#include <SettingsStore.h>
#include <basBase.h>
#include <basFTP.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace testsupport {

namespace {

void clearServiceValues()
{
    using platform::SettingsStore::remove;
    for (const char* name : {"UPD1.EXE", "UPD2.EXE", "UPD3.EXE", "UPD9.EXE", "UPD_POS.EXE", "UPDX.EXE"})
        remove(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), QString::fromLatin1(name));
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
    basFTP::gConnection = basFTP::Connection();
    server_.reset();
    basBase::gIniFile.clear();
    ProgramFolderTest::TearDown();
}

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

void UpdateServiceTest::writeServerFile(const QString& relative, const QByteArray& bytes)
{
    QDir(server().root()).mkpath(QFileInfo(relative).path());
    ASSERT_TRUE(server().writeRawName(QFile::encodeName(relative), bytes));
}

SigningKey::SigningKey()
{
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &key);
    EVP_PKEY_CTX_free(context);
    key_ = key;
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

bool SigningKey::writePublicPem(const QString& path) const
{
    BIO* out = BIO_new(BIO_s_mem());
    if (!out || PEM_write_bio_PUBKEY(out, static_cast<EVP_PKEY*>(key_)) != 1)
        return false;
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
    BIO_free(out);
    return written;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool signedOk =
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
    EVP_MD_CTX_free(context);
    return signedOk ? signature.left(qsizetype(length)) : QByteArray();
}

QByteArray argumentRecorder(const QString& argsFile)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + QFile::encodeName(argsFile) + "'\n";
}

bool waitForFile(const QString& path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

}  // namespace testsupport
