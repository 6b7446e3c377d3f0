// The print files a restore names (see PrintFilesToDropAgain.h).
#include "PrintFilesToDropAgain.h"

#include <DayEndClosings.h>
#include <FileIO.h>
#include <PrintFileOrders.h>
#include <StoreNumbersMark.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace PrintFilesToDropAgain {
namespace {

constexpr qint64 kNoOrder = std::numeric_limits<qint64>::max();

// What the store holds: its key, the numbers of its order heads and the
// keys (ORDERH.OrderPID) of its open orders.
struct StoreOrders {
    QString key;
    QSet<qint64> heads;
    QSet<QString> openKeys;
};

bool readStore(const QString& storePath, StoreOrders& orders)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(storePath, "/") + "?mode=ro";
    sqlite3* store = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_open_v2(uri.constData(), &store, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
              sqlite3_busy_timeout(store, 10000) == SQLITE_OK &&
              sqlite3_prepare_v2(store, "SELECT RNo, OrderPID, OPDate IS NULL FROM ORDERH", -1, &statement, nullptr) ==
                  SQLITE_OK;
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        orders.heads.insert(sqlite3_column_int64(statement, 0));
        if (sqlite3_column_int(statement, 2) != 0)
            orders.openKeys.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
    }
    ok = ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    if (ok)
        orders.key = platform::StoreNumbersMark::keyOf(store);
    sqlite3_close_v2(store);
    return ok;
}

// A print file's ticket as the record gives it: its orders, and its copies
// LOG holds.
struct Ticket {
    qint64 firstOrder = kNoOrder;  // by any line: the ticket's age
    QString firstKey;              // that order's key, as the kitchen's tickets print it
    qint64 firstFiledOrder = kNoOrder;
    QString firstCopy;  // the name of the copy in LOG of its first order there
    bool held = false;  // the store holds an order of it
    bool afterTheBackup = false;
    QList<qint64> orders;
};

// The print files in LOG, as the import files them (POS*.PRT); the printers'
// logs that may lie there are none.
QList<QFileInfo> printFilesIn(const QString& log)
{
    static const QRegularExpression printFile(QStringLiteral("^POS.*\\.PRT$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QList<QFileInfo> files;
    for (const QFileInfo& file : QDir(log).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        if (printFile.match(file.fileName()).hasMatch())
            files << file;
    return files;
}

// The business date of the day-end that closed an order of the ticket.
QDate closedBy(const QList<DayEndClosings::Closing>& closings, const Ticket& ticket)
{
    for (const DayEndClosings::Closing& closing : closings)
        for (const qint64 order : ticket.orders)
            if (closing.heads.contains(order))
                return closing.businessDate;
    return {};
}

bool sameBytes(const QString& one, const QString& other)
{
    QByteArray first, second;
    return QFileInfo(one).size() == QFileInfo(other).size() && platform::FileIO::readAll(one, first) &&
           platform::FileIO::readAll(other, second) && first == second;
}

}  // namespace

Judged judge(const QString& storePath, const QString& log, qint64 backupsLastOrder)
{
    Judged judged;
    StoreOrders store;
    if (!QFileInfo::exists(log) || !readStore(storePath, store))
        return judged;
    const PrintFileOrders::Record record = PrintFileOrders::readRecord(log);
    QList<DayEndClosings::Closing> closings;
    for (const DayEndClosings::Closing& closing : DayEndClosings::read(log).closings)
        if (closing.storeKey == store.key)
            closings << closing;
    QHash<QString, QFileInfo> inLog;
    for (const QFileInfo& file : printFilesIn(log))
        inLog.insert(file.fileName(), file);

    // Every line of the store's, whether or not its file is still in LOG.
    qint64 firstRecorded = kNoOrder;
    QDateTime recordKeptSince;  // when the first file still in LOG with a line was filed
    QHash<QString, Ticket> tickets;
    for (const PrintFileOrders::Entry& entry : record.entries) {
        // Another store's order (the install served another one) is none
        // of this store's.
        if (entry.storeKey != store.key)
            continue;
        firstRecorded = std::min(firstRecorded, entry.order);
        Ticket& ticket = tickets[entry.ticket];
        ticket.held = ticket.held || store.heads.contains(entry.order);
        ticket.afterTheBackup = ticket.afterTheBackup || entry.order > backupsLastOrder;
        ticket.orders << entry.order;
        if (entry.order < ticket.firstOrder) {
            ticket.firstOrder = entry.order;
            ticket.firstKey = entry.orderKey;
        }
        const auto file = inLog.constFind(entry.filed);
        if (file == inLog.cend())
            continue;
        if (entry.order < ticket.firstFiledOrder) {
            ticket.firstFiledOrder = entry.order;
            ticket.firstCopy = entry.filed;
        }
        if (!recordKeptSince.isValid() || file->metadataChangeTime() < recordKeptSince)
            recordKeptSince = file->metadataChangeTime();
    }

    // Files without a whole line: filed while the record was kept (its line
    // cut short, left out or spoilt), or before.
    int filedBefore = 0;
    for (const QFileInfo& file : inLog) {
        if (record.entries.contains(file.fileName()))
            continue;
        const bool filedWhileKept = firstRecorded != kNoOrder &&
                                    (!recordKeptSince.isValid() || file.metadataChangeTime() >= recordKeptSince);
        if (filedWhileKept || record.namedByUnreadableLines.contains(file.fileName()))
            judged.notJudged << file.filePath();
        else
            ++filedBefore;
    }
    judged.notJudged.sort();
    // Orders after the backup made before the lines were kept may be among
    // the files without a line.
    if (backupsLastOrder + 1 < firstRecorded)
        judged.filedBeforeTheRecord = filedBefore;

    const QStringList withoutALine = judged.notJudged;
    QList<std::pair<qint64, QString>> lacking;
    for (auto ticket = tickets.cbegin(); ticket != tickets.cend(); ++ticket) {
        if (ticket->held || !ticket->afterTheBackup)
            continue;
        if (const QDate closedOn = closedBy(closings, *ticket); closedOn.isValid()) {
            ++judged.closedByDayEnds[closedOn];
            continue;
        }
        // The ticket's own file, dated as the POS wrote it, where LOG has it.
        const QString name = inLog.contains(ticket.key()) ? ticket.key() : ticket->firstCopy;
        if (name.isEmpty())
            continue;
        const QString path = QDir(log).filePath(name);
        // The same print file as one that cannot be judged: its order may
        // be that one's, in the store.
        if (std::any_of(withoutALine.cbegin(), withoutALine.cend(),
                        [&](const QString& unjudged) { return sameBytes(path, unjudged); })) {
            judged.notJudged << path;
            continue;
        }
        lacking.append({ticket->firstOrder, path});
        if (store.openKeys.contains(ticket->firstKey))
            judged.keyTaken.insert(path, ticket->firstKey);
    }
    std::sort(lacking.begin(), lacking.end());
    for (const auto& [order, path] : lacking)
        judged.lacking.append(path);
    return judged;
}

}  // namespace PrintFilesToDropAgain
