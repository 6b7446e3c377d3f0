#include "UpdatePrograms.h"

#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
#include <Processes.h>
#include <SettingsStore.h>
#include <UpdateSignature.h>

#include <QFile>

namespace update_service {

namespace {

namespace Sig = platform::UpdateSignature;

const QString kStartedValue = QStringLiteral("Y");

// Head office's public key from the PEM file that Tolvix.INI names; empty,
// with why, when there is none to check with.
QByteArray headOfficeKey(const QString& publicKeyPath, QString& why)
{
    QByteArray pem;
    if (publicKeyPath.isEmpty()) {
        why = Sig::describe(Sig::Refusal::NoKey, {});
        return {};
    }
    if (!platform::FileIO::readAll(publicKeyPath, pem)) {
        why = QStringLiteral("無法讀取更新程式驗證公鑰:") + publicKeyPath;
        return {};
    }
    const QByteArray key = Sig::keyFromPem(pem);
    if (key.isEmpty())
        why = QStringLiteral("更新程式驗證公鑰不是Ed25519公鑰:") + publicKeyPath;
    return key;
}

QString startedKey(const QString& name)
{
    return name.toUpper();
}

}  // namespace

bool UpdatePrograms::isUpdateProgram(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.startsWith(QStringLiteral("UPD")) && !upper.endsWith(QStringLiteral(".SIG")) &&
           !upper.endsWith(QStringLiteral(".MANIFEST"));
}

bool UpdatePrograms::alreadyStarted(const QString& name)
{
    return platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                         startedKey(name)) == kStartedValue;
}

// The program's bytes, read once, when head office's manifest, received by
// the same rule, admits them under this name; otherwise why not.
bool UpdatePrograms::admitted(const QString& localFolder, const QString& name, const QStringList& receivedNames,
                              QByteArray& program, platform::UpdateSignature::Manifest& manifest,
                              QString& why) const
{
    // Only a manifest that came with this program counts: one left from an
    // earlier cycle belongs to another release.
    const QString manifestName = Sig::manifestName(name);
    if (!receivedNames.contains(manifestName, Qt::CaseInsensitive)) {
        why = Sig::describe(Sig::Refusal::NoManifest, {});
        return false;
    }
    const QByteArray key = headOfficeKey(publicKeyFile_, why);
    if (key.isEmpty())
        return false;
    QByteArray manifestText;
    if (!platform::FileIO::readAll(platform::Paths::join(localFolder, manifestName), manifestText) ||
        !platform::FileIO::readAll(platform::Paths::join(localFolder, name), program)) {
        why = QStringLiteral("無法讀取更新程式");
        return false;
    }
    const Sig::Refusal refusal = Sig::admit(name, program, manifestText, key, platform::Clock::today(), manifest);
    why = Sig::describe(refusal, manifest);
    return refusal == Sig::Refusal::None;
}

UpdatePrograms::Outcome UpdatePrograms::startIfDue(const QString& localFolder, const QString& name,
                                                   const QStringList& receivedNames) const
{
    Outcome outcome;
    if (!isUpdateProgram(name) || alreadyStarted(name))
        return outcome;
    QByteArray bytes;
    Sig::Manifest manifest;
    if (!admitted(localFolder, name, receivedNames, bytes, manifest, outcome.why))
        return outcome;

    const QString program = platform::Paths::join(localFolder, name);
    QFile file(program);
    if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser)) {
        outcome.why = QStringLiteral("無法設定執行權限");
        return outcome;
    }
    // The version is kept before the start, so that nothing runs whose
    // version a replay could pass again.
    const QString family = Sig::family(manifest.name);
    const qint64 previous = Sig::lastVersion(family);
    if (!Sig::rememberVersion(family, manifest.version)) {
        outcome.why = QStringLiteral("無法記錄更新程式版本");
        return outcome;
    }
    QString error;
    if (!platform::Processes::startDetached(QStringList{program, QStringLiteral("/SILENT")}, &error, localFolder)) {
        Sig::rememberVersion(family, previous);
        outcome.why = QStringLiteral("無法執行:") + error;
        return outcome;
    }
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), startedKey(name),
                                  kStartedValue);
    outcome.started = true;
    return outcome;
}

}  // namespace update_service
