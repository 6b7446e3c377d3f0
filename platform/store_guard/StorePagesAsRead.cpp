// Every page of the store file as the session last read it (see
// StorePagesAsRead.h).
#include "StorePagesAsRead.h"

#include "SqliteWriteAheadLog.h"
#include "StoreFilePages.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Pages read at once: about a megabyte with the usual 4 KB pages.
constexpr quint32 kPagesPerRead = 256;

// SHA-256 through one context for many pages.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {}

    bool of(const char* bytes, qsizetype length, unsigned char (&digest)[32])
    {
        unsigned int size = 0;
        return context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1 &&
               EVP_DigestUpdate(context_.get(), bytes, size_t(length)) == 1 &&
               EVP_DigestFinal_ex(context_.get(), digest, &size) == 1;
    }
    // A page's digest: the first eight bytes of its SHA-256.
    bool pageDigest(const char* bytes, qsizetype length, quint64& digest)
    {
        unsigned char whole[32];
        if (!of(bytes, length, whole))
            return false;
        memcpy(&digest, whole, sizeof digest);
        return true;
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

void appendBigEndian(QByteArray& bytes, quint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char(value >> (8 * i)));
}

QByteArray digestOfAll(int pageSize, qint64 fileSize, const std::vector<quint64>& digests)
{
    QByteArray bytes;
    bytes.reserve(12 + qsizetype(digests.size() * sizeof(quint64)));
    appendBigEndian(bytes, quint32(pageSize), 4);
    appendBigEndian(bytes, quint64(fileSize), 8);
    bytes.append(reinterpret_cast<const char*>(digests.data()), qsizetype(digests.size() * sizeof(quint64)));
    unsigned char whole[32];
    if (!Sha256().of(bytes.constData(), bytes.size(), whole))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(whole), 8).toHex();
}

// The digests of pages first..last of the file (those past its end: of no
// bytes) into `digests` from index first - 1; false where one could not be
// read.
bool digestPages(Sha256& sha, const StoreFilePages& pages, quint32 first, quint32 last, std::vector<quint64>& digests)
{
    const qint64 pageSize = pages.pageSize();
    for (quint32 from = first; from <= last; from += kPagesPerRead) {
        const quint32 count = qMin(kPagesPerRead, last - from + 1);
        const QByteArray bytes = pages.pagesAt(from, count);
        if (bytes.isNull())
            return false;
        for (quint32 n = 0; n < count; ++n) {
            const qint64 at = qint64(n) * pageSize;
            const qint64 length = qBound(qint64(0), bytes.size() - at, pageSize);
            if (!sha.pageDigest(bytes.constData() + qMin(at, qint64(bytes.size())), length, digests[from + n - 1]))
                return false;
        }
    }
    return true;
}

}  // namespace

QByteArray StorePagesAsRead::digest() const
{
    return known_ ? digestOfAll(pageSize_, fileSize_, digests_) : QByteArray();
}

QByteArray StorePagesAsRead::digestOf(const StoreFilePages& pages)
{
    std::vector<quint64> digests(pages.pageCount());
    Sha256 sha;
    if (pages.pageSize() <= 0 || !digestPages(sha, pages, 1, pages.pageCount(), digests))
        return QByteArray();
    return digestOfAll(pages.pageSize(), pages.fileSize(), digests);
}

void StorePagesAsRead::readAll(const StoreFilePages& pages, const StoreFileIdentity& file, qint64 clockBefore)
{
    digests_.assign(pages.pageCount(), 0);
    Sha256 sha;
    known_ = pages.pageSize() > 0 && digestPages(sha, pages, 1, pages.pageCount(), digests_);
    noteRead(file, clockBefore, pages.pageSize(), pages.fileSize());
}

void StorePagesAsRead::bringUpTo(const StoreFilePages& pages, const StoreFileIdentity& file, qint64 clockBefore,
                                 const SqliteWriteAheadLog* log)
{
    if (!known_ || !file.sameFile(stamp_) || pages.pageSize() != pageSize_) {
        readAll(pages, file, clockBefore);
        return;
    }
    // Nothing wrote the file since it was read: any write after that stamp
    // would have given it another time.
    if (file.sameStamp(stamp_) && pages.fileSize() == fileSize_ && stamp_.settledBy(clockBefore_, file.name)) {
        noteRead(file, clockBefore_, pageSize_, fileSize_);
        return;
    }
    // The log the pages were read with: a checkpoint since wrote only pages
    // of its frames after those copied then, up to the last it set out to
    // copy now.
    const quint32 upTo = qMax(file.logAttempted, file.logCopied);
    if (stamp_.logSalts.isEmpty() || file.logSalts != stamp_.logSalts) {
        readAll(pages, file, clockBefore);
        return;
    }
    SqliteWriteAheadLog readHere;
    if (!log || log->salts() != file.logSalts || log->frames() < upTo) {
        readHere = SqliteWriteAheadLog::read(file.name + QStringLiteral("-wal"));
        log = &readHere;
    }
    if (log->salts() != file.logSalts || log->frames() < upTo) {
        readAll(pages, file, clockBefore);
        return;
    }
    readAgain(pages, log->pagesIn(stamp_.logCopied, upTo));
    noteRead(file, clockBefore, pageSize_, pages.fileSize());
}

void StorePagesAsRead::readAgain(const StoreFilePages& pages, QList<quint32> rewritten)
{
    // Pages past the file's end as read are new (or were cut off), and the
    // last one as read may have been short of a whole page.
    const quint32 before = quint32(digests_.size()), now = pages.pageCount();
    digests_.resize(now, 0);
    for (quint32 page = qMax(before, 1u); page <= now; ++page)
        rewritten.append(page);
    std::sort(rewritten.begin(), rewritten.end());
    rewritten.erase(std::unique(rewritten.begin(), rewritten.end()), rewritten.end());
    // Read in runs of pages that follow each other.
    Sha256 sha;
    bool read = true;
    for (qsizetype at = 0; read && at < rewritten.size();) {
        qsizetype end = at + 1;
        while (end < rewritten.size() && rewritten[end] == rewritten[end - 1] + 1)
            ++end;
        const quint32 first = rewritten[at], last = qMin(rewritten[end - 1], now);
        if (first <= last)
            read = digestPages(sha, pages, first, last, digests_);
        at = end;
    }
    known_ = read;
}

void StorePagesAsRead::noteRead(const StoreFileIdentity& file, qint64 clockBefore, int pageSize, qint64 fileSize)
{
    stamp_ = file;
    stamp_.pages.clear();
    clockBefore_ = clockBefore;
    pageSize_ = pageSize;
    fileSize_ = fileSize;
}

}  // namespace platform
