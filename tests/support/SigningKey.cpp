/*
 * Makes a new Ed25519 key pair with OpenSSL for each object and signs manifests with it. The
 * object owns the pair until its destructor frees it, and gives out the public half as raw bytes
 * or as PEM. manifest() builds the text and has sign() cover exactly those bytes.
 */
#include "SigningKey.h"

#include <Cp950.h>
#include <UpdateSignature.h>

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace testsupport {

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

QByteArray SigningKey::publicKey() const
{
    QByteArray bytes(32, '\0');
    // Holds the buffer's size going in and the bytes written coming out; a raw Ed25519 public key
    // has 32.
    size_t length = size_t(bytes.size());
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), reinterpret_cast<unsigned char*>(bytes.data()), &length);
    return bytes;
}

bool SigningKey::writePublicPem(const QString& path) const
{
    BIO* out = BIO_new(BIO_s_mem());
    if (!out || PEM_write_bio_PUBKEY(out, static_cast<EVP_PKEY*>(key_)) != 1)
        return false;
    char* data = nullptr;
    // The data still belongs to the BIO, so the file is written before the BIO is freed.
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
    // Ed25519 does its own hashing, so no digest is named and the message is signed in one call.
    const bool signedOk =
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
    EVP_MD_CTX_free(context);
    return signedOk ? signature.left(qsizetype(length)) : QByteArray();
}

QByteArray SigningKey::manifest(const QString& name, const QByteArray& program, qint64 version,
                                const QDate& validUntil) const
{
    QByteArray body = "name=" + platform::Cp950::encode(name) + "\nversion=" + QByteArray::number(version) +
                      "\nsha256=" + platform::UpdateSignature::sha256(program).toHex() + '\n';
    if (validUntil.isValid())
        body += "valid-until=" + validUntil.toString(Qt::ISODate).toLatin1() + '\n';
    // The signature covers each line before its own, the last line break included.
    return body + "signature=" + sign(body).toBase64() + '\n';
}

}  // namespace testsupport
