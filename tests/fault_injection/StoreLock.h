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
    // Ends the server sessions whose statements wait on the lock, before it
    // is given back: what a program killed before its statement reached the
    // server leaves behind. A killed program's statement on SQLite ends with
    // its process; a server goes on with it once the lock is free, as it does
    // not hear of the kill. False when a session did not end.
    bool endWaitingSessions();

private:
    Store& store_;
    QString table_;
    QSqlDatabase db_;
};

}  // namespace fault_injection
