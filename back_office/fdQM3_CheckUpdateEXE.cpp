// fdQM3.CheckUpdateEXE: the program file replaced by the copy that an update
// folder holds. On Linux the program file has no extension: <program
// folder>/<name>, and the update is <update folder>/<name> (names looked up
// without regard to case) with head office's signed manifest
// "<name>.manifest". The update's bytes are read once and admitted by the
// manifest (platform::UpdateSignature: signed by head office's key, for this
// program's name, for these bytes, of a version above the release
// installed); when the program in place already is those bytes there is
// nothing to do. The admitted bytes are written beside the old program under
// a temporary name and checked there, so the bytes installed are the bytes
// admitted; then the old program becomes <name>.bak and the new one takes its
// name. When a step fails the old program is put back.
//
// The release installed is known also where no version was recorded: the
// manifest that admitted it stays beside it (<program folder>/<name>.manifest,
// replaced at each update) and counts whenever it is head office's word for
// the bytes in place.
#include "fdQM3.h"

#include <AppError.h>
#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
#include <UpdateSignature.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QFile>

namespace fdQM3 {
namespace {

namespace Sig = platform::UpdateSignature;

const QString kLogHead = QStringLiteral("CheckUpdateSelf: ");

QString inFolder(const QString& folder, const QString& name)
{
    QString found = platform::Paths::findNoCase(folder, name);
    return found.isEmpty() ? folder + u'/' + name : found;
}

void require(bool done, const QString& what)
{
    if (!done)
        throw platform::AppError(75, what);
}

// The program in place, which may be running: read as what arrives is.
QByteArray installedBytes(const QString& path)
{
    QByteArray bytes;
    QString why;
    require(Sig::readArrived(path, bytes, why), QStringLiteral("cannot read ") + path);
    return bytes;
}

// The installed version is kept, so that an older release is refused later.
void rememberInstalled(const Sig::Manifest& manifest)
{
    const QString family = Sig::family(manifest.name);
    if (manifest.version > Sig::lastVersion(family) && !Sig::rememberVersion(family, manifest.version))
        basBase::WriteLog(kLogHead + QStringLiteral(" version not kept:") + manifest.name);
}

// The manifest kept beside the program tells its release when it is head
// office's word for the bytes in place (its last day does not matter here).
void learnInstalledRelease(const QString& programName, const QString& besideManifest, const QByteArray& installed,
                           const QByteArray& key)
{
    QByteArray text;
    QString why;
    Sig::Manifest manifest;
    if (Sig::readArrived(besideManifest, text, why) &&
        Sig::verifySigned(programName, installed, text, key, manifest) == Sig::Refusal::None)
        rememberInstalled(manifest);
}

void keepBeside(const QString& besideManifest, const QByteArray& manifestText)
{
    if (!platform::FileIO::replaceContents(besideManifest, manifestText))
        basBase::WriteLog(kLogHead + QStringLiteral(" manifest not kept:") + besideManifest);
}

bool notVerified(const QString& source, const QString& why)
{
    basBase::WriteLog(kLogHead + QStringLiteral(" Not Verified:") + source + QStringLiteral(" (") + why + u')');
    return false;
}

}  // namespace

bool CheckUpdateEXE(const QString& updateFolder, const QString& programName)
{
    const QString programFolder = platform::Paths::programFolder();
    const QString source = inFolder(updateFolder, programName);
    const QString target = inFolder(programFolder, programName);
    const QString besideManifest = inFolder(programFolder, Sig::manifestName(programName));
    const QString backup = programFolder + u'/' + programName + QStringLiteral(".bak");
    const QString incoming = target + QStringLiteral(".new");
    bool targetMoved = false;
    try {
        if (!basBase::FileExist(source)) {
            basBase::WriteLog(kLogHead + QStringLiteral(" Not Found:") + source);
            return false;
        }
        if (!basBase::FileExist(target)) {
            basBase::WriteLog(kLogHead + QStringLiteral(" local file n/a:") + target);
            return false;
        }
        QString why;
        const QByteArray key = Sig::readKey(Sig::keyFile(), why);
        if (key.isEmpty())
            return notVerified(source, why);
        const QByteArray installed = installedBytes(target);
        learnInstalledRelease(programName, besideManifest, installed, key);

        // What arrived is read once, without waiting: a pipe in place of the
        // manifest or the program is refused at once.
        QByteArray manifestText, program;
        const QString manifestPath = inFolder(updateFolder, Sig::manifestName(programName));
        if (!basBase::FileExist(manifestPath))
            return notVerified(source, Sig::describe(Sig::Refusal::NoManifest, {}));
        if (!Sig::readArrived(manifestPath, manifestText, why) || !Sig::readArrived(source, program, why))
            return notVerified(source, why);
        Sig::Manifest manifest;
        Sig::Refusal refusal =
            Sig::verify(programName, program, manifestText, key, platform::Clock::today(), manifest);
        if (refusal == Sig::Refusal::None && Sig::sha256(installed) == manifest.sha256) {
            rememberInstalled(manifest);
            keepBeside(besideManifest, manifestText);
            basBase::WriteLog(QStringLiteral("程式版本檢查OK"));
            return false;
        }
        if (refusal == Sig::Refusal::None)
            refusal = Sig::versionRule(manifest);
        if (refusal != Sig::Refusal::None)
            return notVerified(source, Sig::describe(refusal, manifest));

        // The new program runs as the old one did.
        QFile::remove(incoming);
        QString error;
        require(Sig::writeCheckedCopy(incoming, program, manifest.sha256, QFile::permissions(target), &error), error);
        if (QFile::exists(backup))
            require(QFile::remove(backup), QStringLiteral("cannot remove ") + backup);
        QCoreApplication::processEvents();
        require(QFile::rename(target, backup), QStringLiteral("cannot rename ") + target);
        targetMoved = true;
        basBase::WriteLog(QStringLiteral("更名:") + target + QStringLiteral("..."));
        require(QFile::rename(incoming, target), QStringLiteral("cannot rename ") + incoming);
        basBase::WriteLog(QStringLiteral("更新:") + target + QStringLiteral("OK"));
        rememberInstalled(manifest);
        keepBeside(besideManifest, manifestText);
        return true;
    } catch (...) {
        QFile::remove(incoming);
        if (targetMoved && !QFile::exists(target))
            QFile::rename(backup, target);
        basBase::LogError(QStringLiteral("fdQM3_CheckUpdateEXE"));
        return false;
    }
}

}  // namespace fdQM3
