#include "UpdatePrograms.h"

#include <FileIO.h>
#include <Paths.h>
#include <Processes.h>
#include <SettingsStore.h>
#include <UpdateSignature.h>

#include <QFile>

namespace update_service {

namespace {

const QString kStartedValue = QStringLiteral("Y");

QString signatureName(const QString& programName)
{
    return programName + QStringLiteral(".sig");
}

// Whether head office signed the program: its detached Ed25519 signature
// ("<program>.sig", fetched with it) against the public key file (PEM) that
// Tolvix.INI names; otherwise why not, as the logs say it.
bool signedByHeadOffice(const QString& programPath, const QString& signaturePath, const QString& publicKeyPath,
                        QString& why)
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
    const QByteArray key = platform::UpdateSignature::keyFromPem(pem);
    if (key.isEmpty()) {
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
    if (platform::UpdateSignature::matches(program, signature, key))
        return true;
    why = QStringLiteral("更新程式簽章不符");
    return false;
}

QString startedKey(const QString& name)
{
    return name.toUpper();
}

}  // namespace

bool UpdatePrograms::isUpdateProgram(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.startsWith(QStringLiteral("UPD")) && !upper.endsWith(QStringLiteral(".SIG"));
}

bool UpdatePrograms::alreadyStarted(const QString& name)
{
    return platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                         startedKey(name)) == kStartedValue;
}

UpdatePrograms::Outcome UpdatePrograms::startIfDue(const QString& localFolder, const QString& name,
                                                   const QStringList& receivedNames) const
{
    Outcome outcome;
    if (!isUpdateProgram(name) || alreadyStarted(name))
        return outcome;
    const QString program = platform::Paths::join(localFolder, name);
    const QString signature = signatureName(name);
    // Only a signature that came with this program counts: one left from an
    // earlier cycle may belong to an older program of the same name.
    if (!receivedNames.contains(signature, Qt::CaseInsensitive)) {
        outcome.why = QStringLiteral("沒有更新程式簽章檔");
        return outcome;
    }
    QString signaturePath = platform::Paths::findNoCase(localFolder, signature);
    if (!signedByHeadOffice(program, signaturePath, publicKeyFile_, outcome.why))
        return outcome;

    QFile file(program);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser)) {
        outcome.why = QStringLiteral("無法設定執行權限");
        return outcome;
    }
    QString error;
    if (!platform::Processes::startDetached(QStringList{program, QStringLiteral("/SILENT")}, &error, localFolder)) {
        outcome.why = QStringLiteral("無法執行:") + error;
        return outcome;
    }
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), startedKey(name),
                                  kStartedValue);
    outcome.started = true;
    return outcome;
}

}  // namespace update_service
