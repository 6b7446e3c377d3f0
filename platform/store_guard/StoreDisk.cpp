// The file system a store lies on, and the one it was taken up on (see
// StoreDisk.h).
#include "StoreDisk.h"

#include "FileIO.h"
#include "MountTable.h"
#include "SqliteStoreSessions.h"
#include "SqliteWriteAheadLog.h"
#include "StoreFilePages.h"
#include "StorePagesAsRead.h"
#include "StoreSideFile.h"
#include "StoreStateFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

// The record's first line names its layout.
const QByteArray kLayout = QByteArrayLiteral("zan-store-disk 1");

using MountTable::under;

// Where the kernel cannot say the mount a path lies on (before Linux 5.8):
// the last mount of the longest mount point the path lies under.
StoreDisk::Mount longestPointHolding(const QList<StoreDisk::Mount>& table, const QString& path)
{
    StoreDisk::Mount found;
    for (const StoreDisk::Mount& line : table)
        if (under(path, line.point) && line.point.size() >= found.point.size())
            found = line;
    return found;
}

// The path, or the nearest folder above it that is there, opened as a place
// only; -1 where none can be. there: the path opened.
int openNearest(const QString& path, QString& there)
{
    there = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const int place = ::open(QFile::encodeName(there).constData(), O_PATH | O_CLOEXEC);
        if (place >= 0 || (errno != ENOENT && errno != ENOTDIR) || there == u'/')
            return place;
        there = QFileInfo(there).absolutePath();
    }
}

// The mount the path lies on at one moment, with the table of that moment.
// The place the path leads to is held open while the table is read: the
// kernel's number of its mount names no other mount meanwhile (a number is
// given again only once its mount is gone). told: false where no quiet
// moment came (the mount the path lies on cannot be known then).
// atThePath: the place held is the path itself (not a folder above it),
// the file of that device and inode.
struct Look {
    bool told = false;
    StoreDisk::Mount now;
    QList<StoreDisk::Mount> table;
    bool atThePath = false;
    quint64 device = 0, inode = 0;
};

Look lookAt(const QString& path)
{
    Look look;
    int place = -1;
    QString there;
    struct statx info {};
    bool stated = false;
    const bool quiet = MountTable::readAtOneMoment(look.table, [&] {
        if (place >= 0)
            ::close(place);
        place = openNearest(path, there);
        stated = place >= 0 && ::statx(place, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) == 0;
    });
    if (place >= 0)
        ::close(place);
    if (!quiet)
        return look;
    look.told = true;
    look.atThePath = stated && there == QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    look.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    look.inode = info.stx_ino;
    const quint64 id = stated && (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    if (id != 0)
        for (const StoreDisk::Mount& line : std::as_const(look.table))
            if (line.id == id) {
                look.now = line;
                return look;
            }
    look.now = longestPointHolding(look.table, there);
    return look;
}

// The store's file and its log at the path as a judgement of them starts,
// each held open as a place (so that its device and inode name no other
// file until the judgement ends): whether nothing wrote, cut, re-timed,
// replaced or removed either while it was read.
class HeldStill {
public:
    explicit HeldStill(const QString& storePath)
    {
        for (int at = 0; at < 2; ++at) {
            paths_[at] = at == 0 ? storePath : storePath + QStringLiteral("-wal");
            places_[at] = ::open(QFile::encodeName(paths_[at]).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            there_[at] = StoreFileIdentity::settled(paths_[at], before_[at]);
            struct stat held {};
            if (there_[at] != (places_[at] >= 0) ||
                (places_[at] >= 0 && (::fstat(places_[at], &held) != 0 || quint64(held.st_dev) != before_[at].device ||
                                      quint64(held.st_ino) != before_[at].inode)))
                moved_ = true;
        }
    }
    ~HeldStill()
    {
        for (const int place : places_)
            if (place >= 0)
                ::close(place);
    }
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;

    bool stillSo() const
    {
        if (moved_)
            return false;
        for (int at = 0; at < 2; ++at) {
            StoreFileIdentity now;
            const bool there = StoreFileIdentity::of(paths_[at], now);
            if (there != there_[at] ||
                (there && (!now.sameStamp(before_[at]) || now.changedNs != before_[at].changedNs)))
                return false;
        }
        return true;
    }

private:
    QString paths_[2];
    int places_[2] = {-1, -1};
    bool there_[2] = {false, false};
    StoreFileIdentity before_[2];
    bool moved_ = false;
};

StoreDisk::Verdict away(StoreDisk::Away why, const StoreDisk::Mount& now, bool settled = true)
{
    return {StoreDisk::Place::Away, why, now, settled, 0};
}

// The record's lock, on a file of its own beside it (the record is written
// afresh and renamed into place, so a lock on it would not hold), held while
// the record is read and written again: programs that let the disk go at
// the same moment each compare their view with the one kept, none writing
// over a later one. Where it is not had within a couple of seconds, the
// record is written all the same.
class RecordLock {
public:
    explicit RecordLock(const QString& recordPath)
    {
        if (StoreStateFolder::madeFolder(QStringLiteral("store-disks")).isEmpty())
            return;
        descriptor_ = ::open(QFile::encodeName(recordPath + QStringLiteral(".lock")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor_ < 0)
            return;
        StoreStateFolder::giveToTheAccount(descriptor_);
        StoreSideFile::lock(descriptor_, LOCK_EX, 2000);
    }
    ~RecordLock()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    int descriptor_ = -1;
};

}  // namespace

StoreDisk::Mount StoreDisk::holding(const QString& path)
{
    return lookAt(path).now;
}

bool StoreDisk::onTheRecordedMount(const Recorded& recorded, quint64* device) const
{
    QString there;
    const int place = openNearest(storePath_, there);
    struct statx info {};
    const bool stated = place >= 0 && ::statx(place, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) == 0;
    if (place >= 0)
        ::close(place);
    if (device)
        *device = stated ? makedev(info.stx_dev_major, info.stx_dev_minor) : 0;
    return stated && recorded.mount.id != 0 && (info.stx_mask & STATX_MNT_ID) && info.stx_mnt_id == recorded.mount.id &&
           QStringLiteral("%1:%2").arg(info.stx_dev_major).arg(info.stx_dev_minor) == recorded.mount.device;
}

QString StoreDisk::folder()
{
    return StoreStateFolder::path() + QStringLiteral("/store-disks");
}

bool StoreDisk::useTheRecordOfTheStoresAccount(const QString& storePath, QString& why)
{
    if (!StoreStateFolder::useTheStoresAccount(storePath, why))
        return false;
    Recorded recorded;
    const StoreDisk disk(storePath);
    if (!StoreStateFolder::anotherAccounts() || disk.read(recorded))
        return true;
    const QString account = StoreStateFolder::accountName();
    const bool unreadable = ::access(QFile::encodeName(disk.recordPath_).constData(), R_OK) != 0 && errno == EACCES;
    why = unreadable ? QStringLiteral("the store belongs to %1, whose record of the store's disk this account cannot "
                                      "read: %2; run it as %1, or as root")
                           .arg(account, disk.recordPath_)
                     : QStringLiteral("the store belongs to %1, which keeps no record of the store's disk: %2 (its "
                                      "programs never took the store up at %3, or run under another account); run it "
                                      "as the account the programs run under")
                           .arg(account, disk.recordPath_, storePath);
    return false;
}

StoreDisk::StoreDisk(const QString& storePath)
    : storePath_(storePath),
      recordPath_(folder() + u'/' +
                  QString::fromLatin1(QCryptographicHash::hash(storePath.toUtf8(), QCryptographicHash::Sha256).toHex()))
{
}

bool StoreDisk::read(Recorded& recorded, QByteArray* asRead) const
{
    QByteArray bytes;
    if (!FileIO::readAll(recordPath_, bytes))
        return false;
    if (asRead)
        *asRead = bytes;
    const QList<QByteArray> lines = bytes.split('\n');
    // A record laid under this store's name for another path counts for
    // nothing.
    if (lines.size() < 2 || lines[0] != kLayout || lines[1] != "path=" + storePath_.toUtf8())
        return false;
    for (const QByteArray& line : lines.mid(2)) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "mount")
            recorded.mount.point = value;
        else if (key == "device")
            recorded.mount.device = value;
        else if (key == "type")
            recorded.mount.type = value;
        else if (key == "source")
            recorded.mount.source = value;
        else if (key == "mountid")
            recorded.mount.id = value.toULongLong();
        else if (key == "left")
            recorded.leftWhileOpen = value == u"yes";
        else if (key == "identity")
            StoreFileIdentity::parse(line.mid(equals + 1), recorded.file);
        else if (key == "leftfile")
            StoreFileIdentity::parse(line.mid(equals + 1), recorded.left);
        else if (key == "leftcontent")
            recorded.leftContent = line.mid(equals + 1);
        else if (key == "wenton")
            recorded.wentOnAt = value;
        else if (key == "file") {
            // An earlier version's: the size and time alone.
            const QStringList fields = value.split(u' ');
            recorded.file.size = fields.value(0, QStringLiteral("-1")).toLongLong();
            recorded.file.modifiedNs = fields.value(1).toLongLong();
        }
    }
    return !recorded.mount.point.isEmpty();
}

bool StoreDisk::write(const Recorded& recorded) const
{
    if (StoreStateFolder::madeFolder(QStringLiteral("store-disks")).isEmpty())
        return false;
    const QByteArray bytes = kLayout + "\npath=" + storePath_.toUtf8() + "\nmount=" + recorded.mount.point.toUtf8() +
                             "\ndevice=" + recorded.mount.device.toUtf8() + "\ntype=" + recorded.mount.type.toUtf8() +
                             "\nsource=" + recorded.mount.source.toUtf8() +
                             "\nmountid=" + QByteArray::number(recorded.mount.id) +
                             "\nleft=" + (recorded.leftWhileOpen ? "yes" : "no") + "\nidentity=" +
                             recorded.file.text() + '\n' +
                             (recorded.leftWhileOpen && recorded.left.size >= 0 ? "leftfile=" + recorded.left.text() + '\n'
                                                                                : QByteArray()) +
                             (recorded.leftWhileOpen && !recorded.leftContent.isEmpty()
                                  ? "leftcontent=" + recorded.leftContent + '\n'
                                  : QByteArray()) +
                             (recorded.leftWhileOpen && !recorded.wentOnAt.isEmpty()
                                  ? "wenton=" + recorded.wentOnAt.toUtf8() + '\n'
                                  : QByteArray());
    if (!FileIO::replaceContents(recordPath_, bytes, FileIO::PrivateMode))
        return false;
    StoreStateFolder::giveToTheAccount(recordPath_);
    return true;
}

StoreDisk::Verdict StoreDisk::judge(int settleMs) const
{
    // A judgement that is not settled is made again once at once: most are
    // so for a moment only (another program's record written as it was
    // judged).
    const QDeadlineTimer giveUp(settleMs);
    for (int tries = 0;; ++tries) {
        const Verdict verdict = judgeOnce();
        if (verdict.settled || (tries > 0 && giveUp.hasExpired()))
            return verdict;
        if (tries > 0)
            QThread::msleep(200);
    }
}

StoreDisk::Verdict StoreDisk::judgeOnce() const
{
    // Where no file lies at the path on the very mount recorded, the disk
    // never left: its folder was moved or its file removed.
    Recorded recorded;
    QByteArray asRead;
    Verdict here;
    if (!read(recorded, &asRead) || (onTheRecordedMount(recorded, &here.device) &&
                                     (!recorded.leftWhileOpen || !QFileInfo::exists(storePath_))))
        return here;
    const Look look = lookAt(storePath_);
    const Verdict unsettled = away(Away::Unmounted, look.now, false);
    if (!look.told)
        return unsettled;
    here = {Place::Here, Away::Unmounted, look.now, true, look.device};
    if (look.now.point.isEmpty())
        return here;
    // At that one moment the mount the store was taken up on is still in
    // the table at its point, and the path lies on another: a disk mounted
    // over it. A disk merely coming and going never leaves two at once,
    // whatever numbers the kernel gives them.
    bool covered = false;
    for (const Mount& line : look.table)
        covered = covered || (recorded.mount.id != 0 && look.now.id != recorded.mount.id &&
                              line.id == recorded.mount.id && line.device == recorded.mount.device &&
                              line.point == recorded.mount.point);
    Verdict verdict = judgeAgainst(recorded, look.now, covered);
    if (verdict.place != Place::Away) {
        verdict.device = look.device;
        return verdict;
    }
    // Another program of the system has the store open on the disk at its
    // point: it took the disk up as the store's, or never let it go (the
    // very disk mounted back under it at once). What it wrote since proves
    // no other disk. (Elsewhere no program takes the store up while its
    // disk is away.)
    if (look.now.point == recorded.mount.point && SqliteStoreSessions::heldAt(storePath_))
        return here;
    // Judged against a record another program wrote meanwhile (it took the
    // store up, or let the disk go): nothing is told yet.
    QByteArray now;
    if (!FileIO::readAll(recordPath_, now) || now != asRead)
        return unsettled;
    return verdict;
}

StoreDisk::Verdict StoreDisk::judgeAgainst(const Recorded& recorded, const Mount& now, bool covered) const
{
    if (recorded.leftWhileOpen)
        return now.point == recorded.mount.point && !covered ? judgeTheDiskInItsPlace(recorded, now)
                                                            : awayFromItsPoint(recorded, now, covered);
    if (now.point == recorded.mount.point)
        return {};
    // A mount over the store's folder, below the one it was taken up on; or
    // the store's own file copied off its disk.
    if ((now.point != u'/' && under(now.point, recorded.mount.point)) || theStoresFileLiesThere(recorded, true))
        return {Place::MovedHere, Away::Unmounted, now, true, 0};
    return awayFromItsPoint(recorded, now, covered);
}

StoreDisk::Verdict StoreDisk::judgeTheDiskInItsPlace(const Recorded& recorded, const Mount& now) const
{
    // A store held by a program of the system is the store's (see
    // judgeOnce): not read whole for nothing.
    if (SqliteStoreSessions::heldAt(storePath_))
        return {};
    const HeldStill asJudged(storePath_);
    if (theDiskItLeft(recorded))
        return {};
    // A store that differs is another disk only where it was at rest as it
    // was read: nothing wrote, replaced or held it open meanwhile.
    const bool atRest = asJudged.stillSo() && !SqliteStoreSessions::openToSqlite(storePath_);
    return away(atRest ? Away::OtherInItsPlace : Away::Unmounted, now, atRest);
}

StoreDisk::Verdict StoreDisk::awayFromItsPoint(const Recorded& recorded, const Mount& now, bool covered) const
{
    if (covered)
        return away(Away::Covered, now);
    if (recorded.leftWhileOpen && !recorded.leftContent.isEmpty() && holdsWhatTheProgramsRead(recorded))
        return away(Away::ReadCopy, now);
    return away(copiedOff(true) ? Away::CopiedOffWithItsLog : Away::Unmounted, now);
}

// With its log or without: a copy of the store's folder made after a power
// cut holds the orders its log held too, and the programs take the two up
// together as anywhere (by the record that came with them).
bool StoreDisk::theStoresFileLiesThere(const Recorded& recorded, bool timed) const
{
    StoreFileIdentity there;
    return recorded.file.size > 0 && StoreFileIdentity::of(storePath_, there) && there.size == recorded.file.size &&
           (!timed || recorded.file.sameTimeAsCopied(there));
}

// Where the disk left under running programs, a copy whose log lacks what
// they read of it (a clone taken while orders were only in the log) lacks
// orders: never named as the store itself.
bool StoreDisk::copiedOff(bool withItsLog) const
{
    Recorded recorded;
    if (!read(recorded))
        return false;
    const bool itsLogBeside = SqliteWriteAheadLog::glance(storePath_ + QStringLiteral("-wal"), 0).hasFrames;
    if (withItsLog && !itsLogBeside)
        return false;
    if (recorded.leftWhileOpen && !recorded.leftContent.isEmpty())
        return holdsWhatTheProgramsRead(recorded);
    return !recorded.file.pages.isEmpty() && theStoresFileLiesThere(recorded, false) &&
           (!recorded.leftWhileOpen || recorded.left.size < 0 || logAsLeft(recorded.left)) &&
           pagesAsIn(recorded.file);
}

bool StoreDisk::pagesAsIn(const StoreFileIdentity& file) const
{
    StoreFileIdentity there;
    return StoreFileIdentity::of(storePath_, there) &&
           StoreFilePages::readAsItLies(storePath_, there, [&](const StoreFilePages& pages) {
               return pages.fileSize() == file.size && file.pagesAllow(pages);
           }) == StoreFilePages::Judged::Yes;
}

// The log's commits up to the last frame the programs read, where the log is
// theirs (its salts): commits after it came from elsewhere, and take
// nothing away. Any other log (one started afresh since) is read whole, as
// SQLite would. A log that stops short of what they read (a clone taken
// while orders were only in the log) gives nothing to compare.
bool StoreDisk::holdsWhatTheProgramsRead(const Recorded& recorded) const
{
    // Each try of a store that is away asks, several times over: the store
    // is read whole again only once its file or log changed.
    struct Judged {
        QString path;
        QByteArray content;
        StoreFileIdentity file, log;
        bool holds = false;
    };
    static QMutex guard;
    static Judged last;
    StoreFileIdentity file, log;
    if (!StoreFileIdentity::of(storePath_, file))
        return false;
    StoreFileIdentity::of(storePath_ + QStringLiteral("-wal"), log);
    const auto sameAs = [](const StoreFileIdentity& one, const StoreFileIdentity& other) {
        return one.sameStamp(other) && one.changedNs == other.changedNs;
    };
    {
        const QMutexLocker locked(&guard);
        if (last.path == storePath_ && last.content == recorded.leftContent && sameAs(last.file, file) &&
            sameAs(last.log, log))
            return last.holds;
    }
    const SqliteWriteAheadLog wal = SqliteWriteAheadLog::read(storePath_ + QStringLiteral("-wal"));
    const bool theirLog = !recorded.left.logSalts.isEmpty() && wal.salts() == recorded.left.logSalts;
    const quint32 upTo = !wal.hasFrames() ? 0 : theirLog ? recorded.left.logFrames : wal.frames();
    const StoreFilePages::Judged judged = StoreFilePages::readAsItLies(storePath_, file, [&](const StoreFilePages& pages) {
        return StorePagesAsRead::digestWithLog(pages, wal, upTo) == recorded.leftContent;
    });
    const bool holds = judged == StoreFilePages::Judged::Yes;
    StoreFileIdentity fileAfter, logAfter;
    StoreFileIdentity::of(storePath_, fileAfter);
    StoreFileIdentity::of(storePath_ + QStringLiteral("-wal"), logAfter);
    if (judged != StoreFilePages::Judged::NotRead && sameAs(fileAfter, file) && sameAs(logAfter, log)) {
        const QMutexLocker locked(&guard);
        last = {storePath_, recorded.leftContent, file, log, holds};
    }
    return holds;
}

bool StoreDisk::theDiskItLeft(const Recorded& recorded) const
{
    if (recorded.left.size < 0)
        return false;
    // What the programs read of every page when it left, known: the store
    // there is theirs where it reads so, whatever file and log hold it (a
    // client of SQLite elsewhere, the last to close it, copied the log into
    // the file and removed it).
    // Where the programs went on with the store at another place, what
    // they read there is the newest: a disk that holds only what they read
    // as it left here lacks what they wrote there.
    if (!recorded.wentOnAt.isEmpty())
        return holdsWhatTheyReadWhereItWentOn(recorded);
    if (!recorded.leftContent.isEmpty())
        return holdsWhatTheProgramsRead(recorded);
    StoreFileIdentity there;
    if (!StoreFileIdentity::of(storePath_, there) || there.inode != recorded.left.inode ||
        there.size != recorded.left.size)
        return false;
    const bool fileAsLeft =
        recorded.left.pages.isEmpty() ? there.modifiedNs == recorded.left.modifiedNs : pagesAsIn(recorded.left);
    return fileAsLeft && logAsLeft(recorded.left);
}

bool StoreDisk::holdsWhatTheyReadWhereItWentOn(const Recorded& recorded) const
{
    QStringList followed = {storePath_};
    for (QString next = recorded.wentOnAt; !next.isEmpty() && !followed.contains(next) && followed.size() < 8;) {
        followed << next;
        Recorded there;
        if (!StoreDisk(next).read(there))
            return false;
        if (there.leftWhileOpen && !there.wentOnAt.isEmpty()) {
            next = there.wentOnAt;
            continue;
        }
        if (there.leftWhileOpen)
            return !there.leftContent.isEmpty() && holdsWhatTheProgramsRead(there);
        // Still their place, or the programs ended there: the file as
        // their last checkpoint left it, the log emptied by the last one.
        StoreFileIdentity file;
        return !there.file.everyPage.isEmpty() && StoreFileIdentity::of(storePath_, file) &&
               file.size == there.file.size &&
               !SqliteWriteAheadLog::glance(storePath_ + QStringLiteral("-wal"), 0).hasFrames &&
               StoreFilePages::readAsItLies(storePath_, file, [&](const StoreFilePages& pages) {
                   return StorePagesAsRead::digestOf(pages) == there.file.everyPage;
               }) == StoreFilePages::Judged::Yes;
    }
    return false;
}

void StoreDisk::wentOnHere(const std::function<QByteArray()>& contentNow) const
{
    QByteArray content;
    const QDir records(folder());
    for (const QString& name : records.entryList(QDir::Files)) {
        if (name.endsWith(QStringLiteral(".lock")))
            continue;
        const QString recordPath = records.filePath(name);
        if (recordPath == recordPath_)
            continue;
        QByteArray bytes;
        if (!FileIO::readAll(recordPath, bytes) || !bytes.startsWith(kLayout + "\npath="))
            continue;
        const QByteArray pathLine = bytes.split('\n').value(1);
        const StoreDisk left(QString::fromUtf8(pathLine.mid(qsizetype(strlen("path=")))));
        if (left.recordPath_ != recordPath)
            continue;
        const RecordLock locked(recordPath);
        Recorded there;
        if (!left.read(there) || !there.leftWhileOpen || there.leftContent.isEmpty() || there.wentOnAt == storePath_)
            continue;
        if (content.isEmpty() && contentNow)
            content = contentNow();
        if (content != there.leftContent)
            continue;
        there.wentOnAt = storePath_;
        left.write(there);
    }
}

// A clone of the disk taken while orders were only in the log has the very
// file the programs had (a checkpoint since would have changed it), and a
// log that stops short of the frames they read: its orders are not all
// there. The store's own disk holds every frame they read (each commit's
// frames are written before SQLite's index names them), or a log started
// afresh after it, once a checkpoint of a program that read more copied it
// whole.
bool StoreDisk::logAsLeft(const StoreFileIdentity& left) const
{
    if (left.logSalts.isEmpty() || left.logFrames == 0)
        return true;
    const SqliteWriteAheadLog::Glance log =
        SqliteWriteAheadLog::glance(storePath_ + QStringLiteral("-wal"), left.logFrames);
    return (log.salts == left.logSalts && log.reaches) ||
           (log.hasFrames && SqliteWriteAheadLog::startsAfter(log.salts, left.logSalts));
}

QString StoreDisk::takeUpWhereItLiesWords(const Verdict& verdict, const QString& namedPath) const
{
    switch (verdict.why) {
    case Away::ReadCopy:
        return QStringLiteral("%1 holds every page as the programs last read the store: to go on with it there, take "
                              "it up where it lies, with every order on it: restore-store.sh --new-disk %1 %1")
            .arg(namedPath);
    case Away::OtherInItsPlace:
        // The store's own disk written to on another folder differs from what
        // the programs read as a clone that lacks orders does: only the
        // person who wrote it knows it is the own disk.
        return QStringLiteral("If it is the store's own disk, written to while it was mounted elsewhere, take the "
                              "store up where it lies, with every order on it: restore-store.sh --new-disk %1 %1")
            .arg(namedPath);
    case Away::Unmounted:
    case Away::CopiedOffWithItsLog:
    case Away::Covered:
        break;
    }
    if (!copiedOff(false))
        return QString();
    const bool withItsLog = SqliteWriteAheadLog::glance(storePath_ + QStringLiteral("-wal"), 0).hasFrames;
    return QStringLiteral("%1 has the size and pages the programs last recorded of the store but not its time: if it "
                          "is the store itself, copied off its disk without its times (cp -r), take it up where it "
                          "lies, with every order on it%2: restore-store.sh --new-disk %1 %1")
        .arg(namedPath, withItsLog ? QStringLiteral(" and in its log (%1-wal)").arg(namedPath) : QString());
}

void StoreDisk::fileRecorded(const StoreFileIdentity& file) const
{
    const RecordLock locked(recordPath_);
    Recorded recorded;
    if (!read(recorded))
        return;
    // Marked left while this program goes on with the store at its path:
    // the very disk is back under it (or it never left).
    bool changed = recorded.leftWhileOpen && takenUpOn(recorded, file);
    if (!recorded.file.sameContentsStamp(file)) {
        recorded.file = file;
        changed = true;
    }
    if (changed)
        write(recorded);
}

QString StoreDisk::recordedPoint() const
{
    Recorded recorded;
    return read(recorded) ? recorded.mount.point : QString();
}

QString StoreDisk::awayWords(const Verdict& verdict, const QString& namedPath) const
{
    const QString point = recordedPoint(), now = verdict.now.point;
    const Away why = verdict.why;
    if (!verdict.settled)
        return QStringLiteral("the store's disk looks away: whether the disk mounted at %1 holds the store cannot be "
                              "told yet (a disk still coming up, a program taking the store up, the store written as "
                              "it was read): try again in a moment; %2 lies on the disk mounted at %3")
            .arg(point, namedPath, now);
    switch (why) {
    case Away::Covered:
        return QStringLiteral("the store's disk looks away: another disk is mounted at %1, over the store's own disk "
                              "mounted at %2, and %3 lies on that other disk")
            .arg(now, point, namedPath);
    case Away::OtherInItsPlace:
        return QStringLiteral("the store's disk looks away: the disk mounted at %1 now does not hold the store as the "
                              "programs last read it when its disk left them (another disk, a copy of the store's "
                              "disk taken before, or the store's own disk written to while it was mounted "
                              "elsewhere): %2 lies on it")
            .arg(point, namedPath);
    case Away::Unmounted:
    case Away::ReadCopy:
    case Away::CopiedOffWithItsLog:
        break;
    }
    const QString whatLiesThere = why == Away::ReadCopy ? QStringLiteral("a copy of the store as the programs last read it")
                                  : copiedOff(false)    ? QStringLiteral("an older copy under the mount, or the store "
                                                                         "copied off its disk")
                                                        : QStringLiteral("an older copy under the mount, or nothing");
    return QStringLiteral("the store's disk looks away: the programs took the store up on the disk mounted at %1, "
                          "which is not mounted there now, and %2 lies on the one mounted at %3 (%4)")
        .arg(point, namedPath, now, whatLiesThere);
}

QString StoreDisk::mountAgainWords(const Verdict& verdict) const
{
    switch (verdict.why) {
    case Away::Covered:
        return QStringLiteral("Unmount the disk mounted over the store's own at %1: the programs take the store up by "
                              "themselves, with every order on it.")
            .arg(verdict.now.point);
    case Away::OtherInItsPlace:
        return QStringLiteral("If it is another disk or a copy of the store's, mount the store's own disk at %1 in "
                              "place of it: the programs take the store up by themselves, with every order on it (a "
                              "copy lacks orders: never take it up where it lies).")
            .arg(recordedPoint());
    case Away::Unmounted:
    case Away::ReadCopy:
    case Away::CopiedOffWithItsLog:
        break;
    }
    return QStringLiteral("Mount the store's disk at %1 again: the programs take the store up by themselves, with "
                          "every order on it.")
        .arg(recordedPoint());
}

void StoreDisk::takenUp(const StoreFileIdentity& file, const std::function<QByteArray()>& contentNow,
                        bool firstSession) const
{
    if (!recordTakenUp(file) && !firstSession)
        return;
    // Each record's lock is taken alone: two places taken up at once never
    // wait for each other's.
    wentOnHere(contentNow);
}

bool StoreDisk::recordTakenUp(const StoreFileIdentity& file) const
{
    const RecordLock locked(recordPath_);
    Recorded recorded;
    const bool known = read(recorded);
    if (known && !recorded.leftWhileOpen && onTheRecordedMount(recorded))
        return false;
    return takenUpOn(recorded, file) && write(recorded);
}

bool StoreDisk::takenUpOn(Recorded& recorded, const StoreFileIdentity& file) const
{
    // The program's own descriptor holds its file: a device and inode at
    // the path that are its file's are that very file, at that moment.
    const Look look = lookAt(storePath_);
    const Mount& now = look.now;
    if (!look.told || now.point.isEmpty() || !look.atThePath || look.device != file.device ||
        look.inode != file.inode)
        return false;
    // While the store's disk is marked left, its place is its point alone:
    // no take-up moves it elsewhere.
    if (recorded.leftWhileOpen && now.point != recorded.mount.point)
        return false;
    if (!recorded.leftWhileOpen && recorded.mount.point == now.point && recorded.mount.device == now.device &&
        recorded.mount.source == now.source && recorded.mount.id == now.id)
        return false;
    recorded.mount = now;
    recorded.leftWhileOpen = false;
    recorded.wentOnAt.clear();
    return true;
}

bool StoreDisk::leftWhileOpen(const StoreFileIdentity& had, const QByteArray& content,
                              const std::function<bool()>& stillItsFile) const
{
    const RecordLock locked(recordPath_);
    if (stillItsFile())
        return false;
    Recorded recorded;
    if (!read(recorded))
        return true;
    // Each program that lets the disk go tells the file and the log as it
    // last read them; the latest view stays.
    const bool newer = recorded.left.size < 0 || readLater(had, recorded.left);
    // The same view, whose pages the program before could not read.
    const bool readNow = !newer && recorded.leftContent.isEmpty() && !content.isEmpty() &&
                         !readLater(recorded.left, had);
    if (recorded.leftWhileOpen && !newer && !readNow)
        return true;
    recorded.leftWhileOpen = true;
    if (newer) {
        recorded.left = had;
        recorded.left.name.clear();
        recorded.wentOnAt.clear();
    }
    if (newer || readNow)
        recorded.leftContent = content;
    write(recorded);
    return true;
}

bool StoreDisk::readLater(const StoreFileIdentity& view, const StoreFileIdentity& than)
{
    if (view.modifiedNs != than.modifiedNs)
        return view.modifiedNs > than.modifiedNs;
    if (view.logSalts == than.logSalts)
        return view.logFrames > than.logFrames;
    return than.logSalts.isEmpty() || SqliteWriteAheadLog::startsAfter(view.logSalts, than.logSalts);
}

bool StoreDisk::recordHere() const
{
    const RecordLock locked(recordPath_);
    Recorded recorded;
    read(recorded);
    recorded.mount = holding(storePath_);
    recorded.leftWhileOpen = false;
    return !recorded.mount.point.isEmpty() && write(recorded);
}

}  // namespace platform
