/*
 * Carries a screen's store session across outages, with lost_ as the switch between two states.
 * connectFailed and lose enter the lost state and set the next try; reconnectIfDue leaves it
 * through open and connected. A caller that uses open itself must follow it with connected or
 * connectFailed, since open changes neither lost_ nor the watched file.
 */
#include "StoreReconnect.h"

#include <AppError.h>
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

bool StoreReconnect::open(const QString& connectionText, QString& reason)
{
    reason = StoreHealth::missingStoreFile(connectionText);
    if (!reason.isEmpty())
        return false;
    if (!StoreHealth::open(connectionText, basADODB::gCnn, statementSeconds_, reason))
        return false;
    basADODB::gGCNT = connectionText;
    basADODB::SetDBType();
    return true;
}

void StoreReconnect::connected()
{
    const StoreHealth::StoreFile before = storeFile_;
    storeFile_.remember(basADODB::gCnn);
    // Compared with the copy taken before remember overwrote it; the first open has no earlier
    // file, so the answer is false then.
    anotherFile_ = openedBefore_ && !storeFile_.sameAs(before);
    openedBefore_ = true;
    if (lost_)
        basBase::WriteLog(QStringLiteral("資料庫連線恢復"));
    lost_ = false;
}

void StoreReconnect::tryAgainLater(bool firstFailure)
{
    // Successive pauses are 1, 2, 4, 8, 16, 30 and 30 seconds: 32 is cut to the limit.
    pauseSeconds_ = firstFailure ? 1 : std::min(pauseSeconds_ * 2, kLongestPauseSeconds);
    nextTry_ = platform::Clock::now().addSecs(pauseSeconds_);
}

void StoreReconnect::connectFailed(const QString& reason, const QString& logLine)
{
    if (!lost_)
        basBase::WriteLog(logLine);
    // Must run before lost_ is set: the old value tells a first failure, which restarts the pause,
    // from a repeat, which doubles it.
    tryAgainLater(!lost_);
    lost_ = true;
    reason_ = reason;
}

bool StoreReconnect::tryDue() const
{
    return lost_ && platform::Clock::now() >= nextTry_;
}

void StoreReconnect::lose(const QString& reason)
{
    if (!lost_) {
        basBase::WriteLog(QStringLiteral("資料庫連線中斷, 稍後自動重新連線:") + reason);
        tryAgainLater(true);
    }
    lost_ = true;
    reason_ = reason;
}

bool StoreReconnect::reconnectIfDue(bool now)
{
    if (!lost_)
        return true;
    if (!now && !tryDue())
        return false;
    QString reason;
    if (!open(basADODB::gGCNT, reason)) {
        tryAgainLater(false);
        return false;
    }
    connected();
    return true;
}

bool StoreReconnect::fileReplaced()
{
    // False while the store is already lost, so one replacement is not reported at every step.
    if (lost_ || storeFile_.unchanged())
        return false;
    lose(storeFile_.replacedText());
    return true;
}

bool StoreReconnect::goneAfterFailure()
{
    const QString reason = platform::currentError().description;
    if (StoreHealth::faultAfterFailure(basADODB::gCnn, storeFile_) != StoreHealth::Fault::Gone)
        return false;
    lose(reason);
    return true;
}

}  // namespace kitchen_display
