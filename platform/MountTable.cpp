/*
 * Reads the kernel's mount table into a list of mounts, and tells whether a path lies at or
 * beneath a mount point. The table comes in several reads, during which mounts may change, so each
 * pass ends by asking the kernel whether it moved. Passes are repeated until one is quiet, fails
 * or the tries run out; only then are the bytes parsed.
 */
#include "MountTable.h"

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::MountTable {
namespace {

// The table writes a space, a tab, a line feed and a backslash of a path as
// "\040", "\011", "\012" and "\134".
QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < field.size(); ++at) {
        bool octal = false;
        // "\040" is read as octal 40, byte 32, a space, and its three digits are skipped. The
        // bytes are decoded together at the end, as one character may span several.
        const int code = at + 3 < field.size() && field.at(at) == '\\' ? field.mid(at + 1, 3).toInt(&octal, 8) : 0;
        if (octal) {
            bytes.append(char(code));
            at += 3;
        } else {
            bytes.append(field.at(at));
        }
    }
    return QFile::decodeName(bytes);
}

// A line: "36 35 98:0 /root /point options [optional fields] - type source
// super-options".
QList<Mount> parsed(const QByteArray& table)
{
    QList<Mount> mounts;
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        // The optional fields vary in number, so type and source are found from the dash: at index
        // 6 with none, 7 with one.
        const qsizetype dash = fields.indexOf("-");
        const bool typed = dash >= 6 && dash + 2 < fields.size();
        mounts.append({fields[0].toULongLong(), QString::fromLatin1(fields[2]), unescaped(fields[3]),
                       unescaped(fields[4]), typed ? QString::fromLatin1(fields[dash + 1]) : QString(),
                       typed ? unescaped(fields[dash + 2]) : QString()});
    }
    return mounts;
}

// The kernel counts each mount and unmount in the namespace, notes the count
// as the table is opened, and tells (POLLPRI) where it moved since.
constexpr int kTries = 100;

enum class Read { Quiet, Moved, Failed };

Read readOnce(QByteArray& bytes, const std::function<void()>& alongside)
{
    const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (table < 0)
        return Read::Failed;
    const auto closeTable = qScopeGuard([table] { ::close(table); });
    // Runs while the table is open, so a mount change during it makes the pass count as moved. It
    // runs again on each try and must bear repeating.
    if (alongside)
        alongside();
    bytes.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(table, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Read::Failed;
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    // A time-out of 0 asks without waiting.
    pollfd moved {table, POLLPRI, 0};
    while (::poll(&moved, 1, 0) < 0)
        if (errno != EINTR)
            return Read::Failed;
    return (moved.revents & (POLLPRI | POLLERR)) ? Read::Moved : Read::Quiet;
}

}  // namespace

bool readAtOneMoment(QList<Mount>& table, const std::function<void()>& alongside)
{
    QByteArray bytes;
    for (int tries = 0; tries < kTries; ++tries) {
        switch (readOnce(bytes, alongside)) {
        case Read::Quiet:
            table = parsed(bytes);
            return true;
        case Read::Moved:
            break;
        case Read::Failed:
            return false;
        }
    }
    // The caller's table is left untouched unless a pass was quiet.
    return false;
}

QList<Mount> read()
{
    QByteArray bytes;
    for (int tries = 0; tries < kTries; ++tries)
        if (readOnce(bytes, {}) != Read::Moved)
            break;
    // Unlike readAtOneMoment, this settles for the last bytes read even if the table kept moving.
    return parsed(bytes);
}

bool under(const QString& path, const QString& point)
{
    // The added slash keeps "/mnt/ab" from counting as under "/mnt/a"; the root needs its own
    // case, as it already ends in one.
    return point == u'/' || path == point || path.startsWith(point + u'/');
}

}  // namespace platform::MountTable
