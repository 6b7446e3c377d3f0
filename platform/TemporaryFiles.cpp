// The record of the temporary files being made, and the removal of what a
// kill left of them.
#include "TemporaryFiles.h"

#include "FolderHandle.h"
#include "Paths.h"
#include "RegularFile.h"
#include "StagedFile.h"
#include "WriteAll.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::TemporaryFiles {
namespace {

// Far more than the lines of the files one cycle makes.
constexpr qint64 kLongestRecord = 16LL * 1024 * 1024;

QByteArray lineOf(const FolderHandle& folder, const QString& temporaryName)
{
    return QByteArray::number(quint64(folder.info().st_dev)) + ' ' + QByteArray::number(quint64(folder.info().st_ino)) +
           ' ' + QFile::encodeName(folder.path()).toHex() + ' ' + QFile::encodeName(temporaryName).toHex() + '\n';
}

// The record opened for appending: this user's regular file with one name,
// never a link laid at its name.
int openRecord(bool& created)
{
    const QByteArray path = QFile::encodeName(recordPath());
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        info.st_nlink == 1) {
        created = info.st_size == 0;
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// One recorded file, removed when it is still there as a kill left it: a
// regular file of this user in the folder recorded (the same device and
// inode at the same path).
void removeLeftover(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 4)
        return;
    const FolderHandle folder(QFile::decodeName(QByteArray::fromHex(fields[2])));
    if (!folder.isOpen() || quint64(folder.info().st_dev) != fields[0].toULongLong() ||
        quint64(folder.info().st_ino) != fields[1].toULongLong())
        return;
    const QString name = QFile::decodeName(QByteArray::fromHex(fields[3]));
    struct stat info {};
    if (folder.entryInfo(name, info) && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        folder.removeEntry(name);
}

}  // namespace

QString recordPath()
{
    return Paths::join(Paths::programFolder(), u'.' + Paths::programName() + QStringLiteral(".temporary"));
}

QString randomLetters(int count, LetterCase letterCase)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int choices = letterCase == LetterCase::LowerOnly ? 36 : int(sizeof kLetters - 1);
    QString letters;
    for (int i = 0; i < count; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(choices)]);
    return letters;
}

QByteArray fittedName(const QString& prefix, const QString& name, const QString& suffix,
                      const std::function<QByteArray(const QString&)>& encode)
{
    QString part = name;
    while (!part.isEmpty() && encode(prefix + part + suffix).size() > NAME_MAX)
        part.chop(1);
    return encode(prefix + part + suffix);
}

QString nameFor(const QString& name)
{
    const QString suffix = u'.' + randomLetters(6, LetterCase::Both) + QStringLiteral(".part");
    return QFile::decodeName(fittedName(QStringLiteral("."), name, suffix, &QFile::encodeName));
}

void recordBeforeMaking(const FolderHandle& folder, const QString& temporaryName)
{
    bool created = false;
    const int fd = openRecord(created);
    if (fd < 0)
        return;
    if (WriteAll::write(fd, lineOf(folder, temporaryName)).ok() && ::fsync(fd) == 0 && created)
        syncFolder(Paths::programFolder());
    ::close(fd);
}

void removeLeftovers()
{
    const RegularFile::ReadResult record =
        RegularFile::read(recordPath(), kLongestRecord, RegularFile::OpenElsewhere::Read);
    if (record.outcome == RegularFile::Outcome::Missing)
        return;
    if (record.outcome == RegularFile::Outcome::Read) {
        for (const QByteArray& line : record.bytes.split('\n'))
            removeLeftover(line);
    }
    ::unlink(QFile::encodeName(recordPath()).constData());
}

}  // namespace platform::TemporaryFiles
