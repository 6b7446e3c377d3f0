// Telling a full disk from a fault of the file, and waiting it out.
#include "FullDisk.h"

#include <Clock.h>

#include <algorithm>
#include <cerrno>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");
// SQLite's primary result code for a full disk (the low byte of an extended one).
constexpr long kSqliteFull = 13;

}  // namespace

bool FullDisk::storeErrorsSayFull(const QList<platform::AdoError>& errors)
{
    return std::any_of(errors.cbegin(), errors.cend(), [](const platform::AdoError& error) {
        return error.source == u"QPSQL" ? error.sqlState == u"53100"
                                        : error.source == u"QSQLITE" && (error.nativeError & 0xFF) == kSqliteFull;
    });
}

bool FullDisk::writeErrorSaysFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

void FullDisk::found(const QString& disk, const QString& detail)
{
    pause_ = full_ ? std::min(pause_ * 2, longestPause) : firstPause;
    nextTry_ = platform::Clock::steadyNow() + pause_;
    if (full_)
        return;
    full_ = true;
    log_.gridAndFile(kLogType, disk + QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:") + detail);
}

bool FullDisk::tryDue() const
{
    return !full_ || platform::Clock::steadyNow() >= nextTry_;
}

void FullDisk::importedAgain()
{
    if (!full_)
        return;
    full_ = false;
    log_.gridAndFile(kLogType, QStringLiteral("磁碟已有空間, 繼續轉檔"));
}

}  // namespace import_service
