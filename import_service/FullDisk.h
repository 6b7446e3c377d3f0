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
#pragma once

#include "ServiceLog.h"

#include <QString>
#include <chrono>

namespace import_service {

class FullDisk {
public:
    explicit FullDisk(const ServiceLog& log) : log_(log) {}

    // An import met a full disk ("資料庫" or "程式資料夾", and the error or
    // the path): said once, and the next try waits.
    void found(const QString& disk, const QString& detail);
    // Whether an import may be tried now: the disk is not known full, or
    // the pause since the last try has passed.
    bool tryDue() const;
    // An import went through: a full disk has room again (said once).
    void importedAgain();
    // The service starts: no disk is known full until an import meets one,
    // and the kitchen's screens no longer say so (a line an earlier run left
    // would stay there for good). The line's place is made now, while the
    // disk has room.
    void forget();

    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{30000};

private:
    const ServiceLog& log_;
    bool full_ = false;
    std::chrono::milliseconds pause_{0};
    std::chrono::steady_clock::time_point nextTry_{};
};

}  // namespace import_service
