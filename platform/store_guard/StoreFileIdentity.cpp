// A store file as the kernel describes it and as some of its pages read (see
// StoreFileIdentity.h).
#include "StoreFileIdentity.h"

#include "SqliteWriteAheadLog.h"
#include "StoreFilePages.h"

#include <QFile>
#include <QThread>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

namespace platform {
namespace {

constexpr qint64 kSecondNs = 1000000000;
constexpr int kPagesAtTheEnd = 3;

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * kSecondNs + time.tv_nsec;
}

QByteArray timeText(qint64 ns)
{
    return QByteArray::number(ns / kSecondNs) + '.' + QByteArray::number(ns % kSecondNs).rightJustified(9, '0');
}

bool parseTime(const QByteArray& text, qint64& ns)
{
    const QList<QByteArray> parts = text.split('.');
    bool secondsOk = false, fractionOk = false;
    if (parts.size() != 2 || parts[1].size() != 9)
        return false;
    ns = parts[0].toLongLong(&secondsOk) * kSecondNs + parts[1].toLongLong(&fractionOk);
    return secondsOk && fractionOk;
}

// How finely the file system stamps the file's times. Where the times carry
// no fraction of a second it keeps whole seconds (two on FAT); else they are
// the kernel's coarse clock as it stood.
qint64 stampStepNs(const QString& path, const StoreFileIdentity& identity)
{
    if (identity.modifiedNs % kSecondNs != 0 || identity.changedNs % kSecondNs != 0)
        return 1;
    struct statfs disk {};
    if (::statfs(QFile::encodeName(path).constData(), &disk) == 0 && disk.f_type == MSDOS_SUPER_MAGIC)
        return 2 * kSecondNs;
    return kSecondNs;
}

}  // namespace

bool StoreFileIdentity::of(const QString& path, StoreFileIdentity& identity)
{
    return of(QFile::encodeName(path), identity);
}

bool StoreFileIdentity::of(const QByteArray& encodedPath, StoreFileIdentity& identity)
{
    struct stat info {};
    const qint64 clock = stampClockNs();
    if (::stat(encodedPath.constData(), &info) != 0)
        return false;
    identity = {};
    identity.clockBeforeNs = clock;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
    identity.modifiedNs = nanoseconds(info.st_mtim);
    identity.changedNs = nanoseconds(info.st_ctim);
    identity.links = quint64(info.st_nlink);
    return true;
}

// Waits until the kernel's coarse clock, which stamps the times, has passed
// the file's modification time by one step of the file system's stamps: any
// write after this gives the file another time, so the identity is the file
// as it is now and no copy made later (within the same second, where the
// file system keeps whole seconds) can have it. A clock behind the file's
// time (set back) is not waited for: every write gives an earlier time then.
bool StoreFileIdentity::settled(const QString& path, StoreFileIdentity& identity)
{
    for (int look = 0; look < 10000; ++look) {
        if (!of(path, identity))
            return false;
        const qint64 clock = stampClockNs();
        const qint64 step = stampStepNs(path, identity);
        if (identity.settledBy(clock, path) || clock < identity.modifiedNs - identity.modifiedNs % step - step)
            return true;
        QThread::usleep(500);
    }
    return true;
}

qint64 StoreFileIdentity::stampClockNs()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

bool StoreFileIdentity::settledBy(qint64 clockNs, const QString& path) const
{
    const qint64 step = stampStepNs(path, *this);
    return clockNs >= modifiedNs - modifiedNs % step + step;
}

bool StoreFileIdentity::sameTimeAsCopied(const StoreFileIdentity& copy) const
{
    for (const qint64 step : {qint64(1), qint64(100), qint64(1000), qint64(1000000), qint64(10000000), kSecondNs, 2 * kSecondNs}) {
        if (copy.modifiedNs % step != 0)
            continue;
        const qint64 cut = modifiedNs - modifiedNs % step;
        if (copy.modifiedNs == cut || (cut != modifiedNs && copy.modifiedNs == cut + step))
            return true;
    }
    return false;
}

void StoreFileIdentity::goWith(const StoreFileIdentity& recorded, const QByteArray& salts, quint32 frames,
                               quint32 copied)
{
    // What the record said is read before anything is set.
    const bool same = !salts.isEmpty() && salts == recorded.logSalts;
    const quint32 recordedFrames = same ? recorded.logFrames : 0;
    const quint32 recordedCopied = same ? recorded.logCopied : 0;
    const quint32 recordedAttempted = same ? recorded.logAttempted : 0;
    logSalts = salts;
    logFrames = salts.isEmpty() ? 0 : qMax(recordedFrames, frames);
    logCopied = salts.isEmpty() ? 0 : qMax(recordedCopied, copied);
    logAttempted = salts.isEmpty() ? 0 : qMax(recordedAttempted, logCopied);
}

namespace {

bool logCounts(const StoreFileIdentity& identity, const SqliteWriteAheadLog* log)
{
    return log && log->hasFrames() && !identity.logSalts.isEmpty() && log->salts() == identity.logSalts;
}

// The pages kept, as Fit says of them.
StoreFileIdentity::Fit pagesFit(const StoreFileIdentity& identity, const StoreFilePages& file,
                                const SqliteWriteAheadLog* log, bool firstPageOnly, quint32 copiedNow = 0)
{
    using Fit = StoreFileIdentity::Fit;
    const bool counts = logCounts(identity, log);
    Fit fit = Fit::AsKept;
    for (auto page = identity.pages.cbegin(); page != identity.pages.cend() && !(firstPageOnly && page.key() > 1);
         ++page) {
        const QByteArray now = file.digestOf(page.key());
        // Where checkpoints since copied the page's last version, the file
        // holds that one: an older one (as kept, too) was put back over it.
        if (counts && copiedNow > identity.logCopied) {
            const QByteArray copied = log->lastCopiedVersionOf(page.key(), identity.logCopied, copiedNow);
            if (!copied.isEmpty() && copied != now)
                return Fit::Neither;
        }
        if (page.value().contains(now))
            continue;
        if (!counts)
            return Fit::Neither;
        // A page past the store's size after the log's last commit (a vacuum
        // shrank it) is cut off by a checkpoint that copies it all.
        const bool cutOff = page.key() > log->pagesAfterLastCommit() && now == StoreFilePages::digestOf(QByteArray());
        if (!cutOff && !log->versionsOf(page.key(), identity.logCopied).contains(now))
            return Fit::Neither;
        fit = Fit::ByTheLog;
    }
    return fit;
}

// The file's size is this identity's, or lies between the fewest and the
// most pages the store has after the log's commits and this identity's.
bool sizeFits(const StoreFileIdentity& identity, const StoreFilePages& file, const SqliteWriteAheadLog* log)
{
    if (file.fileSize() == identity.size)
        return true;
    const qint64 pageSize = file.pageSize();
    if (!logCounts(identity, log) || pageSize <= 0 || file.fileSize() % pageSize != 0)
        return false;
    const auto [fewest, most] = log->storePagesAfter(identity.logCopied);
    const qint64 kept = (identity.size + pageSize - 1) / pageSize, now = file.fileSize() / pageSize;
    return most > 0 && now >= qMin<qint64>(kept, fewest) && now <= qMax<qint64>(kept, most);
}

}  // namespace

bool StoreFileIdentity::pagesAllow(const StoreFilePages& file, const SqliteWriteAheadLog* log, bool firstPageOnly) const
{
    return pagesFit(*this, file, log, firstPageOnly) != Fit::Neither;
}

StoreFileIdentity::Fit StoreFileIdentity::fitOf(const StoreFilePages& file, const SqliteWriteAheadLog* log,
                                                quint32 copiedNow) const
{
    if (!sizeFits(*this, file, log))
        return Fit::Neither;
    return pagesFit(*this, file, log, false, copiedNow);
}

void StoreFileIdentity::keepPages(const StoreFilePages& file)
{
    pages.clear();
    const quint32 count = file.pageCount();
    if (count == 0)
        return;
    pages.insert(1, {file.digestOf(1)});
    for (quint32 page = count; page > 1 && page + kPagesAtTheEnd > count; --page)
        pages.insert(page, {file.digestOf(page)});
}

QByteArray StoreFileIdentity::text() const
{
    QByteArray line = QByteArray::number(device) + ' ' + QByteArray::number(inode) + ' ' + QByteArray::number(size) +
                      ' ' + timeText(modifiedNs) + ' ' + timeText(changedNs);
    for (auto page = pages.cbegin(); page != pages.cend(); ++page)
        line += " p" + QByteArray::number(page.key()) + '=' + page.value().join(',');
    if (!everyPage.isEmpty())
        line += " all=" + everyPage;
    if (!logSalts.isEmpty())
        line += " log=" + logSalts.toHex() + " frames=" + QByteArray::number(logFrames) +
                " copied=" + QByteArray::number(logCopied) + " attempted=" + QByteArray::number(logAttempted);
    if (!name.isEmpty())
        line += " name=" + name.toUtf8().toHex();
    return line;
}

bool StoreFileIdentity::parse(const QByteArray& line, StoreFileIdentity& identity)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() < 5)
        return false;
    identity = {};
    bool deviceOk = false, inodeOk = false, sizeOk = false;
    identity.device = fields[0].toULongLong(&deviceOk);
    identity.inode = fields[1].toULongLong(&inodeOk);
    identity.size = fields[2].toLongLong(&sizeOk);
    if (!deviceOk || !inodeOk || !sizeOk || !parseTime(fields[3], identity.modifiedNs) ||
        !parseTime(fields[4], identity.changedNs))
        return false;
    for (const QByteArray& field : fields.mid(5)) {
        if (field.startsWith("log=")) {
            identity.logSalts = QByteArray::fromHex(field.mid(4));
            continue;
        }
        if (field.startsWith("frames=") || field.startsWith("copied=") || field.startsWith("attempted=")) {
            const qsizetype equals = field.indexOf('=');
            bool countOk = false;
            quint32& count = field.startsWith('f')   ? identity.logFrames
                             : field.startsWith('c') ? identity.logCopied
                                                     : identity.logAttempted;
            count = field.mid(equals + 1).toUInt(&countOk);
            if (!countOk)
                return false;
            continue;
        }
        if (field.startsWith("all=")) {
            identity.everyPage = field.mid(4);
            continue;
        }
        if (field.startsWith("name=")) {
            identity.name = QString::fromUtf8(QByteArray::fromHex(field.mid(5)));
            continue;
        }
        const qsizetype equals = field.indexOf('=');
        bool pageOk = false;
        const quint32 page = field.mid(1, equals - 1).toUInt(&pageOk);
        if (!field.startsWith('p') || equals < 0 || !pageOk || page == 0)
            return false;
        identity.pages.insert(page, field.mid(equals + 1).split(','));
    }
    return true;
}

}  // namespace platform
