#include "StoreLock.h"

#include <QSqlError>
#include <QSqlQuery>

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
        error = query.lastError().text();
        release();
    }
    return taken;
}

void StoreLock::release()
{
    if (db_.isValid()) {
        if (db_.isOpen())
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        db_.close();
    }
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnection);
}

}  // namespace fault_injection
