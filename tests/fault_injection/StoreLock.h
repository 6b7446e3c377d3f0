// A write lock on one table of the store, held from a connection of the
// run's own while the run looks at what a program did: a program that
// printed and then writes its record of the print waits on it, so the
// instant between the paper and its record stays open until the run has
// injected its fault there. On SQLite the lock is the whole store's (BEGIN
// IMMEDIATE); on PostgreSQL the table's EXCLUSIVE mode. Reads go on in both.
#pragma once

#include "Stores.h"

#include <QSqlDatabase>
#include <QString>

namespace fault_injection {

class StoreLock {
public:
    StoreLock(Store& store, const QString& table) : store_(store), table_(table) {}
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // False, with the reason, when the lock could not be had.
    bool take(QString& error);
    // Gives the lock back; a connection the store lost meanwhile is just closed.
    void release();

private:
    Store& store_;
    QString table_;
    QSqlDatabase db_;
};

}  // namespace fault_injection
