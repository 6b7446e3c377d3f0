// Noticing a lost store and connecting again.
#include "StoreLink.h"

#include <Clock.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <algorithm>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("連線");

void setConnectionState(const QString& value)
{
    platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("DBCONN"), value);
}

}  // namespace

void StoreLink::connected()
{
    online_ = true;
    retrying_ = false;
    // Taken anew at each connect, because ready() compares the path against the file remembered
    // here.
    storeFile_.remember(basADODB::gCnn);
}

bool StoreLink::ready()
{
    if (!online_)
        return false;
    if (!storeFile_.unchanged()) {
        lost(storeFile_.replacedText());
        return false;
    }
    return true;
}

bool StoreLink::storeAtFault()
{
    // Already lost: a second lost() would reset the grown pause and log the loss again.
    if (!online_)
        return true;
    // Read before the health check uses the same connection, so the reason is the failed
    // statement's own.
    const QList<platform::AdoError> errors = basADODB::gCnn.errors();
    const QString reason = errors.isEmpty() ? QString() : errors.first().description;
    const StoreHealth::Fault fault = StoreHealth::faultAfterFailure(basADODB::gCnn, storeFile_);
    // Busy leaves online_ set, so the next import needs no reconnect.
    if (fault == StoreHealth::Fault::Busy) {
        log_.grid(kLogType, QStringLiteral("資料庫忙碌中, 下次再轉"));
        return true;
    }
    if (fault == StoreHealth::Fault::Gone) {
        lost(reason);
        return true;
    }
    return false;
}

void StoreLink::lost(const QString& reason)
{
    online_ = false;
    retrying_ = true;
    pause_ = firstPause;
    nextTry_ = platform::Clock::steadyNow() + pause_;
    setConnectionState(QStringLiteral("ERROR"));
    log_.gridAndFile(kLogType, QStringLiteral("資料庫連線中斷, 稍後自動重新連線:") + reason);
}

bool StoreLink::reconnectIfDue()
{
    if (online_)
        return true;
    if (!retrying_ || platform::Clock::steadyNow() < nextTry_ || !reconnect)
        return false;
    // online_ is not set here: reconnect must lead to connected(), or the next call would connect
    // again at once.
    if (reconnect()) {
        log_.gridAndFile(kLogType, QStringLiteral("資料庫重新連線成功"));
        return true;
    }
    // With the default pauses the waits run 1, 2, 4, 8, 16, then 30 seconds, each counted from the
    // end of the failed try.
    pause_ = std::min(pause_ * 2, longestPause);
    nextTry_ = platform::Clock::steadyNow() + pause_;
    return false;
}

void StoreLink::stop()
{
    online_ = false;
    // With retrying_ cleared too, reconnectIfDue() stays false until connected() runs again.
    retrying_ = false;
}

}  // namespace import_service
