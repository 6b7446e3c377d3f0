// The check that a received update program comes from head office: a
// detached Ed25519 signature over the program's bytes ("<program>.sig",
// fetched from the server with the program, the 64 raw signature bytes)
// verified against the public key file (PEM) that Tolvix.INI names.
// OpenSSL's libcrypto does the arithmetic.
#pragma once

#include <QString>

namespace update_service::UpdateSignature {

// The signature file's name beside a program.
QString signatureName(const QString& programName);

// True when the signature verifies; otherwise why not, as the logs say it.
bool verify(const QString& programPath, const QString& signaturePath, const QString& publicKeyPath, QString& why);

}  // namespace update_service::UpdateSignature
