/*
 * Derives one comparable name for a store from its connection text and keeps the latest in
 * LastStore.txt. remember writes the mark, used and usedBy read it back, and missingFileText
 * compares it with the file now asked for to choose between two messages.
 */
#include "LastStore.h"

#include "MarkLines.h"

#include <ConnectionText.h>
#include <FileIO.h>
#include <Paths.h>
#include <SqliteFileWatch.h>

#include <QFileInfo>

namespace LastStore {
namespace {

QString markPath(const QString& folder = platform::Paths::programFolder())
{
    return platform::Paths::join(folder, QStringLiteral("LastStore.txt"));
}

// The mark's last line tells whoever opens it what it is for.
const QString kNote = QStringLiteral("本程式資料夾的程式上次使用的資料庫. 要另建新的資料庫, 請先刪除本檔.");
const QString kStore = QStringLiteral("Store");

}  // namespace

// Server "db1", port "5432" and database "pos" give "db1:5432/pos", or "db1/pos" without a port.
// An SQLite file in the text takes precedence over all of these.
QString nameOf(const QString& connectionText)
{
    const platform::ConnectionText text(connectionText);
    const QString file = text.sqliteFile();
    if (!file.isEmpty())
        return platform::SqliteFileWatch::realPath(file);
    const QString port = text.value(QStringLiteral("Port"));
    return text.valueOf({QStringLiteral("Server"), QStringLiteral("Servername"), QStringLiteral("Host")}) +
           (port.isEmpty() ? QString() : u':' + port) + u'/' +
           text.valueOf({QStringLiteral("Database"), QStringLiteral("Initial Catalog")});
}

QString used()
{
    return usedBy(platform::Paths::programFolder());
}

QString usedBy(const QString& folder)
{
    QByteArray bytes;
    if (!platform::FileIO::readAll(markPath(folder), bytes))
        return {};
    // kStore also serves as the name for the first line of a mark written without names.
    return MarkLines::read(bytes, {kStore}).value(kStore);
}

void remember(const QString& connectionText)
{
    const QString name = nameOf(connectionText);
    // An unchanged name is not written again, so repeated starts on one store leave the file
    // alone.
    if (name.isEmpty() || name == used())
        return;
    platform::FileIO::replaceContents(markPath(), MarkLines::write({{kStore, name}}, kNote),
                                      platform::FileIO::PublicMode);
}

QString missingFileText(const QString& file)
{
    const QString path = platform::SqliteFileWatch::realPath(file);
    const QString last = used();
    // path is resolved just as nameOf resolved the marked file, so a link to the same file counts
    // as the same store.
    if (last.isEmpty() || last == path)
        return platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Missing, path);
    // Most often a name misspelt in the settings: the way out is the setting.
    return QStringLiteral("找不到資料庫檔案:") + path + QStringLiteral(", 本程式上次使用的資料庫:") + last +
           QStringLiteral(" (不另建新的資料庫); 請在 ZAN.INI 的 DataSource(或 GCNT)改回上次使用的資料庫, "
                          "要另建新的資料庫才刪除本程式資料夾的 LastStore.txt");
}

}  // namespace LastStore
