// Reading a write-ahead log as SQLite's recovery reads it (see
// SqliteWriteAheadLog.h).
#include "SqliteWriteAheadLog.h"

#include "StoreFilePages.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
constexpr quint32 kMagic = 0x377f0682;  // the low bit: checksums in big-endian words

quint32 bigEndian32(const uchar* bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

quint32 littleEndian32(const uchar* bytes)
{
    return quint32(bytes[3]) << 24 | quint32(bytes[2]) << 16 | quint32(bytes[1]) << 8 | bytes[0];
}

// SQLite's running checksum over pairs of 32-bit words, in the byte order the
// log's magic number names.
struct Checksum {
    bool bigEndianWords = false;
    quint32 first = 0;
    quint32 second = 0;

    void add(const uchar* bytes, int length)
    {
        for (int at = 0; at + 8 <= length; at += 8) {
            const quint32 x0 = bigEndianWords ? bigEndian32(bytes + at) : littleEndian32(bytes + at);
            const quint32 x1 = bigEndianWords ? bigEndian32(bytes + at + 4) : littleEndian32(bytes + at + 4);
            first += x0 + second;
            second += x1 + first;
        }
    }
    bool matches(const uchar* stored) const { return bigEndian32(stored) == first && bigEndian32(stored + 4) == second; }
};

// The whole log: it is at most a few megabytes between two checkpoints.
QByteArray contentsOf(const QString& path)
{
    QByteArray bytes;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return bytes;
    char chunk[65536];
    for (ssize_t got; (got = ::pread(descriptor, chunk, sizeof chunk, bytes.size())) > 0;)
        bytes.append(chunk, got);
    ::close(descriptor);
    return bytes;
}

}  // namespace

SqliteWriteAheadLog SqliteWriteAheadLog::read(const QString& path)
{
    SqliteWriteAheadLog log;
    const QByteArray bytes = contentsOf(path);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (bytes.size() < kHeaderBytes || (bigEndian32(data) & ~1u) != kMagic)
        return log;
    const quint32 pageSize = bigEndian32(data + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return log;
    Checksum checksum{(bigEndian32(data) & 1) != 0};
    checksum.add(data, 24);
    if (!checksum.matches(data + 24))
        return log;

    // Versions are taken into the log's contents only up to the last frame
    // that ends a commit: what follows it was never committed.
    QHash<quint32, QList<qsizetype>> committed, pending;
    const qint64 frameBytes = kFrameHeaderBytes + qint64(pageSize);
    for (qint64 at = kHeaderBytes; at + frameBytes <= bytes.size(); at += frameBytes) {
        const uchar* frame = data + at;
        if (memcmp(frame + 8, data + 16, 8) != 0)
            break;  // salts of an earlier log
        checksum.add(frame, 8);
        checksum.add(frame + kFrameHeaderBytes, int(pageSize));
        if (!checksum.matches(frame + 16))
            break;
        pending[bigEndian32(frame)].append(at + kFrameHeaderBytes);
        if (const quint32 pagesAfter = bigEndian32(frame + 4); pagesAfter != 0) {  // the frame ends a commit
            log.pagesAfterLastCommit_ = pagesAfter;
            for (auto it = pending.cbegin(); it != pending.cend(); ++it)
                committed[it.key()].append(it.value());
            pending.clear();
        }
    }
    log.pageSize_ = int(pageSize);
    log.salts_ = bytes.mid(16, 8);
    log.frames_ = committed;
    log.bytes_ = bytes;
    return log;
}

QList<QByteArray> SqliteWriteAheadLog::versionsOf(quint32 page) const
{
    QList<QByteArray> digests;
    for (const qsizetype at : frames_.value(page))
        digests.append(StoreFilePages::digestOf(bytes_.mid(at, pageSize_)));
    return digests;
}

}  // namespace platform
