// Files, folders and paths: the blocking wait, the file and folder tests, the
// folder maker and lister, and the path splitters. Paths take "\" and "/" as
// separators; fixed names are found without regard to case, as on the
// original platform.
#include "basBase.h"

#include <AppError.h>
#include <Paths.h>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QThread>

namespace basBase {
namespace {

qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

}  // namespace

void Wait(float seconds)
{
    qint64 milliseconds = qint64(double(seconds) * 1000);
    if (milliseconds > 0)
        QThread::msleep(quint64(milliseconds));
}

bool IsFolder(const QString& path)
{
    try {
        return !path.isEmpty() && QFileInfo(platform::Paths::resolveNoCase(path)).isDir();
    } catch (...) {
        return false;
    }
}

bool FileExist(const QString& path)
{
    try {
        QFileInfo info(platform::Paths::resolveNoCase(path));
        return !path.isEmpty() && info.exists() && !info.isDir();
    } catch (...) {
        return false;
    }
}

QString AddTailChar(const QString& text, const QString& tail)
{
    if (text.isEmpty() || text.endsWith(tail))
        return text;
    return text + tail;
}

void MakeFolder(const QString& folderPath)
{
    const QString walk = platform::Paths::normalized(folderPath) + u'/';
    for (qsizetype at = walk.indexOf(u'/'); at >= 0; at = walk.indexOf(u'/', at + 1)) {
        const QString folder = walk.left(at);
        // The root and bare drives ("C:") are never made.
        if (folder.isEmpty() || folder.endsWith(u':') || QFileInfo::exists(folder))
            continue;
        if (!QDir().mkdir(folder))
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + folder);
    }
}

void ListDirFiles(QWidget* listBox, const QString& folder)
{
    auto* list = qobject_cast<QListWidget*>(listBox);
    if (!list)
        throw platform::AppError(91, QStringLiteral("Object variable or With block variable not set"));
    list->clear();
    QDir dir(platform::Paths::resolveNoCase(folder));
    if (!dir.exists())
        throw platform::AppError(76, QStringLiteral("Path not found: ") + folder);
    list->addItems(dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted));
}

QString GetFileExt(const QString& name)
{
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

QString GetPath(const QString& path)
{
    QString result;
    try {
        qsizetype at = lastSeparator(path);
        if (at >= 0)
            result = path.left(at);
    } catch (...) {
        ShowError(QStringLiteral("GetPath"));
    }
    return result;
}

QString GetFileName(const QString& path)
{
    QString result = path;
    try {
        // A separator only at the very start leaves the text as it is.
        qsizetype at = lastSeparator(path);
        if (at > 0)
            result = path.mid(at + 1);
    } catch (...) {
        ShowError(QStringLiteral("GetFileName"));
    }
    return result;
}

QString GetFileNameNoExt(const QString& path)
{
    QString result = path;
    try {
        qsizetype dot = path.lastIndexOf(u'.');
        if (dot >= 0)
            result = path.left(dot);
    } catch (...) {
        ShowError(QStringLiteral("GetFileNameNoExt"));
    }
    return result;
}

}  // namespace basBase
