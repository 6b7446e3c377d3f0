// The record of the store file as the last checkpoint left it (see
// SqliteCheckpointRecord.h).
#include "SqliteCheckpointRecord.h"

#include "WriteAll.h"

#include <QFile>
#include <QList>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The identity line, as restore-store.sh writes it with
// stat -c '%d %i %s %.9Y %.9Z'.
QByteArray identityLine(const StoreFileIdentity& identity)
{
    const auto time = [](qint64 ns) {
        return QByteArray::number(ns / 1000000000) + '.' + QByteArray::number(ns % 1000000000).rightJustified(9, '0');
    };
    return QByteArray::number(identity.device) + ' ' + QByteArray::number(identity.inode) + ' ' +
           QByteArray::number(identity.size) + ' ' + time(identity.modifiedNs) + ' ' + time(identity.changedNs) + '\n';
}

bool parseTime(const QByteArray& text, qint64& ns)
{
    const QList<QByteArray> parts = text.split('.');
    bool secondsOk = false, fractionOk = false;
    if (parts.size() != 2 || parts[1].size() != 9)
        return false;
    ns = parts[0].toLongLong(&secondsOk) * 1000000000 + parts[1].toLongLong(&fractionOk);
    return secondsOk && fractionOk;
}

bool parseIdentity(const QByteArray& line, StoreFileIdentity& identity)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 5)
        return false;
    bool deviceOk = false, inodeOk = false, sizeOk = false;
    identity.device = fields[0].toULongLong(&deviceOk);
    identity.inode = fields[1].toULongLong(&inodeOk);
    identity.size = fields[2].toLongLong(&sizeOk);
    return deviceOk && inodeOk && sizeOk && parseTime(fields[3], identity.modifiedNs) &&
           parseTime(fields[4], identity.changedNs);
}

// The identity of the file at the path once the clock the kernel stamps
// files with (the coarse real-time clock) has moved past its times: any
// write after this gives the file later times. A clock set back while it
// waits ends the wait after a while.
bool settledIdentity(const QString& path, StoreFileIdentity& identity)
{
    for (int look = 0; look < 200; ++look) {
        if (!StoreFileIdentity::of(path, identity))
            return false;
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (nanoseconds(now) > std::max(identity.modifiedNs, identity.changedNs))
            return true;
        QThread::usleep(500);
    }
    return true;
}

// Before the identity of the file as the checkpoint found it.
const QByteArray kCheckpointingMark = QByteArrayLiteral("checkpointing ");

QByteArray csvField(const QByteArray& text)
{
    return '"' + QByteArray(text).replace('"', "\"\"") + '"';
}

}  // namespace

// One CSV line a number.
QByteArray SqliteCheckpointRecord::runningNumbers(sqlite3* session)
{
    static const struct {
        const char* kind;
        const char* sql;
        int textColumns;
    } queries[] = {
        {"seq", "SELECT name, '', '', seq FROM sqlite_sequence", 3},
        {"no", "SELECT NoType, NoCode, NoBy, NoNext FROM xxNO WHERE NoNext IS NOT NULL", 3},
    };
    QByteArray lines;
    for (const auto& query : queries) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(session, query.sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            lines += query.kind;
            for (int column = 0; column < query.textColumns; ++column)
                lines += ',' + csvField(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
            lines += ',' + QByteArray::number(sqlite3_column_int64(statement, query.textColumns)) + '\n';
        }
        sqlite3_finalize(statement);
    }
    return lines;
}

bool StoreFileIdentity::of(const QString& path, StoreFileIdentity& identity)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    identity = {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
                nanoseconds(info.st_ctim)};
    return true;
}

SqliteCheckpointRecord::SqliteCheckpointRecord(const QString& storePath) : storePath_(storePath) {}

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
    const QByteArray path = QFile::encodeName(pathFor(storePath_));
    // Never through a link laid at the record's name.
    descriptor_ = ::open(path.constData(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor_ < 0 && exclusive && errno == ENOENT) {
        // Made as writable as the store file, as SQLite makes its log: every
        // program that may write the store must record its checkpoints.
        struct stat store {};
        const mode_t mode = ::stat(QFile::encodeName(storePath_).constData(), &store) == 0 ? store.st_mode & 0666 : 0644;
        descriptor_ = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (descriptor_ >= 0)
            ::fchmod(descriptor_, mode);
        else if (errno == EEXIST)
            descriptor_ = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (descriptor_ < 0)
        return !exclusive && errno == ENOENT;
    for (int waited = 0;; waited += 2) {
        if (::flock(descriptor_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            break;
        QThread::msleep(2);
    }
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
}

SqliteCheckpointRecord::Contents SqliteCheckpointRecord::read(StoreFileIdentity& identity) const
{
    if (descriptor_ < 0)
        return Contents::None;
    char line[256];
    const ssize_t length = ::pread(descriptor_, line, sizeof line, 0);
    if (length == 0)
        return Contents::None;  // made by a lock that had nothing to record yet
    const QByteArray bytes(line, length > 0 ? length : 0);
    const qsizetype end = bytes.indexOf('\n');
    if (end <= 0)
        return Contents::Unreadable;
    const QByteArray first = bytes.left(end);
    if (first.startsWith(kCheckpointingMark))
        return parseIdentity(first.mid(kCheckpointingMark.size()), identity) ? Contents::Interrupted
                                                                            : Contents::Unreadable;
    return parseIdentity(first, identity) ? Contents::Recorded : Contents::Unreadable;
}

bool SqliteCheckpointRecord::markCheckpointing(const StoreFileIdentity& before)
{
    if (descriptor_ < 0)
        return false;
    // The numbers recorded stay below the mark for restore-store.sh.
    QByteArray contents;
    char chunk[4096];
    for (ssize_t got; (got = ::pread(descriptor_, chunk, sizeof chunk, contents.size())) > 0;)
        contents.append(chunk, got);
    const qsizetype end = contents.indexOf('\n');
    contents = kCheckpointingMark + identityLine(before) + (end >= 0 ? contents.mid(end + 1) : QByteArray());
    return ::lseek(descriptor_, 0, SEEK_SET) == 0 && WriteAll::write(descriptor_, contents).ok() &&
           ::ftruncate(descriptor_, contents.size()) == 0 && ::fsync(descriptor_) == 0;
}

bool SqliteCheckpointRecord::record(const QByteArray& numbers, StoreFileIdentity& recorded)
{
    StoreFileIdentity before;
    if (descriptor_ < 0 || !settledIdentity(storePath_, recorded))
        return false;
    // A checkpoint that copied nothing leaves the record as it was: the
    // numbers it keeps are those the file holds.
    if (read(before) == Contents::Recorded && before == recorded)
        return true;
    const QByteArray contents = identityLine(recorded) + numbers;
    if (::lseek(descriptor_, 0, SEEK_SET) != 0 || !WriteAll::write(descriptor_, contents).ok() ||
        ::ftruncate(descriptor_, contents.size()) != 0)
        return false;
    // A journalling file system commits the store file's new times with
    // the record, so that after a power cut the two still agree.
    ::fsync(descriptor_);
    return true;
}

}  // namespace platform
