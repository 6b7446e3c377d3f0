/*
 * Holds a write transaction open on a named connection of its own for as long as the lock is
 * wanted, and ends it by rolling back, so the store is left unchanged. Taking, failing to take and
 * destroying all go through release(), which may therefore run with no connection open.
 */
#include "StoreLock.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace fault_injection {
namespace {

const QString kConnection = QStringLiteral("lock");

}  // namespace

StoreLock::~StoreLock()
{
    release();
}

bool StoreLock::take(QString& error)
{
    release();
    db_ = store_.open(error, kConnection, false);
    if (!db_.isOpen())
        return false;
    const bool server = db_.driverName() == u"QPSQL";
    QSqlQuery query(db_);
    const bool taken = server ? query.exec(QStringLiteral("BEGIN")) &&
                                    query.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table_))
                              : query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!taken) {
        // Read before release(), which closes the connection the error belongs to.
        error = query.lastError().text();
        release();
    }
    return taken;
}

bool StoreLock::endWaitingSessions()
{
    // Only PostgreSQL has server sessions to end; without an open connection to it there is
    // nothing to do, which counts as success.
    if (!db_.isOpen() || db_.driverName() != u"QPSQL")
        return true;
    QSqlQuery waiting(db_);
    waiting.prepare(QStringLiteral("SELECT pid, pg_terminate_backend(pid) FROM pg_locks WHERE relation = ?::regclass AND NOT granted"));
    waiting.addBindValue(table_.toLower());
    if (!waiting.exec())
        return false;
    QVariantList ended;
    while (waiting.next())
        ended.append(waiting.value(0));
    // A session ends at once from a lock wait, though a busy machine may take
    // seconds to let its server process go; the bound only keeps a stuck one
    // from holding the run.
    QElapsedTimer waited;
    // One clock for all sessions: the 30 s bound their waits together, not each one.
    waited.start();
    for (const QVariant& pid : ended) {
        QSqlQuery alive(db_);
        alive.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"));
        alive.addBindValue(pid);
        while (alive.exec() && alive.next() && alive.value(0).toInt() > 0) {
            if (waited.elapsed() > 30000)
                return false;
            QThread::msleep(10);
        }
    }
    return true;
}

void StoreLock::release()
{
    if (db_.isValid()) {
        if (db_.isOpen())
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        db_.close();
    }
    // Qt wants no QSqlDatabase handle left on a connection when its name is removed, so the member
    // is emptied first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

}  // namespace fault_injection
