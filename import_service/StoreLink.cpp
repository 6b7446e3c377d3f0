// Noticing a lost store and connecting again.
#include "StoreLink.h"

#include <AdoConnection.h>
#include <ConnectionText.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>

#include <QFile>
#include <algorithm>
#include <sys/stat.h>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("連線");

// PostgreSQL's classes of errors that lie with the server or its other
// sessions, not with the statement.
bool serverGone(const QString& state)
{
    return state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")) ||
           state.startsWith(QStringLiteral("58")) || state.startsWith(QStringLiteral("XX"));
}

bool serverBusy(const QString& state)
{
    static const QStringList busy = {QStringLiteral("55P03"), QStringLiteral("57014"), QStringLiteral("40001"),
                                     QStringLiteral("40P01")};
    return busy.contains(state) || state.startsWith(QStringLiteral("53"));
}

// SQLite's result codes (the primary code is the low byte).
enum SqliteCode { kBusy = 5, kLocked = 6, kReadOnly = 8, kIoError = 10, kCorrupt = 11, kFull = 13, kCantOpen = 14,
                  kNotADatabase = 26 };

bool sameFile(const QString& path, dev_t device, ino_t inode)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

void setConnectionState(const QString& value)
{
    platform::SettingsStore::save(QStringLiteral("ZAN"), QStringLiteral("POSMSG"), QStringLiteral("DBCONN"), value);
}

}  // namespace

void StoreLink::connected(const QString& connectionText)
{
    online_ = true;
    retrying_ = false;
    storeFile_.clear();
    if (basADODB::gCnn.engine() != platform::AdoConnection::Engine::SQLite)
        return;
    storeFile_ = platform::ConnectionText(connectionText).value(QStringLiteral("Database"));
    struct stat info {};
    if (::stat(QFile::encodeName(storeFile_).constData(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

bool StoreLink::sameFileStillThere() const
{
    return storeFile_.isEmpty() || sameFile(storeFile_, device_, inode_);
}

bool StoreLink::ready()
{
    if (!online_)
        return false;
    if (!sameFileStillThere()) {
        lost(QStringLiteral("資料庫檔案已被移除或更換:") + storeFile_);
        return false;
    }
    return true;
}

StoreLink::Fault StoreLink::classifyLastError() const
{
    for (const platform::AdoError& error : basADODB::gCnn.errors()) {
        if (basADODB::gCnn.engine() == platform::AdoConnection::Engine::SQLite) {
            switch (error.nativeError & 0xFF) {
            case kBusy:
            case kLocked:
                return Fault::Busy;
            case kReadOnly:
            case kIoError:
            case kCorrupt:
            case kFull:
            case kCantOpen:
            case kNotADatabase:
                return Fault::Gone;
            default:
                break;
            }
        } else if (serverGone(error.sqlState)) {
            return Fault::Gone;
        } else if (serverBusy(error.sqlState)) {
            return Fault::Busy;
        }
    }
    return Fault::None;
}

bool StoreLink::storeAtFault()
{
    if (!online_)
        return true;
    const QList<platform::AdoError> errors = basADODB::gCnn.errors();
    const QString reason = errors.isEmpty() ? QString() : errors.first().description;
    Fault fault = classifyLastError();
    if (fault == Fault::None && !sameFileStillThere())
        fault = Fault::Gone;
    if (fault == Fault::None) {
        // An error the store did not name: a store that no longer answers
        // the simplest question is the one at fault.
        try {
            basADODB::gCnn.execute(QStringLiteral("SELECT 1"));
        } catch (...) {
            fault = Fault::Gone;
        }
    }
    if (fault == Fault::Busy) {
        log_.grid(kLogType, QStringLiteral("資料庫忙碌中, 下次再轉"));
        return true;
    }
    if (fault == Fault::Gone) {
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
    nextTry_ = std::chrono::steady_clock::now() + pause_;
    setConnectionState(QStringLiteral("ERROR"));
    log_.gridAndFile(kLogType, QStringLiteral("資料庫連線中斷, 稍後自動重新連線:") + reason);
}

bool StoreLink::reconnectIfDue()
{
    if (online_)
        return true;
    if (!retrying_ || std::chrono::steady_clock::now() < nextTry_ || !reconnect)
        return false;
    if (reconnect()) {
        log_.gridAndFile(kLogType, QStringLiteral("資料庫重新連線成功"));
        return true;
    }
    pause_ = std::min(pause_ * 2, longestPause);
    nextTry_ = std::chrono::steady_clock::now() + pause_;
    return false;
}

void StoreLink::stop()
{
    online_ = false;
    retrying_ = false;
}

}  // namespace import_service
