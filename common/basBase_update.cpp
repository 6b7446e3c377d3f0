// Program self-update: new and changed files of an update folder copied into
// an installation's EXE and DAT folders. Every copy lands whole or leaves the
// old file in place (platform::FileCopy); the running program's own file is
// never copied.
#include "basBase.h"

#include <AppError.h>
#include <FileCopy.h>
#include <Paths.h>
#include <Prompts.h>
#include <VbRuntime.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace basBase {
namespace {

// The program file as it is called here ("ZAN") and as the update folders of
// the original name it ("ZAN.exe").
bool isOwnProgramFile(const QString& name)
{
    const QString program = platform::Paths::programName();
    return name.compare(program, Qt::CaseInsensitive) == 0 ||
           name.compare(program + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

QStringList plainFilesOf(const QString& folder)
{
    return QDir(platform::Paths::resolveNoCase(folder)).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// File times as the original compares them: to the whole second.
QDateTime modificationTime(const QString& path)
{
    QDateTime time = QFileInfo(path).lastModified();
    return time.addMSecs(-time.time().msec());
}

// The file called name in the folder, matched without regard to case; the
// name as given when there is none yet.
QString targetFile(const QString& folder, const QString& name)
{
    QString found = platform::Paths::findNoCase(folder, name);
    return found.isEmpty() ? platform::Paths::join(folder, name) : found;
}

void copyOver(const QString& source, const QString& target)
{
    QString why;
    if (!platform::FileCopy::copyReplacing(source, target, &why))
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + why);
}

void logUpdate(const QString& text)
{
    gMsg = text;
    WriteLog(gMsg);
}

// One trailing separator off; "" when the root is the file system's root or
// a bare drive ("C:"), which may not be updated.
QString updatableRoot(const QString& root)
{
    QString result = root;
    if (result.endsWith(u'\\') || result.endsWith(u'/'))
        result.chop(1);
    return result.isEmpty() || result.endsWith(u':') ? QString() : result;
}

QString rootOrProgramFolder(const QString& root)
{
    return root.isEmpty() ? platform::Paths::programFolder() : root;
}

void ensureFolder(const QString& folder)
{
    try {
        if (!IsFolder(folder))
            MakeFolder(folder);
    } catch (...) {
    }
}

}  // namespace

bool UpdateDirFiles(const QString& sourceFolder, const QString& targetFolder)
{
    try {
        const QString source = platform::Paths::resolveNoCase(sourceFolder);
        for (const QString& name : plainFilesOf(source)) {
            if (isOwnProgramFile(name))
                continue;
            const QString from = platform::Paths::join(source, name);
            const QString to = targetFile(targetFolder, name);
            if (QFileInfo::exists(to)) {
                if (modificationTime(to) != modificationTime(from)) {
                    copyOver(from, to);
                    logUpdate(QStringLiteral("UPDATE:") + to);
                }
            } else {
                copyOver(from, to);
                logUpdate(QStringLiteral("ADDNEW:") + to);
            }
        }
        return true;
    } catch (...) {
        LogError(QStringLiteral("UpdateDirFiles"));
        return false;
    }
}

void UpdateAP(const QString& sourceRoot, const QString& targetRoot)
{
    QString source, target;
    try {
        if (sourceRoot.isEmpty() || !IsFolder(sourceRoot))
            return;
        source = updatableRoot(sourceRoot);
        target = updatableRoot(rootOrProgramFolder(targetRoot));
    } catch (...) {
        ShowError(QStringLiteral("basBase_UpdateAP"));
        return;
    }
    if (source.isEmpty() || target.isEmpty()) {
        gMsg = QStringLiteral("Can Not Use root dir for update..");
        platform::MsgBox(gMsg, platform::vbOKOnly);
        return;
    }

    ensureFolder(platform::Paths::join(target, QStringLiteral("LOG")));
    for (const QString& part : {QStringLiteral("EXE"), QStringLiteral("DAT")}) {
        try {
            const QString from = platform::Paths::join(source, part);
            if (!IsFolder(from))
                continue;
            const QString to = platform::Paths::join(target, part);
            ensureFolder(to);
            if (!UpdateDirFiles(from, to))
                logUpdate(QStringLiteral("Update Dir Failed:") + from);
        } catch (...) {
        }
    }
}

bool UpdateEXE(const QString& sourceFolder, const QString& targetRoot)
{
    QString source, target;
    try {
        if (sourceFolder.isEmpty() || !IsFolder(sourceFolder))
            return true;  // nothing to update
        source = platform::Paths::resolveNoCase(sourceFolder);
        target = rootOrProgramFolder(targetRoot);
        if (target.endsWith(u'\\') || target.endsWith(u'/'))
            target.chop(1);
    } catch (...) {
        ShowError(QStringLiteral("UpdateEXE"));
        return false;
    }
    for (const QString& part : {QStringLiteral("EXE"), QStringLiteral("DAT"), QStringLiteral("LOG")})
        ensureFolder(platform::Paths::join(target, part));

    QStringList names;
    try {
        names = plainFilesOf(source);
    } catch (...) {
    }
    bool allCopied = true;
    for (const QString& name : names) {
        try {
            if (isOwnProgramFile(name))
                continue;
            const QString from = platform::Paths::join(source, name);
            const QDateTime sourceTime = modificationTime(from);
            const QString folder = name.right(3).toUpper() == QStringLiteral("EXE") ? QStringLiteral("EXE")
                                                                                     : QStringLiteral("DAT");
            const QString to = targetFile(platform::Paths::join(target, folder), name);
            const bool targetExists = QFileInfo::exists(to);
            const QDateTime targetTime = targetExists ? modificationTime(to) : QDateTime();
            const QString times = QStringLiteral(", UpdateTime:") + vb::CStr(sourceTime) +
                                  QStringLiteral(", LocalTime:") +
                                  (targetExists ? vb::CStr(targetTime) : QStringLiteral("0"));
            if (!targetExists || sourceTime > targetTime) {
                try {
                    copyOver(from, to);
                } catch (...) {
                    // The old file stays in place; the log says so instead of
                    // a line that reads as done.
                    allCopied = false;
                    LogError(QStringLiteral("UpdateEXE-") + name);
                    logUpdate(QStringLiteral("Update Failed:") + name + times);
                    continue;
                }
            }
            logUpdate(name + times);
        } catch (...) {
            allCopied = false;
        }
    }
    return allCopied;
}

}  // namespace basBase
