// Waiting out a full disk, said once, to the log and to the kitchen.
#include "FullDisk.h"

#include <Clock.h>
#include <PosLinkStatus.h>

#include <algorithm>

namespace import_service {
namespace {

const QString kLogType = QStringLiteral("DoTheJob");

}  // namespace

void FullDisk::waitForNextTry()
{
    // With the default limits, failures in a row wait 1, 2, 4, 8, 16 and then 30 seconds; clearing
    // waiting_ makes the next failure start at firstPause again.
    pause_ = waiting_ ? std::min(pause_ * 2, longestPause) : firstPause;
    waiting_ = true;
    nextTry_ = platform::Clock::steadyNow() + pause_;
}

void FullDisk::found(const QString& disk, const QString& detail)
{
    waitForNextTry();
    // A repeat has lengthened the pause but keeps the first detail.
    if (!line_.isEmpty())
        return;
    line_ = disk + QStringLiteral("磁碟已滿, 出單檔留在POS資料夾, 稍後自動重試:") + detail;
    log_.gridAndFile(kLogType, line_);
    PosLinkStatus::writeFullDisk(line_);
}

void FullDisk::refused()
{
    waitForNextTry();
}

bool FullDisk::tryDue() const
{
    return !waiting_ || platform::Clock::steadyNow() >= nextTry_;
}

void FullDisk::wroteAgain()
{
    waiting_ = false;
    // Empty when only refused() caused the wait, so no end is logged for a full disk never
    // announced.
    if (line_.isEmpty())
        return;
    line_.clear();
    log_.gridAndFile(kLogType, QStringLiteral("磁碟已有空間, 繼續轉檔"));
    // An empty line_ in the other disk clears the kitchen's line.
    PosLinkStatus::writeFullDisk(other_ ? other_->line_ : QString());
}

void FullDisk::forget()
{
    waiting_ = false;
    line_.clear();
    PosLinkStatus::writeFullDisk(QString());
}

}  // namespace import_service
