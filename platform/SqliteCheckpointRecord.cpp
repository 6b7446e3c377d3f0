// The record of the store file as the last checkpoint left it (see
// SqliteCheckpointRecord.h).
#include "SqliteCheckpointRecord.h"

#include "StoreSideFile.h"
#include "WriteAll.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Before the identity of the file as the checkpoint found it.
const QByteArray kCheckpointingMark = QByteArrayLiteral("checkpointing ");

}  // namespace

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
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), exclusive, exclusive);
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
    QByteArray bytes;
    char chunk[4096];
    for (ssize_t got; descriptor_ >= 0 && (got = ::pread(descriptor_, chunk, sizeof chunk, bytes.size())) > 0;)
        bytes.append(chunk, got);
    return bytes;
}

SqliteCheckpointRecord::Contents SqliteCheckpointRecord::read(StoreFileIdentity& identity) const
{
    const QByteArray bytes = contents();
    if (bytes.isEmpty())
        return Contents::None;  // made by a lock that had nothing to record yet
    const qsizetype end = bytes.indexOf('\n');
    if (end <= 0)
        return Contents::Unreadable;
    const QByteArray first = bytes.left(end);
    if (first.startsWith(kCheckpointingMark))
        return StoreFileIdentity::parse(first.mid(kCheckpointingMark.size()), identity) ? Contents::Interrupted
                                                                                       : Contents::Unreadable;
    return StoreFileIdentity::parse(first, identity) ? Contents::Recorded : Contents::Unreadable;
}

QByteArray SqliteCheckpointRecord::numbers() const
{
    const QByteArray bytes = contents();
    const qsizetype end = bytes.indexOf('\n');
    return end >= 0 ? bytes.mid(end + 1) : QByteArray();
}

bool SqliteCheckpointRecord::rewrite(const QByteArray& contents)
{
    return descriptor_ >= 0 && ::lseek(descriptor_, 0, SEEK_SET) == 0 && WriteAll::write(descriptor_, contents).ok() &&
           ::ftruncate(descriptor_, contents.size()) == 0;
}

bool SqliteCheckpointRecord::markCheckpointing(const StoreFileIdentity& before)
{
    return rewrite(kCheckpointingMark + before.text() + '\n' + numbers()) && ::fsync(descriptor_) == 0;
}

bool SqliteCheckpointRecord::record(const StoreFileIdentity& identity, const QByteArray& numbers, bool synced)
{
    if (!rewrite(identity.text() + '\n' + numbers))
        return false;
    // A journalling file system commits the store file's new times with
    // the record, so that after a power cut the two still agree.
    if (synced)
        ::fsync(descriptor_);
    return true;
}

}  // namespace platform
