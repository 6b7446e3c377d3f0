#include "PrintFilesToDropAgain.h"

#include <Paths.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace PrintFilesToDropAgain {
namespace {

// How many orders the store holds of each print file's name (upper case).
bool ordersByFile(const QString& storePath, QHash<QString, int>& orders)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(storePath, "/") + "?mode=ro";
    sqlite3* store = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_open_v2(uri.constData(), &store, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
              sqlite3_busy_timeout(store, 10000) == SQLITE_OK &&
              sqlite3_prepare_v2(store, "SELECT UPPER(TRIM(Remark)), COUNT(*) FROM ORDERH GROUP BY 1", -1, &statement,
                                 nullptr) == SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        orders.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                      sqlite3_column_int(statement, 1));
    ok = ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close_v2(store);
    return ok;
}

// The print file's own name, of a file filed under another one.
QString ownName(const QString& filed)
{
    static const QRegularExpression renamed(QStringLiteral("_\\d{8}-\\d{6}(_\\d+)?(\\.[^.]*)?$"));
    QString name = filed;
    const QRegularExpressionMatch match = renamed.match(name);
    if (match.hasMatch())
        name.replace(match.capturedStart(), match.capturedLength(), match.captured(2));
    return name.toUpper();
}

}  // namespace

QStringList lacking(const QString& storePath, const QString& programFolder)
{
    const QString log = platform::Paths::findNoCase(programFolder, QStringLiteral("LOG"));
    QHash<QString, int> orders;
    if (log.isEmpty() || !ordersByFile(storePath, orders))
        return {};
    QFileInfoList filed = QDir(log).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    std::stable_sort(filed.begin(), filed.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    QStringList lacking;
    for (const QFileInfo& file : filed) {
        // The store holds the oldest files' orders of a name, as many as it
        // has: the later ones came after the backup.
        int& held = orders[ownName(file.fileName())];
        if (held > 0)
            --held;
        else
            lacking.append(file.filePath());
    }
    return lacking;
}

}  // namespace PrintFilesToDropAgain
