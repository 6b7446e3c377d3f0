// The cryptography of the update rule: Ed25519 signatures and SHA-256 through
// OpenSSL's libcrypto, and head office's public key from the one PEM file
// that Tolvix.INI names.
#include "UpdateSignature.h"

#include "IniFile.h"
#include "Paths.h"
#include "RegularFile.h"

#include <QDir>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace platform::UpdateSignature {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;

// The signature's bytes: raw, or base64 text with blanks around.
QByteArray signatureBytes(const QByteArray& content)
{
    // The length alone decides. 64 bytes in base64 take 88 characters, so the two forms cannot be
    // confused, and raw bytes must not be trimmed because a signature may begin or end with a byte
    // that looks like a blank.
    if (content.size() == kSignatureBytes)
        return content;
    return QByteArray::fromBase64(content.trimmed());
}

}  // namespace

QString keyFileNamedIn(const QString& iniFile)
{
    const QString named = IniFile::read(iniFile, QStringLiteral("PARAM"), QStringLiteral("UpdatePublicKey")).trimmed();
    if (named.isEmpty())
        return QString();
    // An absolute name stays as it is; a relative one is resolved against the program folder, not
    // the current directory.
    return QDir::cleanPath(QDir(Paths::programFolder()).absoluteFilePath(Paths::normalized(named)));
}

QString keyFile()
{
    const QString folder = Paths::programFolder();
    QString iniFile = Paths::findNoCase(folder, QStringLiteral("Tolvix.INI"));
    // Where no spelling of the name is found, the path with this exact spelling is used.
    return keyFileNamedIn(iniFile.isEmpty() ? Paths::join(folder, QStringLiteral("Tolvix.INI")) : iniFile);
}

QByteArray readKey(const QString& keyFile, QString& why)
{
    if (keyFile.isEmpty()) {
        why = describe(Refusal::NoKey, {});
        return {};
    }
    constexpr qint64 kLongestKeyFile = 64 * 1024;
    const RegularFile::ReadResult pem = RegularFile::read(keyFile, kLongestKeyFile, RegularFile::OpenElsewhere::Read);
    if (pem.outcome != RegularFile::Outcome::Read) {
        why = QStringLiteral("無法讀取更新程式驗證公鑰:") + keyFile;
        return {};
    }
    // An empty key is the sign of failure; why is set only then and otherwise keeps what it held.
    const QByteArray key = keyFromPem(pem.bytes);
    if (key.isEmpty())
        why = QStringLiteral("更新程式驗證公鑰不是Ed25519公鑰:") + keyFile;
    return key;
}

QByteArray keyFromPem(const QByteArray& pem)
{
    // The BIO reads the bytes of pem in place without copying them, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> source(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    if (!source)
        return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(source.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
    QByteArray raw(kKeyBytes, '\0');
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t length = size_t(raw.size());
    // The type is checked as well as the length, since other key types such as X25519 also have 32
    // raw bytes.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
        length != size_t(kKeyBytes))
        return {};
    return raw;
}

bool matches(const QByteArray& content, const QByteArray& signatureContent, const QByteArray& key)
{
    const QByteArray signature = signatureBytes(signatureContent);
    if (key.size() != kKeyBytes || signature.size() != kSignatureBytes)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must be null and the content is passed
    // in a single call. A mismatch gives 0 and an error may give a negative number, so only a
    // comparison with 1 accepts the signature.
    return pkey && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(content.constData()),
                            size_t(content.size())) == 1;
}

QByteArray sha256(const QByteArray& bytes)
{
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1)
        return {};
    // The buffer has room for the longest digest, 64 bytes, and is cut to the 32 that SHA-256
    // wrote. The empty result of a failure cannot equal the 32-byte hash of a parsed manifest.
    digest.truncate(int(length));
    return digest;
}

}  // namespace platform::UpdateSignature
