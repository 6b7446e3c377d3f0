// Waiting out a full disk, said once, to the log and to the kitchen.
#include "FullDisk.h"

#include <Clock.h>
#include <PosLinkStatus.h>

#include <algorithm>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

}  // namespace

void FullDisk::found(const QString& disk, const QString& detail)
{
    pause_ = full_ ? std::min(pause_ * 2, longestPause) : firstPause;
    nextTry_ = platform::Clock::steadyNow() + pause_;
    if (full_)
        return;
    full_ = true;
    const QString line = disk + QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:") + detail;
    log_.gridAndFile(kLogType, line);
    PosLinkStatus::writeFullDisk(line);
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
    PosLinkStatus::writeFullDisk(QString());
}

void FullDisk::forget()
{
    full_ = false;
    PosLinkStatus::writeFullDisk(QString());
}

}  // namespace import_service
