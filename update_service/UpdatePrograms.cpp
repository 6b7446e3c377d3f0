#include "UpdatePrograms.h"

#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
#include <Processes.h>
#include <RegularFile.h>
#include <SettingsStore.h>
#include <UpdateSignature.h>

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace update_service {

namespace {

namespace Sig = platform::UpdateSignature;

const QString kStartedValue = QStringLiteral("Y");

QString startedKey(const QString& name)
{
    return name.toUpper();
}

// The service's own folder for the programs it starts, private to its user.
bool privateFolder(const QString& folder, QString& why)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if ((::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) || ::lstat(native.constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)) {
        why = QStringLiteral("更新程式執行目錄無法使用:") + folder;
        return false;
    }
    return true;
}

}  // namespace

UpdatePrograms::UpdatePrograms(const QString& publicKeyFile, Starter starter)
    : publicKeyFile_(publicKeyFile), start_(std::move(starter))
{
    if (!start_)
        start_ = [](const QStringList& programAndArguments, const QString& folder, QString* error) {
            return platform::Processes::startDetached(programAndArguments, error, folder);
        };
}

QString UpdatePrograms::runFolder()
{
    return platform::Paths::join(platform::Paths::programFolder(),
                                 u'.' + platform::Paths::programName() + QStringLiteral(".run"));
}

// The admitted bytes under a fresh name in the run folder, executable by the
// service's user only, read back and checked against the manifest.
bool UpdatePrograms::copyToRun(const QString& name, const QByteArray& bytes, const QByteArray& sha256, QString& copy,
                               QString& why)
{
    const QString folder = runFolder();
    if (!privateFolder(folder, why))
        return false;
    copy = platform::Paths::join(
        folder, name + u'-' + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0'));
    QString error;
    if (!platform::UpdateSignature::writeCheckedCopy(
            copy, bytes, sha256, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner, &error)) {
        why = QStringLiteral("無法複製更新程式:") + error;
        return false;
    }
    return true;
}

// A copy whose program has ended (no process runs it or holds it open) is
// no longer needed; one that may still be in use stays for a later cycle.
void UpdatePrograms::removeEndedCopies()
{
    const QString folder = runFolder();
    for (const QString& name : platform::FileIO::entryNames(folder)) {
        const QString copy = platform::Paths::join(folder, name);
        if (platform::RegularFile::usersOf(copy) == platform::RegularFile::Writers::None)
            QFile::remove(copy);
    }
}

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
    const QByteArray key = Sig::readKey(publicKeyFile_, why);
    if (key.isEmpty())
        return false;
    QByteArray manifestText;
    if (!Sig::readArrived(platform::Paths::join(localFolder, manifestName), manifestText, why) ||
        !Sig::readArrived(platform::Paths::join(localFolder, name), program, why))
        return false;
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

    // Not the received file, which another process may change after the
    // check: a copy of the checked bytes in the service's own folder.
    QString program;
    if (!copyToRun(name, bytes, manifest.sha256, program, outcome.why))
        return outcome;
    // The version is kept before the start, so that nothing runs whose
    // version a replay could pass again.
    const QString family = Sig::family(manifest.name);
    const qint64 previous = Sig::lastVersion(family);
    if (!Sig::rememberVersion(family, manifest.version)) {
        QFile::remove(program);
        outcome.why = QStringLiteral("無法記錄更新程式版本");
        return outcome;
    }
    QString error;
    if (!start_(QStringList{program, QStringLiteral("/SILENT")}, localFolder, &error)) {
        QFile::remove(program);
        Sig::rememberVersion(family, previous);
        outcome.why = QStringLiteral("無法執行:") + error;
        return outcome;
    }
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), startedKey(name),
                                  kStartedValue);
    outcome.started = true;
    outcome.startedAs = program;
    return outcome;
}

}  // namespace update_service
