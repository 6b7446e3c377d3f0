#include "UpdatePrograms.h"

#include <Clock.h>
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

QString runFolderName()
{
    return u'.' + platform::Paths::programName() + QStringLiteral(".run");
}

}  // namespace

UpdateKey UpdateKey::readFrom(const QString& file)
{
    UpdateKey key;
    key.file = file;
    key.bytes = Sig::readKey(file, key.why);
    return key;
}

UpdatePrograms::UpdatePrograms(UpdateKey key, Starter starter) : key_(std::move(key)), start_(std::move(starter))
{
    if (!start_)
        start_ = [](const QStringList& programAndArguments, const QString& folder, QString* error) {
            return platform::Processes::startDetached(programAndArguments, error, folder);
        };
}

QString UpdatePrograms::runFolder()
{
    return platform::Paths::join(platform::Paths::programFolder(), runFolderName());
}

// The run folder through its handle, made when missing, and used only when
// it is the service's own: a folder (not a link), owned by the service's
// user. Anything else is not opened as the run folder: a link laid there
// would have the clean-up remove files elsewhere. The folder that passed is
// then set to mode 0700 through its handle (a wider mode, from the umask or
// a hand that opened it, is repaired, never the mode of whatever its path
// leads to now), so that nobody else can change a copy before it starts.
platform::FolderHandle UpdatePrograms::openRunFolder(QString& why)
{
    const platform::FolderHandle program(platform::Paths::programFolder());
    program.makeFolder(runFolderName(), 0700);
    platform::FolderHandle run = program.folder(runFolderName());
    const bool own = run.isOpen() && run.info().st_uid == ::geteuid() &&
                     ((run.info().st_mode & 07777) == 0700 || run.setMode(0700));
    if (own)
        return run;
    why = QStringLiteral("更新程式執行目錄無法使用:") + runFolder();
    return {};
}

// The admitted bytes under a fresh name in the run folder, executable by the
// service's user only, read back and checked against the manifest.
bool UpdatePrograms::copyToRun(const QString& name, const QByteArray& bytes, const QByteArray& sha256, QString& copy,
                               QString& why)
{
    const platform::FolderHandle folder = openRunFolder(why);
    if (!folder.isOpen())
        return false;
    const QString copyName =
        name + u'-' + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    QString error;
    if (!platform::UpdateSignature::writeCheckedCopy(folder.entryPath(copyName), bytes, sha256,
                                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner,
                                                     &error)) {
        why = QStringLiteral("無法複製更新程式:") + error;
        return false;
    }
    // The copy starts by its path: only while that path still leads to the
    // folder it was written into.
    copy = platform::Paths::join(runFolder(), copyName);
    if (!folder.isStillAtItsPath()) {
        folder.removeEntry(copyName);
        why = QStringLiteral("更新程式執行目錄無法使用:") + runFolder();
        return false;
    }
    return true;
}

// A copy whose program has ended (no process runs it or holds it open) is
// no longer needed; one that may still be in use stays for a later cycle.
// Only regular files go, relative to the checked folder's handle.
bool UpdatePrograms::removeEndedCopies(QString& why)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(runFolder()).constData(), &info) != 0 && errno == ENOENT)
        return true;  // nothing ran yet
    const platform::FolderHandle folder = openRunFolder(why);
    if (!folder.isOpen())
        return false;
    for (const QString& name : folder.entryNames()) {
        if (folder.entryInfo(name, info) && S_ISREG(info.st_mode) &&
            platform::RegularFile::usersOf(folder.entryPath(name)) == platform::RegularFile::Writers::None)
            folder.removeEntry(name);
    }
    return true;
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
bool UpdatePrograms::admitted(const platform::FolderHandle& localFolder, const QString& name,
                              const QStringList& receivedNames, QByteArray& program,
                              platform::UpdateSignature::Manifest& manifest, QString& why) const
{
    // Only a manifest that came with this program counts: one left from an
    // earlier cycle belongs to another release.
    const QString manifestName = Sig::manifestName(name);
    if (!receivedNames.contains(manifestName, Qt::CaseInsensitive)) {
        why = Sig::describe(Sig::Refusal::NoManifest, {});
        return false;
    }
    if (key_.bytes.isEmpty()) {
        why = key_.why.isEmpty() ? Sig::describe(Sig::Refusal::NoKey, {}) : key_.why;
        return false;
    }
    QByteArray manifestText;
    if (!Sig::readArrived(localFolder.entryPath(manifestName), manifestText, why) ||
        !Sig::readArrived(localFolder.entryPath(name), program, why))
        return false;
    const Sig::Refusal refusal =
        Sig::admit(name, program, manifestText, key_.bytes, platform::Clock::today(), manifest);
    why = Sig::describe(refusal, manifest);
    return refusal == Sig::Refusal::None;
}

UpdatePrograms::Outcome UpdatePrograms::startIfDue(const platform::FolderHandle& localFolder, const QString& name,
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
    if (!start_(QStringList{program, QStringLiteral("/SILENT")}, localFolder.path(), &error)) {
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
