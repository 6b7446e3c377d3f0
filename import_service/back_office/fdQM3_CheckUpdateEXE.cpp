// fdQM3.CheckUpdateEXE: the program file replaced by the copy that an update
// folder holds. On Linux the program file has no extension: <program
// folder>/<name>, and the update is <update folder>/<name> (names looked up
// without regard to case) with its detached signature "<name>.sig". The new
// program is copied beside the old under a temporary name and verified there,
// so the bytes that run are the bytes that verified; then the old program
// becomes <name>.bak and the new one takes its name. When a step fails the
// old program is put back.
#include "fdQM3.h"

#include <AppError.h>
#include <FileCopy.h>
#include <Paths.h>
#include <UpdateSignature.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace fdQM3 {
namespace {

const QString kLogHead = QStringLiteral("CheckUpdateSelf: ");

QString inFolder(const QString& folder, const QString& name)
{
    QString found = platform::Paths::findNoCase(folder, name);
    return found.isEmpty() ? folder + u'/' + name : found;
}

// Modification times to the whole second, as the copies keep them.
bool sameTime(const QString& first, const QString& second)
{
    return QFileInfo(first).lastModified().toSecsSinceEpoch() == QFileInfo(second).lastModified().toSecsSinceEpoch();
}

void require(bool done, const QString& what)
{
    if (!done)
        throw platform::AppError(75, what);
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
        if (sameTime(source, target)) {
            basBase::WriteLog(QStringLiteral("程式版本檢查OK"));
            return false;
        }
        QString error;
        require(platform::FileCopy::copyReplacing(source, incoming, &error), error);
        if (!platform::UpdateSignature::verify(incoming, inFolder(updateFolder, programName + QStringLiteral(".sig")),
                                               platform::UpdateSignature::publicKey(), &error)) {
            QFile::remove(incoming);
            basBase::WriteLog(kLogHead + QStringLiteral(" Not Verified:") + source + QStringLiteral(" (") + error + u')');
            return false;
        }
        // The new program runs as the old one did.
        require(QFile::setPermissions(incoming, QFile::permissions(target)), QStringLiteral("permissions of ") + incoming);
        if (QFile::exists(backup))
            require(QFile::remove(backup), QStringLiteral("cannot remove ") + backup);
        QCoreApplication::processEvents();
        require(QFile::rename(target, backup), QStringLiteral("cannot rename ") + target);
        targetMoved = true;
        basBase::WriteLog(QStringLiteral("更名:") + target + QStringLiteral("..."));
        require(QFile::rename(incoming, target), QStringLiteral("cannot rename ") + incoming);
        basBase::WriteLog(QStringLiteral("更新:") + target + QStringLiteral("OK"));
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
