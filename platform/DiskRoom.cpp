/*
 * Tells a writer whether a write would leave the wanted margin free, and whether a failed one
 * failed for a full disk.
 */
#include "DiskRoom.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/statvfs.h>

namespace platform::DiskRoom {
namespace {

// SQLite's primary result code for a full disk (the low byte of an extended one).
constexpr long kSqliteFull = 13;

bool keeps(const struct statvfs& disk, qint64 more, qint64 keepFreeBytes)
{
    // Counts the blocks open to ordinary users, widened before multiplying. With 100 MiB free, 40
    // more and a margin of 64, the 60 left are too few.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) - more >= keepFreeBytes;
}

}  // namespace

bool roomFor(int fd, qint64 more, qint64 keepFreeBytes)
{
    struct statvfs disk {};
    // The order matters: keeps reads disk only after the call has filled it.
    return keepFreeBytes <= 0 || ::fstatvfs(fd, &disk) != 0 || keeps(disk, more, keepFreeBytes);
}

bool roomForFileIn(const QString& path, qint64 more, qint64 keepFreeBytes)
{
    struct statvfs disk {};
    return keepFreeBytes <= 0 ||
           ::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) != 0 ||
           keeps(disk, more, keepFreeBytes);
}

bool writeErrorSaysFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool storeErrorsSayFull(const QList<AdoError>& errors)
{
    // One matching error is enough; an empty list says no.
    return std::any_of(errors.cbegin(), errors.cend(), [](const AdoError& error) {
        return error.source == u"QPSQL" ? error.sqlState == u"53100"
                                        : error.source == u"QSQLITE" && (error.nativeError & 0xFF) == kSqliteFull;
    });
}

}  // namespace platform::DiskRoom
