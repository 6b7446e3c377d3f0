#include "StoreReconnect.h"

#include "basADODB.h"
#include "basBase.h"

#include <AppError.h>
#include <Clock.h>

#include <algorithm>
#include <exception>

namespace {

// The failed step's own words: the error being handled, when it has words
// (a step's own signal, such as a numbering that gave up, has none), else
// the failed call's errors, else the store's last error.
QString failureText(const QList<platform::AdoError>& errors)
{
    if (const std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const platform::AppError& error) {
            return error.description();
        } catch (const std::exception& error) {
            return QString::fromLocal8Bit(error.what());
        } catch (...) {
        }
    }
    if (!errors.isEmpty())
        return errors.first().description;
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
    // The session on the old file is let go first, whatever is at the path
    // now: a session on a store file that is gone keeps the file, its log
    // and its index open, and a restore waits for every program to let
    // them go.
    basADODB::gCnn.close();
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
    storeFile_.remember(basADODB::gCnn);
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
    if (lost_ && StoreHealth::onlyBusy(reason)) {
        metALock(reason);
        return false;
    }
    const bool firstFailure = !lost_;
    if (firstFailure || reason != reason_)
        log(logLine);
    tryAgainLater(firstFailure);
    lost_ = true;
    reason_ = reason;
    return firstFailure;
}

// A lock another program holds (its checkpoint, a restore under way) tells
// nothing new of a store that is away, and is tried again at the next tick:
// nothing is logged. But the try met it past the look at the store's disk,
// which is in its place then: words that say it is not (with their advice
// of a restore) are no longer true, and the lock's own words are shown.
void StoreReconnect::metALock(const QString& reason)
{
    if (StoreHealth::saysDiskAway(reason_))
        reason_ = reason;
    nextTry_ = platform::Clock::steadyNow();
}

bool StoreReconnect::tryDue() const
{
    return lost_ && platform::Clock::steadyNow() >= nextTry_;
}

void StoreReconnect::logLoss(const QString& reason)
{
    log((StoreHealth::needsPerson(reason) ? QStringLiteral("資料庫檔案需要人工處理, 處理好後自動重新連線:")
                                          : QStringLiteral("資料庫連線中斷, 稍後自動重新連線:")) +
        reason);
}

void StoreReconnect::lose(const QString& reason)
{
    if (!lost_) {
        logLoss(reason);
        tryAgainLater(true);
    } else if (StoreHealth::needsPerson(reason_) && !StoreHealth::needsPerson(reason)) {
        // A later statement of the same step fails on the session the
        // refusal closed: what a person must do stays what is said.
        return;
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
        if (StoreHealth::onlyBusy(reason)) {
            metALock(reason);
            return false;
        }
        // What keeps the store away may change while it is away (a file
        // gone, then an empty one in its place): said once each time.
        if (!reason.isEmpty() && reason != reason_) {
            logLoss(reason);
            reason_ = reason;
        }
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
    using Change = platform::SqliteFileWatch::Change;
    if (lost_)
        return false;
    // A look that meets another program's lock on the store's record, or a
    // change it cannot judge yet, tells nothing yet: the next step looks
    // again.
    const Change found = storeFile_.change();
    if (found == Change::None || platform::SqliteFileWatch::lookAgain(found))
        return false;
    lose(storeFile_.replacedText(found));
    return true;
}

void StoreReconnect::letGoOfALostFile()
{
    if (storeFile_.path().isEmpty())
        return;
    if (online())
        fileReplaced();
    if (lost_ && basADODB::gCnn.isOpen())
        basADODB::gCnn.close();
}

StoreHealth::Fault StoreReconnect::faultAfterFailure()
{
    return faultAfterFailure(basADODB::gCnn.isNothing() ? QList<platform::AdoError>() : basADODB::gCnn.errors());
}

StoreHealth::Fault StoreReconnect::faultAfterFailure(const QList<platform::AdoError>& errors)
{
    failure_ = failureText(errors);
    const StoreHealth::Fault fault = StoreHealth::faultAfterFailure(basADODB::gCnn, storeFile_, errors);
    // A store gone without a word of its own: what was found of it.
    if (failure_.isEmpty() && fault == StoreHealth::Fault::Gone) {
        const platform::SqliteFileWatch::Change found = storeFile_.change();
        failure_ = found == platform::SqliteFileWatch::Change::None ? QStringLiteral("資料庫沒有回應")
                                                                    : storeFile_.replacedText(found);
    }
    if (fault == StoreHealth::Fault::Gone)
        lose(failure_);
    return fault;
}
