// Reading ItemB.txt.
#include "BeverageList.h"

#include "PrintFile.h"

#include <AppError.h>
#include <FileIO.h>
#include <Paths.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace import_service {

QString BeverageList::file()
{
    return platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("ItemB.txt"));
}

QString BeverageList::fileTime(const QString& path)
{
    return vb::CStr(QFileInfo(path).lastModified());
}

bool BeverageList::Load_ItemB(const QString& path, QList<QStringList>& rows, long& count)
{
    // Emptied before the read, so a file that cannot be read leaves no rows and a count of 0
    // instead of the previous list.
    rows.clear();
    count = 0;
    try {
        QCoreApplication::processEvents();
        QByteArray bytes;
        // Caught below, so the caller sees the error box and false, not an exception.
        if (!platform::FileIO::readAll(path, bytes))
            throw platform::AppError(53, QStringLiteral("File not found: ") + path);
        const QStringList lines = PrintFile::splitLines(bytes);
        for (const QString& line : lines) {
            ++count;
            // Empty parts are kept: "Tea,,5" gives three fields, and an empty line gives a row
            // with one empty field.
            rows.append(line.split(u','));
        }
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("Load_ItemB"));
        return false;
    }
}

QStringList BeverageList::names(const QList<QStringList>& rows)
{
    QStringList result;
    // Order and duplicates are kept, so index i here matches rows[i]; a row without fields gives
    // an empty name.
    for (const QStringList& row : rows)
        result.append(row.value(0));
    return result;
}

}  // namespace import_service
