// Reading a write-ahead log as SQLite's recovery reads it (see
// SqliteWriteAheadLog.h).
#include "SqliteWriteAheadLog.h"

#include "StoreFilePages.h"

#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
constexpr quint32 kMagic = 0x377f0682;  // the low bit: checksums in big-endian words
// Frames read at once: about a megabyte with the usual 4 KB pages.
constexpr int kFramesPerRead = 256;

// Each byte is widened to quint32 before its shift; shifted as an int, a first byte of 0x80 or
// more would run into the sign bit.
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
    // The two sums run on from the log's header through its frames in order, so one Checksum has
    // to be fed without gaps: a frame can only be checked after all those before it.
    bool bigEndianWords = false;
    quint32 first = 0;
    quint32 second = 0;

    // Takes whole pairs of words; a rest of fewer than 8 bytes would be left out, so callers pass
    // multiples of 8. The order of the two sums matters, as each takes in the other: from 0 and 0,
    // the words 1, 2 give 1 and 3, then the words 3, 4 give 7 and 14. Overflow wraps, as the
    // format means it to.
    void add(const uchar* bytes, int length)
    {
        if (bigEndianWords) {
            for (int at = 0; at + 8 <= length; at += 8) {
                first += bigEndian32(bytes + at) + second;
                second += bigEndian32(bytes + at + 4) + first;
            }
        } else {
            for (int at = 0; at + 8 <= length; at += 8) {
                first += littleEndian32(bytes + at) + second;
                second += littleEndian32(bytes + at + 4) + first;
            }
        }
    }
    // The stored sums are big-endian whichever byte order the words were summed in.
    bool matches(const uchar* stored) const { return bigEndian32(stored) == first && bigEndian32(stored + 4) == second; }
};

// The log read through a descriptor of its own, or (a session's own log)
// through SQLite's handle of it, which reads it wherever its path leads now.
class LogFile {
public:
    // A path that cannot be opened leaves the descriptor at -1; readAt then gives 0 bytes and
    // readHeader refuses the log, so no caller tests the opening itself. O_NOFOLLOW refuses a link
    // in the log's place, and O_NONBLOCK keeps the opening from waiting on a pipe.
    explicit LogFile(const QString& path, sqlite3_file* sessions = nullptr)
        : descriptor_(sessions ? -1
                               : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)),
          sessions_(sessions)
    {
        sqlite3_int64 size = 0;
        // The size is taken once, here: SQLite reports a read past the end as an error, so readAt
        // cuts its reads to this size. Where the size cannot be had it stays 0 and every read
        // through the handle gives nothing.
        if (sessions_ && sessions_->pMethods->xFileSize(sessions_, &size) == SQLITE_OK)
            sessionsSize_ = size;
    }
    ~LogFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Up to length bytes at the offset; fewer at the file's end.
    qint64 readAt(qint64 offset, void* into, qint64 length) const
    {
        if (sessions_) {
            // With a size of 10000, an offset of 8272 and a length of 4120, 1728 bytes are asked
            // for; an offset past the end gives a negative rest, which becomes 0. A failed read
            // counts as nothing read.
            const qint64 there = qBound(qint64(0), sessionsSize_ - offset, length);
            return there > 0 && sessions_->pMethods->xRead(sessions_, into, int(there), offset) == SQLITE_OK ? there : 0;
        }
        qint64 got = 0;
        // pread may give fewer bytes than asked before the end, hence the loop. An error ends it
        // as the file's end does: the caller sees only a count that is too small.
        while (descriptor_ >= 0 && got < length) {
            const ssize_t now = ::pread(descriptor_, static_cast<char*>(into) + got, size_t(length - got), offset + got);
            if (now <= 0)
                break;
            got += now;
        }
        return got;
    }

private:
    int descriptor_;
    // Borrowed from SQLite and never closed here; it has to outlive this object.
    sqlite3_file* sessions_;
    qint64 sessionsSize_ = 0;
};

// The log's header read into `header`; its page size when it holds (magic,
// size, checksum), else 0.
int readHeader(const LogFile& file, uchar* header, Checksum& checksum)
{
    // On success the checksum has taken in the header's first 24 bytes and stands ready for frame
    // 1, so read and glance go on with the same one. It has to come in fresh.
    if (file.readAt(0, header, kHeaderBytes) != kHeaderBytes)
        return 0;
    if ((bigEndian32(header) & ~1u) != kMagic)
        return 0;
    const quint32 pageSize = bigEndian32(header + 8);
    // A power of two has a single bit set, so 4096 & 4095 is 0, while 5000 & 4999 is not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    // The byte order has to be set before the first add, which already depends on it.
    checksum.bigEndianWords = (bigEndian32(header) & 1) != 0;
    checksum.add(header, 24);
    return checksum.matches(header + 24) ? int(pageSize) : 0;
}

// Frames count from 1 and lie back to back behind the header: with 4096-byte pages frame 1 starts
// at 32 and frame 2 at 4152. Frame 0 must not be asked for, as frame - 1 would wrap. The product
// is taken in 64 bits, since a log may pass 4 GB.
qint64 frameOffset(quint32 frame, int pageSize)
{
    return kHeaderBytes + qint64(frame - 1) * (kFrameHeaderBytes + pageSize);
}

// The digest of the page a frame holds; empty where it cannot be read whole.
QByteArray digestOfFrame(const LogFile& file, quint32 frame, int pageSize)
{
    // Only the page is read, neither salts nor checksum: whether the frame belongs to the log is
    // for the caller to have settled.
    QByteArray bytes(pageSize, Qt::Uninitialized);
    if (file.readAt(frameOffset(frame, pageSize) + kFrameHeaderBytes, bytes.data(), pageSize) != pageSize)
        return QByteArray();
    return StoreFilePages::digestOf(bytes);
}

// The index's header, kept twice at its start (48 bytes each, in the
// machine's byte order): the frames at 16, the log's salts (its header's
// bytes) at 32. The count of frames copied into the file follows at 96, then
// the readers' marks and the locks' bytes, then the last frame a checkpoint
// set out to copy at 128.
constexpr int kIndexHeaderBytes = 48;
constexpr int kIndexFramesAt = 16;
constexpr int kIndexSaltsAt = 32;
constexpr int kIndexCopiedAt = 96;
constexpr int kIndexAttemptedAt = 128;

}  // namespace

SqliteWriteAheadLog::Index SqliteWriteAheadLog::indexOf(sqlite3* session)
{
    // The region SQLite mapped for the session: no descriptor of ours on
    // the index, whose locks are the sessions' own.
    sqlite3_file* file = nullptr;
    // Methods of version 1 have no shared-memory calls, so the version is asked before xShmMap is
    // looked at.
    if (!session || sqlite3_file_control(session, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return Index();
    volatile void* region = nullptr;
    // The 0 before the result forbids extending: an index that is not there yet leaves the region
    // null instead of being made by this reading.
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region)
        return Index();
    // SQLite writes the second copy first: the two agree when no writer is
    // in the middle of them.
    const auto* bytes = const_cast<const uchar*>(static_cast<const volatile uchar*>(region));
    // The fields are taken from these copies, not from the mapped region, which a writer may
    // change between the comparison and the reading.
    uchar copies[2][kIndexHeaderBytes];
    // No lock is taken, so a writer may be met halfway; the copies then differ and are taken
    // again. After 100 tries the answer is an Index with nothing filled in, rather than a wait
    // without end.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::atomic_thread_fence(std::memory_order_acquire);
        memcpy(copies[0], bytes, kIndexHeaderBytes);
        memcpy(copies[1], bytes + kIndexHeaderBytes, kIndexHeaderBytes);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (memcmp(copies[0], copies[1], kIndexHeaderBytes) != 0)
            continue;
        Index index;
        index.valid = copies[0][12] != 0;  // isInit
        // Numbers in the index are in the machine's byte order, so they are copied as they stand,
        // unlike the log's big-endian ones. The salts stay raw bytes and compare directly with
        // those of a log's header.
        memcpy(&index.frames, copies[0] + kIndexFramesAt, 4);
        index.salts = QByteArray(reinterpret_cast<const char*>(copies[0] + kIndexSaltsAt), 8);
        // These two counts come from the live region and are not covered by the comparison of the
        // copies; they may be of a slightly later moment than the frames.
        memcpy(&index.copied, bytes + kIndexCopiedAt, 4);
        memcpy(&index.attempted, bytes + kIndexAttemptedAt, 4);
        return index;
    }
    return Index();
}

// The end of a frame is the start of the next: with 4096-byte pages frame 2 ends at 8272, and
// frame 0 gives 32, the header alone.
qint64 SqliteWriteAheadLog::bytesUpTo(quint32 frame, int pageSize)
{
    return frameOffset(frame + 1, pageSize);
}

SqliteWriteAheadLog::Header SqliteWriteAheadLog::headerOf(const QString& path)
{
    Header header;
    uchar bytes[kHeaderBytes];
    Checksum checksum;
    if (!(header.pageSize = readHeader(LogFile(path), bytes, checksum)))
        return Header();
    header.valid = true;
    header.salts = QByteArray(reinterpret_cast<const char*>(bytes + 16), 8);
    return header;
}

// The log keeps the path, not a descriptor: versionsOf, lastCopiedVersionOf and pageOf open it
// again when they read pages.
SqliteWriteAheadLog SqliteWriteAheadLog::read(const QString& path)
{
    return read(path, nullptr);
}

// The log returned keeps SQLite's handle for its later page reads, so it must not be asked for
// pages once the session has closed.
SqliteWriteAheadLog SqliteWriteAheadLog::readOfSession(sqlite3* session)
{
    // In WAL mode the journal SQLite names is the log it has open.
    sqlite3_file* file = nullptr;
    if (!session || sqlite3_file_control(session, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return SqliteWriteAheadLog();
    return read(QString(), file);
}

SqliteWriteAheadLog SqliteWriteAheadLog::read(const QString& path, sqlite3_file* sessions)
{
    SqliteWriteAheadLog log;
    const LogFile file(path, sessions);
    uchar header[kHeaderBytes];
    Checksum checksum;
    int pageSize = 0;
    if (!(pageSize = readHeader(file, header, checksum)))
        return log;
    log.path_ = path;
    log.sessions_ = sessions;
    log.pageSize_ = pageSize;
    log.salts_ = QByteArray(reinterpret_cast<const char*>(header + 16), 8);

    // Frames are taken only up to the last one that ends a commit: what
    // follows it was never committed.
    const qint64 frameBytes = kFrameHeaderBytes + qint64(pageSize);
    // With 4096-byte pages this is 256 times 4120, or 1054720 bytes. It holds whole frames only,
    // so each further read starts on a frame's boundary.
    QByteArray chunk(int(frameBytes * kFramesPerRead), Qt::Uninitialized);
    QList<quint32> pending;  // pages of the frames since the last commit
    quint32 frame = 0;
    for (bool going = true; going;) {
        const qint64 got = file.readAt(frameOffset(frame + 1, pageSize), chunk.data(), chunk.size());
        const auto* data = reinterpret_cast<const uchar*>(chunk.constData());
        qint64 at = 0;
        for (; at + frameBytes <= got; at += frameBytes) {
            const uchar* frameHeader = data + at;
            if (memcmp(frameHeader + 8, header + 16, 8) != 0)
                break;  // salts of an earlier log
            // The sum covers the page number, the commit's size and the page; the salts between
            // them are compared above but not summed.
            checksum.add(frameHeader, 8);
            checksum.add(frameHeader + kFrameHeaderBytes, pageSize);
            if (!checksum.matches(frameHeader + 16))
                break;
            ++frame;
            pending.append(bigEndian32(frameHeader));
            if (const quint32 pagesAfter = bigEndian32(frameHeader + 4); pagesAfter != 0) {  // ends a commit
                log.pagesAfterLastCommit_ = pagesAfter;
                log.commits_.append({frame, pagesAfter});
                // The pending pages belong to the frames that end at this one: with three pending
                // at frame 7 they get frames 5, 6 and 7. Each page's list thus grows in ascending
                // order, which the lookups below rely on.
                for (qsizetype i = 0; i < pending.size(); ++i)
                    log.framesOfPage_[pending[i]].append(frame - quint32(pending.size() - 1 - i));
                pending.clear();
                log.frames_ = frame;
            }
        }
        // Goes on only when the chunk was full and every frame in it was accepted. Pages still
        // pending at the end are dropped with their uncommitted frames.
        going = got == chunk.size() && at == got;
    }
    return log;
}

SqliteWriteAheadLog::Glance SqliteWriteAheadLog::glance(const QString& path, quint32 frame)
{
    Glance glance;
    const LogFile file(path);
    uchar header[kHeaderBytes];
    Checksum checksum;
    int pageSize = 0;
    if (!(pageSize = readHeader(file, header, checksum)))
        return glance;
    glance.salts = QByteArray(reinterpret_cast<const char*>(header + 16), 8);
    QByteArray bytes(kFrameHeaderBytes + pageSize, Qt::Uninitialized);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Starts at frame 1 because the checksum cannot be entered midway, and stops at the first
    // commit, so a long log costs little. Without a whole commit the answer is given with reaches
    // left unset.
    for (quint32 at = 1; !glance.hasFrames; ++at) {
        if (file.readAt(frameOffset(at, pageSize), bytes.data(), bytes.size()) != bytes.size() ||
            memcmp(data + 8, header + 16, 8) != 0)
            return glance;
        checksum.add(data, 8);
        checksum.add(data + kFrameHeaderBytes, pageSize);
        if (!checksum.matches(data + 16))
            return glance;
        glance.hasFrames = bigEndian32(data + 4) != 0;
    }
    uchar frameHeader[kFrameHeaderBytes];
    // Looks at that one frame's header only: it has to be there, carry this log's salts and end a
    // commit. Its checksum is not verified, as that would need every frame before it.
    glance.reaches = frame == 0 || (file.readAt(frameOffset(frame, pageSize), frameHeader, kFrameHeaderBytes) ==
                                        kFrameHeaderBytes &&
                                    memcmp(frameHeader + 8, header + 16, 8) == 0 && bigEndian32(frameHeader + 4) != 0);
    return glance;
}

// SQLite adds 1 to the first salt each time it starts the log anew, so a difference of 1 means the
// very next log. The unsigned subtraction also holds where the salt wraps from 0xffffffff to 0.
bool SqliteWriteAheadLog::startsAfter(const QByteArray& salts, const QByteArray& earlier)
{
    return salts.size() == 8 && earlier.size() == 8 &&
           bigEndian32(reinterpret_cast<const uchar*>(salts.constData())) -
                   bigEndian32(reinterpret_cast<const uchar*>(earlier.constData())) ==
               1;
}

// The fewest and the most pages the store had at the commits after the frame: commits at frames 3,
// 5 and 9 with 10, 8 and 12 pages give 8 and 12 after frame 3. Both are 0 when no commit follows;
// a commit itself never has 0 pages, as read lists none such.
std::pair<quint32, quint32> SqliteWriteAheadLog::storePagesAfter(quint32 afterFrame) const
{
    std::pair<quint32, quint32> pages{0, 0};
    for (const auto& [frame, storePages] : commits_) {
        if (frame <= afterFrame)
            continue;
        pages.first = pages.first == 0 ? storePages : qMin(pages.first, storePages);
        pages.second = qMax(pages.second, storePages);
    }
    return pages;
}

// Oldest version first. A frame that cannot be read is left out, so there may be fewer digests
// than frames.
QList<QByteArray> SqliteWriteAheadLog::versionsOf(quint32 page, quint32 afterFrame) const
{
    QList<QByteArray> digests;
    const LogFile file(path_, sessions_);
    for (const quint32 frame : framesOfPage_.value(page)) {
        if (frame <= afterFrame)
            continue;
        if (const QByteArray digest = digestOfFrame(file, frame, pageSize_); !digest.isEmpty())
            digests.append(digest);
    }
    return digests;
}

QByteArray SqliteWriteAheadLog::lastCopiedVersionOf(quint32 page, quint32 afterFrame, quint32 copied) const
{
    const QList<quint32> frames = framesOfPage_.value(page);  // in the log's order
    if (frames.isEmpty())
        return QByteArray();
    const quint32 last = frames.last();
    const quint32 fewestPages = storePagesAfter(afterFrame).first;
    // An answer needs the page's newest frame to lie after afterFrame and within the copied ones;
    // were it beyond them, the copying would not have reached it yet. A page above the smallest
    // size is refused too: with commits of 8 and 12 pages, page 9 was outside the store for a
    // time.
    if (last <= afterFrame || last > copied || fewestPages == 0 || page > fewestPages)
        return QByteArray();
    return digestOfFrame(LogFile(path_, sessions_), last, pageSize_);
}

// 0 means that the frame ends no commit.
quint32 SqliteWriteAheadLog::storePagesAt(quint32 commitFrame) const
{
    for (const auto& [frame, storePages] : commits_)
        if (frame == commitFrame)
            return storePages;
    return 0;
}

// Later frames overwrite earlier ones: a page in frames 2, 6 and 9 gets 6 for an upTo of 7. A page
// first written after upTo has no entry.
QHash<quint32, quint32> SqliteWriteAheadLog::lastFramesUpTo(quint32 upTo) const
{
    QHash<quint32, quint32> last;
    for (auto page = framesOfPage_.cbegin(); page != framesOfPage_.cend(); ++page)
        for (const quint32 frame : page.value())  // in the log's order
            if (frame <= upTo)
                last[page.key()] = frame;
    return last;
}

QByteArray SqliteWriteAheadLog::pageOf(quint32 frame) const
{
    QByteArray bytes(pageSize_, Qt::Uninitialized);
    // Frame 0 has to be refused before frameOffset is reached; frames past the last commit are
    // refused as well.
    if (frame == 0 || frame > frames_ ||
        LogFile(path_, sessions_).readAt(frameOffset(frame, pageSize_) + kFrameHeaderBytes, bytes.data(), pageSize_) !=
            pageSize_)
        return QByteArray();
    return bytes;
}

// Appends the page numbers of the frames after from, up to and including to, in the log's order
// and with repeats. On false the list may already hold some of them. The frames are told by their
// salts alone, not by checksum.
bool SqliteWriteAheadLog::pagesOfFrames(const QString& path, const QByteArray& salts, quint32 from, quint32 to,
                                        QList<quint32>& pages)
{
    if (to <= from)
        return true;
    const LogFile file(path);
    uchar header[kHeaderBytes];
    Checksum checksum;
    const int pageSize = readHeader(file, header, checksum);
    if (pageSize == 0)
        return false;
    const QByteArrayView logSalts(reinterpret_cast<const char*>(header + 16), 8);
    // The frames a megabyte at a time, their headers alone looked at.
    const qint64 frameBytes = kFrameHeaderBytes + qint64(pageSize);
    QByteArray chunk;
    for (quint32 first = from + 1; first <= to;) {
        // From 10 to 300, the first round takes 256 frames from 11 on, the second the 34 from 267
        // on.
        const quint32 count = quint32(qMin<qint64>(kFramesPerRead, qint64(to) - first + 1));
        chunk.resize(qsizetype(frameBytes * count));
        const qint64 got = file.readAt(frameOffset(first, pageSize), chunk.data(), chunk.size());
        for (quint32 n = 0; n < count; ++n) {
            const auto* frameHeader = reinterpret_cast<const uchar*>(chunk.constData()) + n * frameBytes;
            // A frame counts as there once its header was read whole, even if its page is cut off.
            const bool there = got >= qint64(n) * frameBytes + kFrameHeaderBytes;
            const QByteArrayView itsSalts(reinterpret_cast<const char*>(frameHeader + 8), there ? 8 : 0);
            if (there && itsSalts == QByteArrayView(salts)) {
                pages.append(bigEndian32(frameHeader));
                continue;
            }
            // With a fixed end, a frame missing or of other salts is a failure. With kEveryFrame
            // it is the log's normal end, unless the frame bears the header's salts while others
            // were asked for: then a newer log has written over that place, and the frames wanted
            // may be gone.
            return to == kEveryFrame && (!there || itsSalts != logSalts);
        }
        first += count;
    }
    return true;
}

QByteArray SqliteWriteAheadLog::lastVersionOf(const QString& path, const QByteArray& salts, quint32 page, quint32 from,
                                              quint32 to)
{
    // Matching salts also ensure that the ones passed in are 8 bytes long, which the memcmp below
    // needs.
    const Header header = headerOf(path);
    if (!header.valid || header.salts != salts)
        return QByteArray();
    const LogFile file(path);
    uchar frameHeader[kFrameHeaderBytes];
    // Going backwards, the first frame found with the page is its newest. The loop stops above
    // from, so frame 0 is never read.
    for (quint32 frame = to; frame > from; --frame) {
        const qint64 offset = frameOffset(frame, header.pageSize);
        // One unreadable or foreign frame ends the search empty-handed: it might have held a newer
        // version than any found further back.
        if (file.readAt(offset, frameHeader, kFrameHeaderBytes) != kFrameHeaderBytes ||
            memcmp(frameHeader + 8, salts.constData(), 8) != 0)
            return QByteArray();
        if (bigEndian32(frameHeader) == page)
            return digestOfFrame(file, frame, header.pageSize);
    }
    return QByteArray();
}

}  // namespace platform
