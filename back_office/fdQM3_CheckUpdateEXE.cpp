// fdQM3.CheckUpdateEXE: the program file replaced by the copy that an update
// folder holds. On Linux the program file has no extension: <program
// folder>/<name>, and the update is <update folder>/<name> (names looked up
// without regard to case) with head office's signed manifest
// "<name>.manifest". The update's bytes are read once and admitted by the
// manifest (platform::UpdateSignature: signed by the key of the settings
// store, for this program's name, for these bytes, of a version above the
// last one installed); when the program in place already is those bytes
// there is nothing to do. The admitted bytes are written beside the old
// program under a temporary name and checked there, so the bytes installed
// are the bytes admitted; then the old program becomes <name>.bak and the new
// one takes its name. When a step fails the old program is put back.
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

QByteArray contentsOf(const QString& path)
{
    QByteArray bytes;
    require(platform::FileIO::readAll(path, bytes), QStringLiteral("cannot read ") + path);
    return bytes;
}

// The installed version is kept, so that an older release is refused later.
void rememberInstalled(const Sig::Manifest& manifest)
{
    const QString family = Sig::family(manifest.name);
    if (manifest.version > Sig::lastVersion(family) && !Sig::rememberVersion(family, manifest.version))
        basBase::WriteLog(kLogHead + QStringLiteral(" version not kept:") + manifest.name);
}

}  // namespace

bool CheckUpdateEXE(const QString& updateFolder, const QString& programName)
{
    const QString programFolder = platform::Paths::programFolder();
    const QString source = inFolder(updateFolder, programName);
    const QString target = inFolder(programFolder, programName);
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
        const QString manifestPath = inFolder(updateFolder, Sig::manifestName(programName));
        QByteArray manifestText;
        if (basBase::FileExist(manifestPath))
            manifestText = contentsOf(manifestPath);
        const QByteArray program = contentsOf(source);
        Sig::Manifest manifest;
        Sig::Refusal refusal =
            Sig::verify(programName, program, manifestText, Sig::publicKey(), platform::Clock::today(), manifest);
        if (refusal == Sig::Refusal::None && Sig::sha256(contentsOf(target)) == manifest.sha256) {
            rememberInstalled(manifest);
            basBase::WriteLog(QStringLiteral("程式版本檢查OK"));
            return false;
        }
        if (refusal == Sig::Refusal::None && !Sig::isNewer(manifest))
            refusal = Sig::Refusal::NotNewer;
        if (refusal != Sig::Refusal::None) {
            basBase::WriteLog(kLogHead + QStringLiteral(" Not Verified:") + source + QStringLiteral(" (") +
                              Sig::describe(refusal, manifest) + u')');
            return false;
        }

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
