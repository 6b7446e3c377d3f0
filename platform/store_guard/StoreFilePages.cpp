// Pages of the store file read through the session (see StoreFilePages.h).
#include "StoreFilePages.h"

#include "SqliteStoreSessions.h"
#include "StoreFileIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The session lends its own file object, which stays SQLite's: nothing here closes it, and this
// object must not be used once the session is closed. With no session or no open file, file_ is
// null, fileSize_ stays 0 and every read gives a null array.
StoreFilePages::StoreFilePages(sqlite3* session)
{
    if (!session || sqlite3_file_control(session, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_ ||
        !file_->pMethods)
        file_ = nullptr;
    sqlite3_int64 size = 0;
    if (file_ && file_->pMethods->xFileSize(file_, &size) == SQLITE_OK)
        fileSize_ = size;
    readPageSize();
}

// The descriptor is borrowed. readAsItLies closes it once judge has returned, so judge must not
// keep a copy of this object for later reads.
StoreFilePages::StoreFilePages(int descriptor) : descriptor_(descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) == 0)
        fileSize_ = info.st_size;
    readPageSize();
}

void StoreFilePages::readPageSize()
{
    // Bytes 16 and 17 of the header: the page size, 1 standing for 65536.
    const QByteArray header = readAt(0, 100);
    if (header.size() == 100) {
        const int size16 = (uchar(header[16]) << 8) | uchar(header[17]);
        pageSize_ = size16 == 1 ? 65536 : size16;
    }
}

quint32 StoreFilePages::pageCount() const
{
    // Rounded up so that a last page cut short still counts: 10000 bytes in pages of 4096 give 3.
    return pageSize_ > 0 ? quint32((fileSize_ + pageSize_ - 1) / pageSize_) : 0;
}

QByteArray StoreFilePages::digestOf(quint32 page) const
{
    const qint64 offset = qint64(page - 1) * pageSize_;
    // Pages count from 1. In a file of 10000 bytes with pages of 4096, page 3 starts at 8192 and
    // has 1808 bytes; page 4 has none and gets the digest of no bytes, which StoreFileIdentity
    // looks for when a checkpoint may have cut the page off.
    const qint64 inFile = qBound(qint64(0), fileSize_ - offset, qint64(pageSize_));
    return digestOf(readAt(offset, int(inFile)));
}

QByteArray StoreFilePages::pagesAt(quint32 first, quint32 count) const
{
    const qint64 offset = qint64(first - 1) * pageSize_;
    const qint64 inFile = qBound(qint64(0), fileSize_ - offset, qint64(count) * pageSize_);
    // Empty but not null: a range wholly past the end is an answer, while null tells the caller
    // that the read failed.
    if (inFile == 0)
        return QByteArray("");
    const QByteArray bytes = readAt(offset, int(inFile));
    return bytes.isEmpty() ? QByteArray() : bytes;
}

QByteArray StoreFilePages::digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

StoreFilePages::Judged StoreFilePages::readAsItLies(const QString& path, const StoreFileIdentity& file,
                                                    const std::function<bool(const StoreFilePages&)>& judge)
{
    // A descriptor of the place alone (O_PATH) opens nothing of the file,
    // and closing it drops no lock.
    const int place = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0)
        return Judged::No;
    const auto closePlace = qScopeGuard([place] { ::close(place); });
    struct stat info {};
    // O_PATH with O_NOFOLLOW opens a symbolic link itself, so it is the regular-file test that
    // turns a link away.
    if (::fstat(place, &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != file.device ||
        quint64(info.st_ino) != file.inode)
        return Judged::No;
    // This must be asked before the open below, since by then the close that drops the locks can
    // no longer be avoided.
    if (SqliteStoreSessions::lockedBySqliteHere(file.device, file.inode))
        return Judged::NotRead;
    // Opened for reading through the place: the very file checked, whatever
    // the path leads to by now.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(place);
    // O_NOFOLLOW is left out because the /proc entry is itself a link and the open would fail with
    // it.
    const int descriptor = ::open(opened.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return Judged::No;
    const auto closeFile = qScopeGuard([descriptor] { ::close(descriptor); });
    return judge(StoreFilePages(descriptor)) ? Judged::Yes : Judged::No;
}

QByteArray StoreFilePages::readAt(qint64 offset, int length) const
{
    QByteArray bytes(qMax(0, length), Qt::Uninitialized);
    // The size is the one taken at construction, so bytes the file gained since are not read.
    if ((!file_ && descriptor_ < 0) || length <= 0 || offset + length > fileSize_)
        return QByteArray();
    if (file_)
        return file_->pMethods->xRead(file_, bytes.data(), length, offset) == SQLITE_OK ? bytes : QByteArray();
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped; callers
    // get the whole length or null, never a part.
    for (qint64 done = 0; done < length;) {
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return QByteArray();  // an error, or the file cut short since
        done += got;
    }
    return bytes;
}

}  // namespace platform
