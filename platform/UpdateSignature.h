// Programs that arrive from outside are installed or started only when a
// detached Ed25519 signature beside them ("<file>.sig": the 64 signature
// bytes, raw or in base64) verifies against the public key that the settings
// store holds under Harbex\Updates\PublicKey (the 32 key bytes in base64).
// Without a key, or with a missing or wrong signature, nothing verifies.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::UpdateSignature {

// The settings store entry of the public key.
QByteArray publicKey();
// The 32 key bytes of an Ed25519 public key written in PEM form; empty when
// the text holds no such key.
QByteArray keyFromPem(const QByteArray& pem);
// True when signature (the 64 bytes, raw or in base64) is a valid signature
// of content under the key (its 32 bytes).
bool matches(const QByteArray& content, const QByteArray& signature, const QByteArray& publicKey);
// True when signatureFile holds a valid signature of the file's bytes.
bool verify(const QString& file, const QString& signatureFile, const QByteArray& publicKey,
            QString* error = nullptr);
// verify() with "<file>.sig" and the settings store's key.
bool verify(const QString& file, QString* error = nullptr);

}  // namespace platform::UpdateSignature
