#include "PrintFilesToDropAgain.h"

#include <Paths.h>
#include <PrintFileOrders.h>
#include <StoreNumbersMark.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace PrintFilesToDropAgain {
namespace {

// What the store holds: its key and the numbers of its order heads.
struct StoreOrders {
    QString key;
    QSet<qint64> heads;
};

bool readStore(const QString& storePath, StoreOrders& orders)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(storePath, "/") + "?mode=ro";
    sqlite3* store = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_open_v2(uri.constData(), &store, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
              sqlite3_busy_timeout(store, 10000) == SQLITE_OK &&
              sqlite3_prepare_v2(store, "SELECT RNo FROM ORDERH", -1, &statement, nullptr) == SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        orders.heads.insert(sqlite3_column_int64(statement, 0));
    ok = ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    if (ok)
        orders.key = platform::StoreNumbersMark::keyOf(store);
    sqlite3_close_v2(store);
    return ok;
}

// A print file's ticket as LOG holds it: its copies and their orders.
struct Ticket {
    qint64 firstOrder = std::numeric_limits<qint64>::max();
    QString firstCopy;  // the name of the copy of the first order
    bool held = false;  // the store holds an order of it
    bool afterTheBackup = false;
};

}  // namespace

Judged judge(const QString& storePath, const QString& programFolder, qint64 backupsLastOrder)
{
    Judged judged;
    const QString log = platform::Paths::findNoCase(programFolder, QStringLiteral("LOG"));
    StoreOrders store;
    if (log.isEmpty() || !readStore(storePath, store))
        return judged;
    const QHash<QString, PrintFileOrders::Entry> entries = PrintFileOrders::read(log);
    // The first order the install's lines give: an order before it was
    // made before they were kept.
    qint64 firstRecorded = std::numeric_limits<qint64>::max();
    for (const PrintFileOrders::Entry& entry : entries)
        if (entry.storeKey == store.key)
            firstRecorded = std::min(firstRecorded, entry.order);
    QHash<QString, Ticket> tickets;
    QStringList unrecorded;
    for (const QFileInfo& file : QDir(log).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const auto entry = entries.constFind(file.fileName());
        if (entry == entries.cend()) {
            unrecorded.append(file.filePath());
            continue;
        }
        // Another store's order (the install served another one) is none
        // of this store's.
        if (entry->storeKey != store.key)
            continue;
        Ticket& ticket = tickets[entry->ticket];
        ticket.held = ticket.held || store.heads.contains(entry->order);
        ticket.afterTheBackup = ticket.afterTheBackup || entry->order > backupsLastOrder;
        if (entry->order < ticket.firstOrder) {
            ticket.firstOrder = entry->order;
            ticket.firstCopy = file.fileName();
        }
    }
    QList<std::pair<qint64, QString>> lacking;
    for (auto ticket = tickets.cbegin(); ticket != tickets.cend(); ++ticket) {
        if (ticket->held || !ticket->afterTheBackup)
            continue;
        // The ticket's own file, dated as the POS wrote it, where LOG has it.
        const QFileInfo own(QDir(log).filePath(ticket.key()));
        const QString name = own.isFile() && !own.isSymLink() ? ticket.key() : ticket->firstCopy;
        lacking.append({ticket->firstOrder, QDir(log).filePath(name)});
    }
    std::sort(lacking.begin(), lacking.end());
    for (const auto& [order, path] : lacking)
        judged.lacking.append(path);
    // Orders after the backup made before the lines were kept may be among
    // the files without a line.
    if (backupsLastOrder + 1 < firstRecorded)
        judged.unjudged = unrecorded;
    return judged;
}

}  // namespace PrintFilesToDropAgain
