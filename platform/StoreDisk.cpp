// The file system a store lies on, and the one it was taken up on (see
// StoreDisk.h).
#include "StoreDisk.h"

#include "FileIO.h"
#include "SqliteWriteAheadLog.h"
#include "StoreFileIdentity.h"
#include "StoreNumbersMark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

// The record's first line names its layout.
const QByteArray kLayout = QByteArrayLiteral("zan-store-disk 1");

// A mount point as the kernel writes it: space, tab, newline and backslash
// as three octal digits after a backslash.
QString unescaped(const QByteArray& field)
{
    // An escape counts only when a backslash is followed by three characters that read as octal:
    // "\040" gives 32, a space, and the loop then steps over four bytes in all. A backslash too
    // near the end of the field, or before other characters, is copied as it stands.
    QByteArray bytes;
    for (qsizetype at = 0; at < field.size(); ++at) {
        bool octal = false;
        const int code = field.mid(at + 1, 3).toInt(&octal, 8);
        if (field[at] == '\\' && at + 3 < field.size() && octal) {
            bytes += char(code);
            at += 3;
        } else {
            bytes += field[at];
        }
    }
    return QFile::decodeName(bytes);
}

// One line of /proc/self/mountinfo: "36 35 98:0 /root /point options
// [optional fields] - type source super-options".
struct MountLine {
    quint64 id = 0;
    quint64 parent = 0;
    StoreDisk::Mount mount;
};

// The lines keep the kernel's order, which longestPointHolding relies on. An unreadable table
// gives an empty list, and from there an empty mount.
QList<MountLine> mountTable()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QList<MountLine> lines;
    if (!table.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& text : table.readAll().split('\n')) {
        const QList<QByteArray> fields = text.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Six fixed fields come before the optional ones, so the lone "-" can stand at index 6 at
        // the earliest, and the type and source follow it. A missing dash (-1) and the empty piece
        // after the last newline fail here too.
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountLine line;
        line.id = fields[0].toULongLong();
        line.parent = fields[1].toULongLong();
        line.mount = {unescaped(fields[4]), QString::fromLatin1(fields[2]), QString::fromLatin1(fields[dash + 1]),
                      unescaped(fields[dash + 2])};
        lines.append(line);
    }
    return lines;
}

// Whether the path lies at or under the mount point.
bool under(const QString& path, const QString& point)
{
    // The added slash keeps /data from holding /database. The root needs its own case, since "/"
    // with a slash added would be "//", which no cleaned path starts with.
    return point == u'/' || path == point || path.startsWith(point + u'/');
}

// The mount the kernel says the file is on (Linux 5.8 and later), or 0.
quint64 mountIdOf(const QString& path)
{
    struct statx info {};
    // The call can succeed on a kernel that does not fill in the mount id, so the mask it returns
    // is checked as well.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_MNT_ID, &info) != 0 ||
        !(info.stx_mask & STATX_MNT_ID))
        return 0;
    return info.stx_mnt_id;
}

// Where the kernel cannot say: the last mount of the longest mount point
// the path lies under.
StoreDisk::Mount longestPointHolding(const QList<MountLine>& table, const QString& path)
{
    StoreDisk::Mount found;
    for (const MountLine& line : table)
        if (under(path, line.mount.point) && line.mount.point.size() >= found.point.size())
            found = line.mount;
    return found;
}

}  // namespace

StoreDisk::Mount StoreDisk::holding(const QString& path)
{
    // The kernel can only be asked about something that exists, so a store not yet created, or
    // gone with its disk, is judged by its nearest existing parent folder.
    QString there = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(there) && there != u'/')
        there = QFileInfo(there).absolutePath();
    const QList<MountLine> table = mountTable();
    // An id that is not in the table, as when a mount was made after the table was read, falls
    // through to the match by path.
    if (const quint64 id = mountIdOf(there); id != 0)
        for (const MountLine& line : table)
            if (line.id == id)
                return line.mount;
    return longestPointHolding(table, there);
}

QString StoreDisk::folder()
{
    return QFileInfo(StoreNumbersMark::folder()).absolutePath() + QStringLiteral("/store-disks");
}

// The hash turns a path of any length, slashes included, into one file name of 64 hex digits. It
// is taken over the path's text, so another spelling of the same path has another record.
StoreDisk::StoreDisk(const QString& storePath)
    : storePath_(storePath),
      recordPath_(folder() + u'/' +
                  QString::fromLatin1(QCryptographicHash::hash(storePath.toUtf8(), QCryptographicHash::Sha256).toHex()))
{
}

bool StoreDisk::read(Recorded& recorded) const
{
    QByteArray bytes;
    if (!FileIO::readAll(recordPath_, bytes))
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    // A record laid under this store's name for another path counts for
    // nothing.
    if (lines.size() < 2 || lines[0] != kLayout || lines[1] != "path=" + storePath_.toUtf8())
        return false;
    for (const QByteArray& line : lines.mid(2)) {
        // Only the first "=" splits the line, so a value may hold more of them. Unknown keys are
        // passed over.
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
        else if (key == "left")
            recorded.leftWhileOpen = value == u"yes";
        else if (key == "file") {
            const QStringList fields = value.split(u' ');
            // Text that is no number reads as 0, and theStoresFileLiesThere accepts only sizes
            // above 0.
            recorded.fileSize = fields.value(0, QStringLiteral("-1")).toLongLong();
            recorded.fileModifiedNs = fields.value(1).toLongLong();
        }
    }
    return !recorded.mount.point.isEmpty();
}

bool StoreDisk::write(const Recorded& recorded) const
{
    // The records are the user's own: the folder made private, as the
    // numbers' marks beside it.
    QDir().mkpath(QFileInfo(folder()).absolutePath());
    // The rights are given only to a folder created here; one that already exists keeps its own.
    QDir().mkdir(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The layout and the path must stay the first two lines, where read() checks them. The keys
    // after them must match the ones it knows.
    const QByteArray bytes = kLayout + "\npath=" + storePath_.toUtf8() + "\nmount=" + recorded.mount.point.toUtf8() +
                             "\ndevice=" + recorded.mount.device.toUtf8() + "\ntype=" + recorded.mount.type.toUtf8() +
                             "\nsource=" + recorded.mount.source.toUtf8() +
                             "\nleft=" + (recorded.leftWhileOpen ? "yes" : "no") + "\nfile=" +
                             QByteArray::number(recorded.fileSize) + ' ' + QByteArray::number(recorded.fileModifiedNs) +
                             '\n';
    return FileIO::replaceContents(recordPath_, bytes, FileIO::PrivateMode);
}

// Without a usable record, or when the present mount cannot be told, the answer is Here. Only the
// mount points are compared: another device at the recorded point is still Here.
StoreDisk::Place StoreDisk::place() const
{
    Recorded recorded;
    if (!read(recorded))
        return Place::Here;
    const QString now = holding(storePath_).point;
    if (now.isEmpty() || now == recorded.mount.point)
        return Place::Here;
    // This comes before the tests for a move, so a store left while open is Away even where its
    // file would match. Otherwise a store recorded on /mnt and now on /mnt/store is MovedHere.
    if (recorded.leftWhileOpen)
        return Place::Away;
    // A mount over the store's folder, below the one it was taken up on; or
    // the store's own file copied off its disk.
    if ((now != u'/' && under(now, recorded.mount.point)) || theStoresFileLiesThere(recorded))
        return Place::MovedHere;
    return Place::Away;
}

bool StoreDisk::theStoresFileLiesThere(const Recorded& recorded) const
{
    StoreFileIdentity there, left;
    left.size = recorded.fileSize;
    left.modifiedNs = recorded.fileModifiedNs;
    // Frames in the log beside the file would still change it, so a matching size and time are not
    // enough then.
    return recorded.fileSize > 0 && StoreFileIdentity::of(storePath_, there) && there.size == left.size &&
           left.sameTimeAsCopied(there) &&
           !SqliteWriteAheadLog::glance(storePath_ + QStringLiteral("-wal"), 0).hasFrames;
}

// The record is read first and written back whole, so the mount and the left mark survive. A store
// without a record gets none here.
void StoreDisk::fileRecorded(const StoreFileIdentity& file) const
{
    Recorded recorded;
    if (!read(recorded) || (recorded.fileSize == file.size && recorded.fileModifiedNs == file.modifiedNs))
        return;
    recorded.fileSize = file.size;
    recorded.fileModifiedNs = file.modifiedNs;
    write(recorded);
}

QString StoreDisk::recordedPoint() const
{
    Recorded recorded;
    return read(recorded) ? recorded.mount.point : QString();
}

QString StoreDisk::awayWords(const QString& namedPath) const
{
    // One arg call with all three values fills them in a single pass, so a "%2" inside a path is
    // not replaced in turn.
    return QStringLiteral("the store's disk looks away: the programs took the store up on the disk mounted at %1, "
                          "and %2 now lies on the one mounted at %3 (an older copy under the mount, or nothing)")
        .arg(recordedPoint(), namedPath, holding(storePath_).point);
}

// Writes only when something changed: no record yet, the left mark set, or another point, device
// or source. The recorded file size and time are carried over.
void StoreDisk::takenUp() const
{
    Recorded recorded;
    const bool known = read(recorded);
    const Mount now = holding(storePath_);
    if (now.point.isEmpty() || (known && !recorded.leftWhileOpen && recorded.mount.point == now.point &&
                                recorded.mount.device == now.device && recorded.mount.source == now.source))
        return;
    recorded.mount = now;
    recorded.leftWhileOpen = false;
    write(recorded);
}

// The mark makes place() answer Away on any other mount point until takenUp or recordHere clears
// it.
void StoreDisk::leftWhileOpen() const
{
    Recorded recorded;
    if (!read(recorded) || recorded.leftWhileOpen)
        return;
    recorded.leftWhileOpen = true;
    write(recorded);
}

bool StoreDisk::recordHere() const
{
    Recorded recorded;
    // The result does not matter here: an existing record passes on its file size and time, and
    // without one the defaults are written. Unlike takenUp, this writes even when nothing changed,
    // and tells whether it worked.
    read(recorded);
    recorded.mount = holding(storePath_);
    recorded.leftWhileOpen = false;
    return !recorded.mount.point.isEmpty() && write(recorded);
}

}  // namespace platform
