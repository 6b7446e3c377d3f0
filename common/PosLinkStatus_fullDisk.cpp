// The full-disk line in its file of fixed size, rewritten in place (see
// PosLinkStatus.h).
#include "PosLinkStatus.h"

#include <SettingsStore.h>
#include <WriteAll.h>

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosLinkStatus {
namespace {

// One block of the usual file systems: the longest line a path can make.
constexpr qsizetype kFileBytes = 4096;

QByteArray filePath()
{
    return QFile::encodeName(platform::SettingsStore::filePath() + QStringLiteral("-diskfull"));
}

// "<length> <checksum>\n", the text in UTF-8, and zeros to the file's size;
// a text too long for it is cut at a character.
QByteArray framed(const QString& line)
{
    QByteArray text = line.toUtf8();
    QString shorter = line;
    while (text.size() > kFileBytes - 32) {
        shorter.chop(1);
        text = shorter.toUtf8();
    }
    QByteArray bytes = QByteArray::number(text.size()) + ' ' + QByteArray::number(qChecksum(text)) + '\n' + text;
    bytes.append(kFileBytes - bytes.size(), '\0');
    return bytes;
}

// The text of whole bytes; nothing when they do not hold one (cut short by
// a read that met a write).
bool unframed(const QByteArray& bytes, QString& line)
{
    const qsizetype end = bytes.indexOf('\n');
    const QList<QByteArray> head = bytes.left(std::max<qsizetype>(end, 0)).split(' ');
    bool sized = false, summed = false;
    const qsizetype size = head.size() == 2 ? head[0].toLongLong(&sized) : -1;
    const quint16 sum = head.size() == 2 ? head[1].toUShort(&summed) : 0;
    if (end < 0 || !sized || !summed || size < 0 || end + 1 + size > bytes.size())
        return false;
    const QByteArray text = bytes.mid(end + 1, size);
    if (qChecksum(text) != sum)
        return false;
    line = QString::fromUtf8(text);
    return true;
}

}  // namespace

QString readFullDisk()
{
    // What the last whole read gave, kept over a read that met a write.
    static QString lastLine;
    const int fd = ::open(filePath().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastLine = QString();
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    QString line;
    if (got > 0 && unframed(bytes.left(got), line))
        lastLine = line;
    return lastLine;
}

bool writeFullDisk(const QString& line)
{
    const QByteArray path = filePath();
    bool made = false;
    int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        made = fd >= 0;
    }
    if (fd < 0)
        return false;
    // Always the whole size at the start: a file made (or cut) shorter gets
    // its blocks now, while it can.
    const bool written = ::lseek(fd, 0, SEEK_SET) == 0 && platform::WriteAll::write(fd, framed(line)).ok() &&
                         (!made || ::fdatasync(fd) == 0);
    ::close(fd);
    return written;
}

}  // namespace PosLinkStatus
