// What an SQLite store held and had numbered at one moment, read from
// outside with the sqlite3 command: its orders (ORDERH's row numbers) and
// its running numbers (SQLite's AUTOINCREMENT counters, xxNO's next numbers).
// Two snapshots around a fault tell the orders it lost and the numbers that
// went back, which the programs would then give a second time.
//
// While a program of the system has the store open the sqlite3 command
// copies nothing into the file as it closes; while none has, it copies the
// log the programs left, as any look with sqlite3 does.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace fault_injection {

// What the sqlite3 command reads in the store file (empty when it cannot).
QString storeSays(const QString& storeFile, const QString& sql);

struct StoreSnapshot {
    bool read = false;
    QSet<qint64> orders;                 // ORDERH's RNo
    QHash<QString, qint64> sequences;    // sqlite_sequence, by table
    QHash<QString, qint64> nextNumbers;  // xxNO's NoNext, by "NoType/NoCode/NoBy"

    static StoreSnapshot of(const QString& storeFile);
    // Orders of this snapshot that the later one lacks.
    int ordersGone(const StoreSnapshot& later) const;
    // Running numbers of this snapshot that are lower in the later one.
    int numbersGoneBack(const StoreSnapshot& later) const;
};

}  // namespace fault_injection
