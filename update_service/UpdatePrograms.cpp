#include "UpdatePrograms.h"

#include "UpdateSignature.h"

#include <Paths.h>
#include <Processes.h>
#include <SettingsStore.h>

#include <QFile>

namespace update_service {

namespace {

const QString kStartedValue = QStringLiteral("Y");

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
    const QString signature = UpdateSignature::signatureName(name);
    // Only a signature that came with this program counts: one left from an
    // earlier cycle may belong to an older program of the same name.
    if (!receivedNames.contains(signature, Qt::CaseInsensitive)) {
        outcome.why = QStringLiteral("沒有更新程式簽章檔");
        return outcome;
    }
    QString signaturePath = platform::Paths::findNoCase(localFolder, signature);
    if (!UpdateSignature::verify(program, signaturePath, publicKeyFile_, outcome.why))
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
