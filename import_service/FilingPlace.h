// Where a print file ends in the program folder: LOG/ once its order is in
// the store, ERROR/ when it can never be one. A file there is never written
// over: the LOG folder is what a store put back from a backup is made whole
// from, so a file whose name is filed already (a terminal that numbers its
// files anew each day, the same sample dropped twice) is filed beside the
// earlier one under a name of its own, with the time it was filed.
#pragma once

#include "ServiceLog.h"

#include <PrintFileOrders.h>

#include <QString>

namespace import_service::FilingPlace {

// Why a file could not be moved: the system's error number of the step that
// failed (0 where none told) and its words.
struct NotMoved {
    int errorNumber = 0;
    QString why;
    // For want of room on the disk it was to go to.
    bool diskFull() const;
};

// A path in folder for the file upperName ("POSXXX.PRT") that no entry
// there has (nor a link): the name itself where keepName and it is free,
// else the name with the time ("POSXXX_20240501-123000.PRT") and a count
// where that is taken too ("POSXXX_20240501-123000_2.PRT"). Empty when
// none is free.
QString freePath(const QString& folder, const QString& upperName, bool keepName);

// Moves source into the LOG folder of programFolder under the chosen path
// where that is free, else under a free path (above, the name kept where it
// is free), renamed, or across disks copied from a checked read of it (at
// most maxBytes); a name of its own is said in the log. The path it was
// filed at, empty (and why, where asked) when it could not be moved.
QString fileIntoLog(const QString& source, const QString& programFolder, const QString& upperName,
                    const ServiceLog& log, const QString& logType, qint64 maxBytes, const QString& chosen = QString(),
                    NotMoved* notMoved = nullptr);

// Moves the file of the order recorded.order into LOG under the name its
// line in LOG/.orders gives (recorded.filed, written before the order's
// commit), or, where that name is taken or no line was written (filed ""),
// under a free name, with a line of its own for it. The path it was filed
// at, empty (and why, where asked) when it could not be moved.
QString fileOrderIntoLog(const QString& source, const QString& programFolder, const QString& upperName,
                         PrintFileOrders::Entry recorded, const ServiceLog& log, const QString& logType,
                         qint64 maxBytes, NotMoved* notMoved = nullptr);

// Across disks a rename cannot move a file: it is copied from what a checked
// read of it gave (never through a link), on disk whole, then removed. False
// (and why, where asked) with the file where it was and nothing at target.
bool moveByCopy(const QString& source, const QString& target, qint64 maxBytes, NotMoved* notMoved = nullptr);

}  // namespace import_service::FilingPlace
