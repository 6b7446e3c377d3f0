/*
 * Checks a detached Ed25519 signature over a program file with OpenSSL. verify reads the key file,
 * the signature and the program in that order and stops at the first step that fails, leaving the
 * log text in why. The key and the digest context sit in owning pointers, so each early return
 * frees them.
 */
#include "UpdateSignature.h"

#include <FileIO.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace update_service::UpdateSignature {

namespace {

constexpr int kSignatureBytes = 64;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key readPublicKey(const QByteArray& pem)
{
    BIO* source = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!source)
        return {};
    // The BIO reads pem's memory in place, so pem has to outlive it; the parsed key is an object
    // of its own and stays valid once the BIO is freed.
    Key key(PEM_read_bio_PUBKEY(source, nullptr, nullptr, nullptr));
    BIO_free(source);
    // A PEM key of another type, such as RSA, parses well but comes back as null too, so verify
    // needs only one test.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

}  // namespace

QString signatureName(const QString& programName)
{
    return programName + QStringLiteral(".sig");
}

bool verify(const QString& programPath, const QString& signaturePath, const QString& publicKeyPath, QString& why)
{
    QByteArray pem, signature, program;
    if (publicKeyPath.isEmpty()) {
        why = QStringLiteral("未設定更新程式驗證公鑰");
        return false;
    }
    if (!platform::FileIO::readAll(publicKeyPath, pem)) {
        why = QStringLiteral("無法讀取更新程式驗證公鑰:") + publicKeyPath;
        return false;
    }
    const Key key = readPublicKey(pem);
    if (!key) {
        why = QStringLiteral("更新程式驗證公鑰不是Ed25519公鑰:") + publicKeyPath;
        return false;
    }
    if (!platform::FileIO::readAll(signaturePath, signature)) {
        why = QStringLiteral("沒有更新程式簽章檔");
        return false;
    }
    if (!platform::FileIO::readAll(programPath, program)) {
        why = QStringLiteral("無法讀取更新程式");
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // The size and the context are tested before OpenSSL uses them. The digest argument is null
    // because Ed25519 does its own hashing, and the program goes in with one call. Only a result
    // of 1 counts, since OpenSSL reports failures as 0 or as negative numbers.
    const bool good = signature.size() == kSignatureBytes && context &&
                      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                       size_t(signature.size()),
                                       reinterpret_cast<const unsigned char*>(program.constData()),
                                       size_t(program.size())) == 1;
    if (!good)
        why = QStringLiteral("更新程式簽章不符");
    return good;
}

}  // namespace update_service::UpdateSignature
