// A full disk, the store's or the program folder's, is no fault of the print
// file: the import cannot write the order (or the file's work copy), but the
// file is whole. The scan then stops with the file waiting in its POS folder
// (claimed, or marked with its head's number), as it waits for a lost store;
// the next try comes after a pause that grows from the first to the longest
// while the disk stays full, and the file is imported once an import goes
// through. The full disk is said once (log grid and activity log) and its
// end once, however many tries meet it; the lost store's lines are not used,
// since the store still answers every question but the write. The kitchen's
// screens say it too, in the same words, for as long as the files wait:
// the line stands in the POS link status (PosLinkStatus::writeFullDisk), in
// a place that needs no new room on the full disk.
//
// LOG is waited for the same way where it cannot take a file whose order is
// in (its own disk full, or read-only): only those files wait, the imports
// go on.
#pragma once

#include "ServiceLog.h"

#include <QString>
#include <chrono>

namespace import_service {

class FullDisk {
public:
    explicit FullDisk(const ServiceLog& log) : log_(log) {}

    // A write met a full disk ("資料庫", "程式資料夾" or "LOG資料夾", and
    // the error or the path): said once, and the next try waits.
    void found(const QString& disk, const QString& detail);
    // A write there failed for another reason than room (a read-only disk):
    // the next try waits as for a full disk; the caller says why.
    void refused();
    // Whether a write may be tried now: none failed, or the pause since the
    // last try has passed.
    bool tryDue() const;
    // A write went through: a full disk has room again (said once).
    void wroteAgain();
    // The service starts: no disk is known full until an import meets one,
    // and the kitchen's screens no longer say so (a line an earlier run left
    // would stay there for good). The line's place is made now, while the
    // disk has room.
    void forget();

    // The kitchen's screens read one line: where this disk has room again
    // while the other is still full, they read the other's.
    void shareKitchenLineWith(const FullDisk& other) { other_ = &other; }

    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{30000};

private:
    void waitForNextTry();

    const ServiceLog& log_;
    const FullDisk* other_ = nullptr;
    bool waiting_ = false;  // a write failed: the next try waits for the pause
    QString line_;          // the full-disk line said, "" while there is room
    std::chrono::milliseconds pause_{0};
    std::chrono::steady_clock::time_point nextTry_{};
};

}  // namespace import_service
