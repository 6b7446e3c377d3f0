// The record of the store file as the last checkpoint left it (see
// SqliteCheckpointRecord.h).
#include "SqliteCheckpointRecord.h"

#include "SqliteRunningNumbers.h"
#include "StoreSideFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// The layout's first line: its word, the layout and the record's
// generation ("zan-store-record 3 <generation>"); the earlier layout 2 had
// no generation (read as 0).
const QByteArray kLayoutWord = QByteArrayLiteral("zan-store-record ");
const QByteArray kLayout = QByteArrayLiteral("3");
const QByteArray kEarlierLayout = QByteArrayLiteral("2");
// Before the identity of the file as the checkpoint found it.
const QByteArray kCheckpointingMark = QByteArrayLiteral("checkpointing ");
// Before the identity of a file and log no program could check (earlier
// versions wrote it).
const QByteArray kUnverifiedMark = QByteArrayLiteral("unverified ");
// The line of a file put over the one the programs had open.
const QByteArray kPutOverMark = QByteArrayLiteral("put-over ");
// A commit's line: the log it went into.
const QByteArray kCommitLog = QByteArrayLiteral("log=");

// The layout line's generation; false for a layout this program does not
// know.
bool layoutOf(const QByteArray& line, quint64& generation)
{
    const QList<QByteArray> fields = line.mid(kLayoutWord.size()).split(' ');
    generation = 0;
    if (fields.size() == 1 && fields[0] == kEarlierLayout)
        return true;
    bool ok = false;
    if (fields.size() == 2 && fields[0] == kLayout)
        generation = fields[1].toULongLong(&ok);
    return ok;
}

// The record's head (the line of the identity, or of a mark) and what
// follows it; false for a layout this program does not know.
bool split(const QByteArray& bytes, QByteArray& head, QByteArray& rest, quint64* generation = nullptr)
{
    qsizetype at = 0;
    quint64 layoutGeneration = 0;
    if (bytes.startsWith(kLayoutWord)) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0 || !layoutOf(bytes.left(end), layoutGeneration))
            return false;
        at = end + 1;
    }
    const qsizetype end = bytes.indexOf('\n', at);
    if (end <= at)
        return false;
    head = bytes.mid(at, end - at);
    rest = bytes.mid(end + 1);
    if (generation)
        *generation = layoutGeneration;
    return true;
}

// The log of a commit's line "log=<salts> frames=<n> copied=<n>".
bool parseCommitLog(const QByteArray& line, QByteArray& salts, quint32& frames, quint32& copied)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3 || !fields[1].startsWith("frames=") || !fields[2].startsWith("copied="))
        return false;
    bool framesOk = false, copiedOk = false;
    salts = QByteArray::fromHex(fields[0].mid(kCommitLog.size()));
    frames = fields[1].mid(7).toUInt(&framesOk);
    copied = fields[2].mid(7).toUInt(&copiedOk);
    return framesOk && copiedOk && salts.size() == 8;
}

}  // namespace

SqliteCheckpointRecord::SqliteCheckpointRecord(const QString& storePath, quint64 device)
    : storePath_(storePath), device_(device)
{
}

SqliteCheckpointRecord::~SqliteCheckpointRecord()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);  // and the lock with it
}

QString SqliteCheckpointRecord::pathFor(const QString& storePath)
{
    return storePath + QStringLiteral("-checkpoint");
}

bool SqliteCheckpointRecord::lock(bool exclusive, int waitMs)
{
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), exclusive, exclusive, device_);
    if (descriptor_ < 0)
        return !exclusive && errno == ENOENT;
    if (StoreSideFile::lock(descriptor_, exclusive ? LOCK_EX : LOCK_SH, waitMs))
        return true;
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
}

QByteArray SqliteCheckpointRecord::contents() const
{
    return StoreSideFile::readAll(descriptor_);
}

SqliteCheckpointRecord::Contents SqliteCheckpointRecord::read(StoreFileIdentity& identity, bool withCommits) const
{
    const QByteArray bytes = contents();
    if (bytes.isEmpty())
        return Contents::None;  // made by a lock that had nothing to record yet
    QByteArray head, rest;
    if (!split(bytes, head, rest))
        return Contents::Unreadable;
    Contents contents = Contents::Recorded;
    for (const auto& [mark, kind] : {std::pair{kCheckpointingMark, Contents::Interrupted},
                                     std::pair{kUnverifiedMark, Contents::Unverified}}) {
        if (head.startsWith(mark)) {
            head = head.mid(mark.size());
            contents = kind;
        }
    }
    if (!StoreFileIdentity::parse(head, identity))
        return Contents::Unreadable;
    // The commits since, in the order they came.
    for (const QByteArray& line : withCommits ? rest.split('\n') : QList<QByteArray>()) {
        QByteArray salts;
        quint32 frames = 0, copied = 0;
        if (line.startsWith(kCommitLog) && parseCommitLog(line, salts, frames, copied))
            identity.goWith(identity, salts, frames, copied);
    }
    return contents;
}

QByteArray SqliteCheckpointRecord::numbers() const
{
    QByteArray head, rest;
    return split(contents(), head, rest) ? rest : QByteArray();
}

quint64 SqliteCheckpointRecord::generation() const
{
    QByteArray head, rest;
    quint64 generation = 0;
    return split(contents(), head, rest, &generation) ? generation : 0;
}

bool SqliteCheckpointRecord::rewrite(const QByteArray& head, const StoreFileIdentity& identity,
                                     const QByteArray& numbers)
{
    const QByteArray layout = kLayoutWord + kLayout + ' ' + QByteArray::number(generation() + 1);
    const QByteArray contents = layout + '\n' + head + identity.text() + '\n' + numbers;
    return StoreSideFile::replaceAll(descriptor_, contents);
}

// A mark keeps the numbers, one line each; the commits' logs it names itself.
bool SqliteCheckpointRecord::markCheckpointing(const StoreFileIdentity& before)
{
    return rewrite(kCheckpointingMark, before, SqliteRunningNumbers::merged(numbers(), QByteArray())) &&
           ::fsync(descriptor_) == 0;
}

bool SqliteCheckpointRecord::markPutOver(const StoreFileIdentity& had)
{
    // A record that names no file (or is of a layout this program does not
    // know) is left as it is.
    StoreFileIdentity marked;
    QByteArray head, rest;
    if (putOver(marked) || !split(contents(), head, rest))
        return true;
    return StoreSideFile::appendLines(descriptor_, kPutOverMark + had.text() + '\n') && ::fsync(descriptor_) == 0;
}

bool SqliteCheckpointRecord::putOver(StoreFileIdentity& had) const
{
    QByteArray head, rest;
    if (!split(contents(), head, rest))
        return false;
    for (const QByteArray& line : rest.split('\n'))
        if (line.startsWith(kPutOverMark) && StoreFileIdentity::parse(line.mid(kPutOverMark.size()), had))
            return true;
    return false;
}

bool SqliteCheckpointRecord::record(const StoreFileIdentity& identity, const QByteArray& numbers, bool synced)
{
    if (!rewrite(QByteArray(), identity, numbers))
        return false;
    // A journalling file system commits the store file's new times with
    // the record, so that after a power cut the two still agree.
    if (synced)
        ::fsync(descriptor_);
    return true;
}

bool SqliteCheckpointRecord::addCommit(const QByteArray& logSalts, quint32 logFrames, quint32 logCopied,
                                       const QByteArray& numbers)
{
    // Only the record's beginning is read: whether it names a checkpoint's
    // file, or holds a mark.
    char start[64];
    const ssize_t got = descriptor_ >= 0 ? ::pread(descriptor_, start, sizeof start, 0) : -1;
    if (got <= 0)
        return false;
    QByteArray head = QByteArray(start, int(got));
    if (head.startsWith(kLayoutWord)) {
        const qsizetype end = head.indexOf('\n');
        quint64 generation = 0;
        if (end < 0 || !layoutOf(head.left(end), generation))
            return false;
        head = head.mid(end + 1);
    }
    if (head.isEmpty() || head.startsWith(kCheckpointingMark) || head.startsWith(kUnverifiedMark))
        return false;
    QByteArray added = numbers;
    if (!logSalts.isEmpty())
        added.prepend(kCommitLog + logSalts.toHex() + " frames=" + QByteArray::number(logFrames) +
                      " copied=" + QByteArray::number(logCopied) + '\n');
    return StoreSideFile::appendLines(descriptor_, added);
}

}  // namespace platform
