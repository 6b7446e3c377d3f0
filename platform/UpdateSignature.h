// Programs that arrive from outside are installed or started only when head
// office's signed manifest beside them admits them. The manifest
// "<program>.manifest" is a small text of "key=value" lines (code page 950):
//
//     name=UPD_POS_12.exe          the program's file name (without regard to case)
//     version=2026121301           a whole number that rises with every release
//     sha256=<64 hex digits>       of the program's bytes
//     valid-until=2027-01-31       the last day it may be started (required
//                                  while no release of the family is known)
//     signature=<base64>           Ed25519 over every byte of the lines above
//
// The signature binds the bytes to the name and the version, so signed bytes
// served under another name, or an older release served again, are refused.
// The version must be above the last one admitted in the program's family:
// its name without extension and without the release number at its end
// (UPD_POS_12.exe and UPD_POS_13.exe are the family UPD_POS). The last
// versions are kept in the settings store (Harbex\UpdateVersions\<family>).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QFileDevice>
#include <QString>

namespace platform::UpdateSignature {

// Head office's public key, one for every program of the store: the PEM
// file that UpdatePublicKey in Tolvix.INI of the program folder names (a
// relative name is in the program folder); "" when none is named. Tolvix
// reads its own settings file at start (keyFileNamedIn), the back office's
// program update at each check (keyFile).
QString keyFile();
QString keyFileNamedIn(const QString& iniFile);
// The key's 32 bytes from that file, read as a regular file (not through a
// link); empty, with why as the logs say it, when there is none to check with.
QByteArray readKey(const QString& keyFile, QString& why);
// The 32 key bytes of an Ed25519 public key written in PEM form; empty when
// the text holds no such key.
QByteArray keyFromPem(const QByteArray& pem);
// True when signature (the 64 bytes, raw or in base64) is a valid signature
// of content under the key (its 32 bytes).
bool matches(const QByteArray& content, const QByteArray& signature, const QByteArray& publicKey);

QByteArray sha256(const QByteArray& bytes);

struct Manifest {
    QString name;
    qint64 version = 0;
    QByteArray sha256;  // 32 bytes
    QDate validUntil;   // null: no last day
};

// Why a program is not admitted.
enum class Refusal {
    None,
    NoKey,         // no public key to check with
    NoManifest,    // none came with the program
    Malformed,     // the manifest is not one
    BadSignature,  // not signed by the key
    WrongName,     // signed for another program
    WrongBytes,    // the program is not the bytes that were signed
    Expired,       // past its last day
    NoLastDay,     // no release of the family is known and it has no last day
    NotNewer,      // its version is not above the family's last
};

// "<program>.manifest".
QString manifestName(const QString& programName);

// Checks the manifest text against the key and the program that arrived
// under programName (its bytes, read once: these are the bytes to install or
// run). The manifest is filled as far as it could be read.
Refusal verify(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
               const QByteArray& key, const QDate& today, Manifest& manifest);
// The same without the last day: whether the manifest (one kept beside an
// installed program) is head office's word for these bytes under this name.
Refusal verifySigned(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
                     const QByteArray& key, Manifest& manifest);

// The family of a program name, in upper case.
QString family(const QString& programName);
// The last version admitted in the family (0: none), and keeping a new one.
qint64 lastVersion(const QString& family);
bool rememberVersion(const QString& family, qint64 version);
// The version rule: above the family's last version (NotNewer otherwise);
// where no version of the family is known yet, only a manifest with a last
// day (NoLastDay otherwise), so that an old release cannot be served to a
// store that never recorded one.
Refusal versionRule(const Manifest& manifest);
// verify() and then the version rule.
Refusal admit(const QString& programName, const QByteArray& program, const QByteArray& manifestText,
              const QByteArray& key, const QDate& today, Manifest& manifest);

// The refusal as the logs say it.
QString describe(Refusal refusal, const Manifest& manifest);

// A program or manifest that arrived from outside, read once as a regular
// file without waiting: a pipe or a device in its place is refused at once,
// never read, and so is a link. Another process that has it open (only
// reading it, or writing: what is read is checked against the manifest)
// does not keep it from being read. False with why as the logs say it.
bool readArrived(const QString& path, QByteArray& bytes, QString& why);

// Writes the admitted bytes to a new file at path (never over an existing
// file or through a link), synced, with the permissions, then reads the copy
// back and checks it against the manifest's hash. False with the reason,
// and no file left, when any step fails.
bool writeCheckedCopy(const QString& path, const QByteArray& bytes, const QByteArray& sha256,
                      QFileDevice::Permissions permissions, QString* error);

}  // namespace platform::UpdateSignature
