// Head office's signing side for the tests of update programs: an Ed25519
// key pair made for the test, its public key raw or as PEM, signatures, and
// the signed manifest of a program as scripts/sign-update.sh writes it.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace testsupport {

class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const;  // the 32 raw bytes
    bool writePublicPem(const QString& path) const;
    QByteArray sign(const QByteArray& message) const;
    // The manifest of program under name, signed with this key, with a last
    // day far ahead unless one is given (QDate(): none), as the signing
    // script always writes one.
    QByteArray manifest(const QString& name, const QByteArray& program, qint64 version,
                        const QDate& validUntil = QDate(2099, 12, 31)) const;

private:
    void* key_ = nullptr;
};

}  // namespace testsupport
