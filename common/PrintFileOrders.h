// PrintFileOrders: which order each print file in an install's LOG folder
// became, kept in LOG/.orders beside the files.
//
// The import writes a line for an order just before its commit: the store's
// key, the order's head row number (ORDERH.RNo, which a store never hands
// out twice once committed: a restore raises every number above the ones
// given), the name it was imported under (ORDERH.Remark), the name it is
// filed under in LOG, and its ticket: the name in LOG of the print file it
// is the order of. That is its own name, but for a file dropped again to
// bring back an order the store lost (the same bytes as the file of that
// name in LOG, whose orders the store no longer holds): then the ticket of
// that file. A line also keeps the order's date and time, which an order
// brought back takes again.
//
// The line is the proof the restore goes by: a print file's order is in a
// restored store when the store of that key holds a head row of that
// number, and it was made after the backup when its number is above every
// one the backup had given. Lines are only appended; the last line of a
// name in LOG is the one that counts (a commit that failed left one that
// its next try replaces), and a line of a name that LOG does not hold
// counts for nothing.
#pragma once

#include <QHash>
#include <QString>

namespace PrintFileOrders {

struct Entry {
    QString storeKey;   // the store's own key (StoreSchema::storeKey)
    qint64 order = 0;   // ORDERH.RNo
    QString name;       // the name imported under (ORDERH.Remark)
    QString filed;      // the name in LOG
    QString ticket;     // the name in LOG of the print file it is the order of
    QString orderDate;  // "yyyy/MM/dd", as the order has it
    QString orderTime;  // "HH:mm:ss", as the order's items have it
};

// LOG/.orders of the LOG folder.
QString pathIn(const QString& logFolder);

// Appends the entry's line, on disk before it returns; false (and why)
// when it could not be written.
bool append(const QString& logFolder, const Entry& entry, QString& error);

// The entries that count, by their name in LOG: the last line of each name
// (whole lines only: one being written is not read).
QHash<QString, Entry> read(const QString& logFolder);

}  // namespace PrintFileOrders
