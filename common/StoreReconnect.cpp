#include "StoreReconnect.h"

#include "basADODB.h"
#include "basBase.h"

#include <AppError.h>
#include <Clock.h>

#include <algorithm>
#include <exception>

namespace {

// The failed step's own words: the error being handled, else the store's
// last error.
QString failureText()
{
    if (std::current_exception())
        return platform::currentError().description;
    return StoreHealth::lastReason(basADODB::gCnn);
}

}  // namespace

StoreReconnect::StoreReconnect(int statementSeconds) : statementSeconds_(statementSeconds)
{
    reopen = [this](QString& reason) { return open(basADODB::gGCNT, reason); };
    log = [](const QString& line) { basBase::WriteLog(line); };
}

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
    anotherFile_ = openedBefore_ && !storeFile_.sameAs(before);
    openedBefore_ = true;
    opened_ = true;
    if (lost_)
        log(backLine);
    lost_ = false;
}

// A pause measured on the steady clock, so that setting the PC's clock
// neither holds a try back for the hour it was set back nor hurries it.
void StoreReconnect::tryAgainLater(bool firstFailure)
{
    pause_ = firstFailure ? firstPause : std::min(pause_ * 2, longestPause);
    nextTry_ = platform::Clock::steadyNow() + pause_;
}

bool StoreReconnect::connectFailed(const QString& reason, const QString& logLine)
{
    const bool firstFailure = !lost_;
    if (firstFailure)
        log(logLine);
    tryAgainLater(firstFailure);
    lost_ = true;
    reason_ = reason;
    return firstFailure;
}

bool StoreReconnect::tryDue() const
{
    return lost_ && platform::Clock::steadyNow() >= nextTry_;
}

void StoreReconnect::lose(const QString& reason)
{
    if (!lost_) {
        log((StoreHealth::needsPerson(reason) ? QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:")
                                              : QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")) +
            reason);
        tryAgainLater(true);
    }
    lost_ = true;
    reason_ = reason;
}

bool StoreReconnect::reconnectIfDue(bool now)
{
    if (!lost_)
        return opened_;
    if (!now && !tryDue())
        return false;
    QString reason;
    if (!reopen(reason)) {
        tryAgainLater(false);
        return false;
    }
    connected();
    return true;
}

void StoreReconnect::stop()
{
    opened_ = false;
    lost_ = false;
}

bool StoreReconnect::fileReplaced()
{
    if (lost_ || storeFile_.unchanged())
        return false;
    lose(storeFile_.replacedText());
    return true;
}

StoreHealth::Fault StoreReconnect::faultAfterFailure()
{
    return faultAfterFailure(basADODB::gCnn.isNothing() ? QList<platform::AdoError>() : basADODB::gCnn.errors());
}

StoreHealth::Fault StoreReconnect::faultAfterFailure(const QList<platform::AdoError>& errors)
{
    failure_ = failureText();
    if (failure_.isEmpty() && !errors.isEmpty())
        failure_ = errors.first().description;
    const StoreHealth::Fault fault = StoreHealth::faultAfterFailure(basADODB::gCnn, storeFile_, errors);
    if (fault == StoreHealth::Fault::Gone)
        lose(failure_);
    return fault;
}
