#include "UpdateSignature.h"

#include "SettingsStore.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace platform::UpdateSignature {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool readAll(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// The signature file's bytes: raw, or base64 text with blanks around.
QByteArray signatureBytes(const QByteArray& content)
{
    if (content.size() == kSignatureBytes)
        return content;
    return QByteArray::fromBase64(content.trimmed());
}

}  // namespace

QByteArray publicKey()
{
    return QByteArray::fromBase64(
        SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Updates"), QStringLiteral("PublicKey")).toLatin1());
}

QByteArray keyFromPem(const QByteArray& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> source(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    if (!source)
        return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(source.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
    QByteArray raw(kKeyBytes, '\0');
    size_t length = size_t(raw.size());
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
    return pkey && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(content.constData()),
                            size_t(content.size())) == 1;
}

bool verify(const QString& file, const QString& signatureFile, const QByteArray& key, QString* error)
{
    if (key.size() != kKeyBytes)
        return fail(error, QStringLiteral("no update key set"));
    QByteArray content, signature;
    if (!readAll(signatureFile, signature))
        return fail(error, QStringLiteral("no signature ") + signatureFile);
    if (signatureBytes(signature).size() != kSignatureBytes)
        return fail(error, QStringLiteral("malformed signature ") + signatureFile);
    if (!readAll(file, content))
        return fail(error, QStringLiteral("cannot read ") + file);
    return matches(content, signature, key) ? true : fail(error, QStringLiteral("signature does not match ") + file);
}

bool verify(const QString& file, QString* error)
{
    return verify(file, file + QStringLiteral(".sig"), publicKey(), error);
}

}  // namespace platform::UpdateSignature
