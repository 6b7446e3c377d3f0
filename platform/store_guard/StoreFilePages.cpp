// Pages of the store file read through the session (see StoreFilePages.h).
#include "StoreFilePages.h"

#include <QCryptographicHash>
#include <QUrl>

#include <sqlite3.h>

namespace platform {

StoreFilePages::StoreFilePages(sqlite3* session)
{
    if (!session || sqlite3_file_control(session, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_ ||
        !file_->pMethods)
        file_ = nullptr;
    sqlite3_int64 size = 0;
    if (file_ && file_->pMethods->xFileSize(file_, &size) == SQLITE_OK)
        fileSize_ = size;
    // Bytes 16 and 17 of the header: the page size, 1 standing for 65536.
    const QByteArray header = readAt(0, 100);
    if (header.size() == 100) {
        const int size16 = (uchar(header[16]) << 8) | uchar(header[17]);
        pageSize_ = size16 == 1 ? 65536 : size16;
    }
}

quint32 StoreFilePages::pageCount() const
{
    return pageSize_ > 0 ? quint32((fileSize_ + pageSize_ - 1) / pageSize_) : 0;
}

QByteArray StoreFilePages::digestOf(quint32 page) const
{
    const qint64 offset = qint64(page - 1) * pageSize_;
    const qint64 inFile = qBound(qint64(0), fileSize_ - offset, qint64(pageSize_));
    return digestOf(readAt(offset, int(inFile)));
}

QByteArray StoreFilePages::pagesAt(quint32 first, quint32 count) const
{
    const qint64 offset = qint64(first - 1) * pageSize_;
    const qint64 inFile = qBound(qint64(0), fileSize_ - offset, qint64(count) * pageSize_);
    if (inFile == 0)
        return QByteArray("");
    const QByteArray bytes = readAt(offset, int(inFile));
    return bytes.isEmpty() ? QByteArray() : bytes;
}

QByteArray StoreFilePages::digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16);
}

bool StoreFilePages::readAsItLies(const QString& path, const std::function<bool(const StoreFilePages&)>& judge)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro&immutable=1";
    sqlite3* reader = nullptr;
    const bool judged = sqlite3_open_v2(uri.constData(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                            SQLITE_OK &&
                        judge(StoreFilePages(reader));
    sqlite3_close_v2(reader);
    return judged;
}

QByteArray StoreFilePages::readAt(qint64 offset, int length) const
{
    QByteArray bytes(qMax(0, length), Qt::Uninitialized);
    if (!file_ || length <= 0 || offset + length > fileSize_)
        return QByteArray();
    if (file_->pMethods->xRead(file_, bytes.data(), length, offset) != SQLITE_OK)
        return QByteArray();
    return bytes;
}

}  // namespace platform
