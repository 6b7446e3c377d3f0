// Every page of the store file as the session last read it (see
// StorePagesAsRead.h).
#include "StorePagesAsRead.h"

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

QByteArray StorePagesAsRead::digestWithLog(const StoreFilePages& pages, const SqliteWriteAheadLog& log, quint32 upTo)
{
    if (upTo == 0)
        return digestOf(pages);
    const quint32 count = log.storePagesAt(upTo);
    const int pageSize = log.pageSize();
    if (count == 0 || upTo > log.frames() || (pages.pageSize() > 0 && pages.pageSize() != pageSize))
        return QByteArray();
    const QHash<quint32, quint32> lastFrames = log.lastFramesUpTo(upTo);
    std::vector<quint64> digests(count);
    Sha256 sha;
    QByteArray page(pageSize, '\0');
    for (quint32 from = 1; from <= count; from += kPagesPerRead) {
        const quint32 run = qMin(kPagesPerRead, count - from + 1);
        const QByteArray inFile = pages.pageSize() > 0 ? pages.pagesAt(from, run) : QByteArray("");
        if (inFile.isNull())
            return QByteArray();
        for (quint32 n = 0; n < run; ++n) {
            const quint32 number = from + n;
            if (const quint32 frame = lastFrames.value(number); frame != 0) {
                page = log.pageOf(frame);
                if (page.isEmpty())
                    return QByteArray();
            } else {
                const qint64 at = qint64(n) * pageSize;
                const qint64 there = qBound(qint64(0), inFile.size() - at, qint64(pageSize));
                page.fill('\0', pageSize);
                if (there > 0)
                    memcpy(page.data(), inFile.constData() + at, size_t(there));
            }
            if (!sha.pageDigest(page.constData(), pageSize, digests[number - 1]))
                return QByteArray();
        }
    }
    return digestOfAll(pageSize, qint64(count) * pageSize, digests);
}

void StorePagesAsRead::readAll(const StoreFilePages& pages, const StoreFileIdentity& file,
                               const SqliteWriteAheadLog::Index& index, const QString& logPath)
{
    digests_.assign(pages.pageCount(), 0);
    Sha256 sha;
    known_ = pages.pageSize() > 0 && digestPages(sha, pages, 1, pages.pageCount(), digests_);
    pageSize_ = pages.pageSize();
    fileSize_ = pages.fileSize();
    noteRead(file);
    // The frames SQLite counts copied were in the file as it was read; a
    // checkpoint may write those after them.
    noted_.clear();
    notedSalts_ = index.salts;
    notedFrames_ = index.copied;
    lostTrack_ = !index.valid;
    noteLog(index, logPath);
}

void StorePagesAsRead::noteLog(const SqliteWriteAheadLog::Index& index, const QString& logPath)
{
    if (!known_ || lostTrack_)
        return;
    QList<quint32> pages;
    bool noted = index.valid;
    if (noted && index.salts == notedSalts_) {
        noted = index.frames >= notedFrames_ &&
                SqliteWriteAheadLog::pagesOfFrames(logPath, index.salts, notedFrames_, index.frames, pages);
    } else if (noted) {
        // Started afresh once: the log before it had every frame copied,
        // those not noted yet among them, which lie past the new frames
        // until these reach them.
        noted = SqliteWriteAheadLog::startsAfter(index.salts, notedSalts_) && index.frames <= notedFrames_ &&
                SqliteWriteAheadLog::pagesOfFrames(logPath, notedSalts_, notedFrames_,
                                                   SqliteWriteAheadLog::kEveryFrame, pages) &&
                SqliteWriteAheadLog::pagesOfFrames(logPath, index.salts, 0, index.frames, pages);
    }
    lostTrack_ = !noted;
    if (!noted)
        return;
    for (const quint32 page : pages)
        noted_.insert(page);
    notedSalts_ = index.salts;
    notedFrames_ = index.frames;
}

void StorePagesAsRead::bringUpTo(const StoreFilePages& pages, const StoreFileIdentity& file,
                                 const SqliteWriteAheadLog::Index& index, const QString& logPath)
{
    noteLog(index, logPath);
    if (!known_ || lostTrack_ || !file.sameFile(stamp_) || pages.pageSize() != pageSize_) {
        readAll(pages, file, index, logPath);
        return;
    }
    // Nothing wrote the file since it was read: any write after that stamp
    // would have given it another time.
    if (settled_ && file.sameStamp(stamp_) && pages.fileSize() == fileSize_)
        return;
    readAgain(pages);
    noteRead(file);
    // Every frame noted was copied into the file before it was read again.
    if (index.valid && index.copied >= index.frames && index.attempted == index.copied)
        noted_.clear();
}

void StorePagesAsRead::readAgain(const StoreFilePages& pages)
{
    // Pages past the file's end as read are new (or were cut off), and the
    // last one as read may have been short of a whole page.
    QList<quint32> again(noted_.cbegin(), noted_.cend());
    const quint32 before = quint32(digests_.size()), now = pages.pageCount();
    digests_.resize(now, 0);
    for (quint32 page = qMax(before, 1u); page <= now; ++page)
        again.append(page);
    std::sort(again.begin(), again.end());
    again.erase(std::unique(again.begin(), again.end()), again.end());
    // Read in runs of pages that follow each other.
    Sha256 sha;
    bool read = true;
    for (qsizetype at = 0; read && at < again.size();) {
        qsizetype end = at + 1;
        while (end < again.size() && again[end] == again[end - 1] + 1)
            ++end;
        const quint32 first = again[at], last = qMin(again[end - 1], now);
        if (first <= last)
            read = digestPages(sha, pages, first, last, digests_);
        at = end;
    }
    known_ = read;
    fileSize_ = pages.fileSize();
}

void StorePagesAsRead::noteRead(const StoreFileIdentity& file)
{
    stamp_ = file;
    stamp_.pages.clear();
    settled_ = file.settledBy(file.clockBeforeNs, file.name);
}

}  // namespace platform
