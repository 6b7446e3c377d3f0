#include "StoreReconnect.h"

#include <Clock.h>
#include <basADODB.h>
#include <basBase.h>

#include <algorithm>

namespace kitchen_display {

namespace {
// The pause between tries grows to this, so a store that stays away long is
// not hammered while one that comes back soon is found quickly.
constexpr int kLongestPauseSeconds = 30;
}  // namespace

bool StoreReconnect::sessionAnswers()
{
    try {
        basADODB::gCnn.execute(QStringLiteral("SELECT 1"));
        return true;
    } catch (...) {
        return false;
    }
}

void StoreReconnect::lose(const QString& reason)
{
    if (!lost_) {
        basBase::WriteLog(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:") + reason);
        pauseSeconds_ = 1;
        nextTry_ = platform::Clock::now().addSecs(pauseSeconds_);
    }
    lost_ = true;
    reason_ = reason;
}

bool StoreReconnect::reconnectIfDue(bool now)
{
    if (!lost_)
        return true;
    if (!now && platform::Clock::now() < nextTry_)
        return false;
    if (!basADODB::ConnectADO(basADODB::gGCNT, basADODB::gCnn, statementSeconds_)) {
        pauseSeconds_ = std::min(pauseSeconds_ * 2, kLongestPauseSeconds);
        nextTry_ = platform::Clock::now().addSecs(pauseSeconds_);
        return false;
    }
    basADODB::SetDBType();
    lost_ = false;
    basBase::WriteLog(QStringLiteral("資料庫連線恢復"));
    return true;
}

}  // namespace kitchen_display
