// PrintFileOrders: which order each print file in an install's LOG folder
// became, kept in LOG/.orders beside the files (RecordLines).
//
// The import writes a line for an order just before its commit: the store's
// key, the order's head row number (ORDERH.RNo, which a store never hands
// out twice once committed: a restore raises every number above the ones
// given), the name it was dropped under, the name it is filed under in LOG,
// and its ticket: the name in LOG of the print file it is the order of. That
// is its own name, but for a file dropped again to bring back an order the
// store lost (the same bytes as the file of that name in LOG, whose orders
// the store no longer holds): then the ticket of that file. A line also
// keeps the order's date and time, which an order brought back takes again.
//
// The line is the proof the restore goes by: a print file's order is in a
// restored store when the store of that key holds a head row of that
// number, and it was made after the backup when its number is above every
// one the backup had given. Lines are only appended; the last line of a
// name in LOG is the one that counts (a commit that failed left one that
// its next try replaces). A line still counts once its file is gone from
// LOG (a manager tidies old files away): the order it names stays that
// ticket's.
//
// A line is read whole or not at all: eight fields (seven, without the key,
// in lines written before the key was kept), a row number, and a time of day
// written whole at its end ("HH:mm:ss"; where the filing wrote the line it
// knows no date, key or time, each written "-", or in the older form no date
// and no time, each empty): a line cut short (a full disk, a power cut, a
// hand edit) lacks a field or the end of its time. Such a line is counted, with the
// name in LOG it gives where it got that far, so that a restore names the
// file as one it cannot judge.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

namespace PrintFileOrders {

struct Entry {
    QString storeKey;   // the store's own key (StoreSchema::storeKey)
    qint64 order = 0;   // ORDERH.RNo
    QString name;       // the name it was dropped under
    QString filed;      // the name in LOG
    QString ticket;     // the name in LOG of the print file it is the order of
    QString orderDate;  // "yyyy/MM/dd", as the order has it
    QString orderKey;   // ORDERH.OrderPID, as its tickets print it ("" where the line does not keep it)
    QString orderTime;  // "HH:mm:ss", as the order's items have it
};

struct Record {
    // The entries that count, by their name in LOG: the last whole line of
    // each name.
    QHash<QString, Entry> entries;
    // Lines that could not be read whole, and the names in LOG they give.
    int unreadableLines = 0;
    QSet<QString> namedByUnreadableLines;
};

// The install's LOG folder, found without regard to case (its path as it
// would be made when there is none).
QString logFolder(const QString& programFolder);

// LOG/.orders of the LOG folder.
QString pathIn(const QString& logFolder);

// Appends the entry's line, on disk before it returns; false (and why)
// when it could not be written.
bool append(const QString& logFolder, const Entry& entry, QString& error);

// The record as LOG/.orders holds it now.
Record readRecord(const QString& logFolder);
// Its entries alone.
QHash<QString, Entry> read(const QString& logFolder);

// The name a print file is filed under where a file of its own name lies
// there already: "_yyyyMMdd-HHmmss" of the moment, and from the second on a
// count ("_2"), before its extension.
QString nameBeside(const QString& upperName, const QDateTime& now, int count);
// The name the POS gave a print file filed under the name: the name with
// what nameBeside added taken off. The store's order of the file carries it
// (ORDERH.Remark), also where no line of the record says so.
QString droppedName(const QString& nameInLog);

// The name the POS gave the print file an entry is the order of: the name
// its ticket was dropped under (an order brought back by a copy is that
// print file's order, under its own name), or the ticket's name in LOG where
// no line of it is left.
QString printFileName(const QHash<QString, Entry>& entries, const Entry& entry);

}  // namespace PrintFileOrders
