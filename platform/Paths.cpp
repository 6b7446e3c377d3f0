/*
 * Gives the program's folder and name, taking process-wide overrides before Qt's own answer, and
 * turns paths written with either separator into ones the file system can find. resolveNoCase
 * looks up one part after another with findNoCase.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::Paths {
namespace {
QString folderOverride;
QString nameOverride;
}

QString programFolder()
{
    if (!folderOverride.isEmpty())
        return folderOverride;
    return QCoreApplication::applicationDirPath();
}

QString programName()
{
    if (!nameOverride.isEmpty())
        return nameOverride;
    // Only the last extension is dropped: "a.b.exe" gives "a.b".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void setProgramFolder(const QString& folder)
{
    folderOverride = folder;
}

void setProgramName(const QString& name)
{
    nameOverride = name;
}

QString normalized(const QString& path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    // Noted before the collapsing, which would lose it: "\\srv\x" must end as "//srv/x".
    bool network = result.startsWith(QStringLiteral("//"));
    // Repeated because one pass can leave doubles: "////" becomes "//", then "/".
    while (result.contains(QStringLiteral("//")))
        result.replace(QStringLiteral("//"), QStringLiteral("/"));
    return network ? u'/' + result : result;
}

QString join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return normalized(name);
    return normalized(folder + u'/' + name);
}

QString findNoCase(const QString& folder, const QString& name)
{
    QDir dir(normalized(folder));
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    // Hidden and system entries are asked for, as QDir would otherwise leave them out.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString resolveNoCase(const QString& path)
{
    QString clean = normalized(path);
    if (clean.isEmpty() || QFileInfo::exists(clean))
        return clean;
    QStringList parts = clean.split(u'/');
    QString current = clean.startsWith(u'/') ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        QString found = findNoCase(current, part);
        if (found.isEmpty())
            return clean;
        current = found;
    }
    // A relative path was looked up from ".", and cleanPath takes the leading "./" off again.
    return QDir::cleanPath(current);
}

}  // namespace platform::Paths
