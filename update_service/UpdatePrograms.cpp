#include "UpdatePrograms.h"

#include "MarkedStart.h"

#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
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
bool UpdatePrograms::copyToRun(const platform::FolderHandle& run, const QString& name, const QByteArray& bytes,
                               const QByteArray& sha256, QString& copyName, QString& why)
{
    copyName = name + u'-' + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    QString error;
    if (!platform::UpdateSignature::writeCheckedCopy(run.entryPath(copyName), bytes, sha256,
                                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner,
                                                     &error)) {
        why = QStringLiteral("無法複製更新程式:") + error;
        return false;
    }
    return true;
}

// A copy whose program has ended (no process runs it or holds it open) is
// no longer needed, nor is its start's mark; one that may still be in use
// stays for a later cycle, and so does all a pending start needs (its
// record, its copy, its mark). Only regular files go, relative to the
// checked folder's handle.
bool UpdatePrograms::removeEndedCopies(QString& why)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(runFolder()).constData(), &info) != 0 && errno == ENOENT)
        return true;  // nothing ran yet
    const platform::FolderHandle folder = openRunFolder(why);
    if (!folder.isOpen())
        return false;
    for (const QString& name : folder.entryNames()) {
        const QString copy = PendingStart::copyOf(name).isEmpty() ? name : PendingStart::copyOf(name);
        if (PendingStart::isRecordName(name) || folder.entryInfo(PendingStart::recordName(copy), info))
            continue;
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

QString UpdatePrograms::refusalOf(const platform::FolderHandle& localFolder, const QString& name,
                                  const QStringList& receivedNames) const
{
    QByteArray bytes;
    Sig::Manifest manifest;
    QString why;
    if (isUpdateProgram(name) && !alreadyStarted(name))
        admitted(localFolder, name, receivedNames, bytes, manifest, why);
    return why;
}

UpdatePrograms::Outcome UpdatePrograms::startIfDue(const platform::FolderHandle& localFolder, const QString& name,
                                                   const QStringList& receivedNames) const
{
    Outcome outcome;
    if (!isUpdateProgram(name) || alreadyStarted(name))
        return outcome;
    outcome.received = platform::Paths::join(localFolder.path(), name);
    QByteArray bytes;
    Sig::Manifest manifest;
    if (!admitted(localFolder, name, receivedNames, bytes, manifest, outcome.why))
        return outcome;

    // Not the received file, which another process may change after the
    // check: a copy of the checked bytes in the service's own folder.
    const platform::FolderHandle run = openRunFolder(outcome.why);
    PendingStart pending;
    if (!run.isOpen() || !copyToRun(run, name, bytes, manifest.sha256, pending.copy, outcome.why))
        return outcome;
    pending.name = name;
    pending.family = Sig::family(manifest.name);
    pending.version = manifest.version;
    pending.previous = Sig::lastVersion(pending.family);
    pending.sha256 = manifest.sha256;
    pending.folder = localFolder.path();
    // The version is kept before the start, so that nothing runs whose
    // version a replay could pass again; the start's record comes first, so
    // that a kill after the version leaves the start due, never lost.
    const bool recorded = platform::FileIO::replaceContents(run.entryPath(PendingStart::recordName(pending.copy)),
                                                            pending.text(), platform::FileIO::PrivateMode);
    if (!recorded || !Sig::rememberVersion(pending.family, pending.version)) {
        dropPending(run, pending);
        outcome.why = QStringLiteral("無法記錄更新程式版本");
        return outcome;
    }
    return startRecorded(run, pending);
}

// The start of a recorded copy, and its end: recorded as started, the
// record gone; a start that failed takes its copy, its record and its
// version back.
UpdatePrograms::Outcome UpdatePrograms::startRecorded(const platform::FolderHandle& run,
                                                      const PendingStart& pending) const
{
    Outcome outcome;
    outcome.received = platform::Paths::join(pending.folder, pending.name);
    const QString program = platform::Paths::join(runFolder(), pending.copy);
    const QStringList programAndArguments{program, QStringLiteral("/SILENT")};
    // The copy starts by its path: only while that path still leads to the
    // folder it was written into.
    if (!run.isStillAtItsPath()) {
        dropPending(run, pending);
        outcome.why = QStringLiteral("更新程式執行目錄無法使用:") + runFolder();
        return outcome;
    }
    // It runs in the program folder, whichever rule brought it: a receive
    // folder may be shared with other accounts, and a relative path in head
    // office's program ("./helper.sh") would run what they put there.
    const QString workingFolder = platform::Paths::programFolder();
    QString error;
    bool started = false;
    if (start_) {
        // A starter of the caller's leaves no mark of its own: it is made
        // after, and the start is recorded as done at once.
        started = start_(programAndArguments, workingFolder, &error);
        if (started)
            platform::FileIO::replaceContents(run.entryPath(PendingStart::markName(pending.copy)), QByteArray(),
                                              platform::FileIO::PrivateMode);
    } else {
        started = MarkedStart::start(programAndArguments, workingFolder, run, PendingStart::markName(pending.copy),
                                     &error);
    }
    if (!started) {
        dropPending(run, pending);
        outcome.why = QStringLiteral("無法執行:") + error;
        return outcome;
    }
    recordStarted(run, pending);
    outcome.started = true;
    outcome.startedAs = program;
    return outcome;
}

QList<UpdatePrograms::Outcome> UpdatePrograms::finishPendingStarts() const
{
    QList<Outcome> outcomes;
    struct stat info {};
    if (::lstat(QFile::encodeName(runFolder()).constData(), &info) != 0)
        return outcomes;
    QString why;  // a run folder that is not ours is reported by removeEndedCopies
    const platform::FolderHandle run = openRunFolder(why);
    for (const QString& name : run.entryNames()) {
        if (PendingStart::isRecordName(name))
            outcomes.append(finishPending(run, name));
    }
    return outcomes;
}

// One pending start: recorded as started when its mark stands, else started
// now from its copy, once that is still the checked bytes. A record read
// whoever else has it open; one that cannot be read or understood now is
// kept, and its start stays due: dropping it would keep its version
// recorded with nothing left to run it.
UpdatePrograms::Outcome UpdatePrograms::finishPending(const platform::FolderHandle& run,
                                                     const QString& recordName) const
{
    Outcome outcome;
    PendingStart pending;
    const platform::RegularFile::ReadResult record = platform::RegularFile::read(
        run.entryPath(recordName), 64 * 1024, platform::RegularFile::OpenElsewhere::Read);
    if (record.outcome == platform::RegularFile::Outcome::Missing)
        return outcome;
    if (record.outcome != platform::RegularFile::Outcome::Read || !PendingStart::fromText(record.bytes, pending) ||
        pending.copy != PendingStart::copyOf(recordName)) {
        outcome.received = platform::Paths::join(runFolder(), recordName);
        outcome.why = QStringLiteral("更新程式執行記錄無法讀取,留待下次處理");
        return outcome;
    }
    outcome.received = platform::Paths::join(pending.folder, pending.name);
    struct stat mark {};
    if (run.entryInfo(PendingStart::markName(pending.copy), mark)) {
        recordStarted(run, pending);
        outcome.startedBefore = true;
        outcome.startedAs = platform::Paths::join(runFolder(), pending.copy);
        return outcome;
    }
    QByteArray copy;
    if (!Sig::readArrived(run.entryPath(pending.copy), copy, outcome.why) || Sig::sha256(copy) != pending.sha256) {
        if (outcome.why.isEmpty())
            outcome.why = Sig::describe(Sig::Refusal::WrongBytes, {});
        dropPending(run, pending);
        return outcome;
    }
    if (Sig::lastVersion(pending.family) < pending.version)
        Sig::rememberVersion(pending.family, pending.version);
    return startRecorded(run, pending);
}

// The start is done: the name is recorded as started, then its record goes
// (a kill between the two finishes it again at the next cycle).
void UpdatePrograms::recordStarted(const platform::FolderHandle& run, const PendingStart& pending)
{
    if (platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                      startedKey(pending.name), kStartedValue))
        run.removeEntry(PendingStart::recordName(pending.copy));
}

// A start that will not happen: its copy, mark and record go, and the
// family's version is what it was before, unless a later one was recorded.
void UpdatePrograms::dropPending(const platform::FolderHandle& run, const PendingStart& pending)
{
    run.removeEntry(pending.copy);
    run.removeEntry(PendingStart::markName(pending.copy));
    if (Sig::lastVersion(pending.family) == pending.version)
        Sig::rememberVersion(pending.family, pending.previous);
    run.removeEntry(PendingStart::recordName(pending.copy));
}

}  // namespace update_service
