// The second mark of a store's running numbers (see StoreNumbersMark.h).
#include "StoreNumbersMark.h"

#include "SettingsStore.h"
#include "SqliteRunningNumbers.h"
#include "StoreSideFile.h"
#include "WriteAll.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray kMarkWord = QByteArrayLiteral("zan-store-numbers 1 name=");

// The mark's whole text, read through the descriptor.
QByteArray readAll(int descriptor)
{
    QByteArray bytes;
    char chunk[4096];
    for (ssize_t got; (got = ::pread(descriptor, chunk, sizeof chunk, bytes.size())) > 0;)
        bytes.append(chunk, got);
    return bytes;
}

}  // namespace

StoreNumbersMark::StoreNumbersMark(const QString& storePath) : storePath_(storePath), path_(pathFor(storePath)) {}

QString StoreNumbersMark::pathFor(const QString& storePath)
{
    const QByteArray digest = QCryptographicHash::hash(storePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QFileInfo(SettingsStore::filePath()).absolutePath() + QStringLiteral("/store-numbers/") +
           QString::fromLatin1(digest);
}

QByteArray StoreNumbersMark::firstLine() const
{
    return kMarkWord + storePath_.toUtf8().toHex() + '\n';
}

int StoreNumbersMark::open(int operation, int waitMs, bool create) const
{
    const QString& path = path_;
    const QByteArray name = QFile::encodeName(path);
    int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0 && create && errno == ENOENT) {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (descriptor >= 0 && !StoreSideFile::lock(descriptor, operation, waitMs)) {
        ::close(descriptor);
        descriptor = -1;
    }
    return descriptor;
}

QByteArray StoreNumbersMark::numbers() const
{
    const int descriptor = open(LOCK_SH, 2000, false);
    if (descriptor < 0)
        return QByteArray();
    const QByteArray bytes = readAll(descriptor);
    ::close(descriptor);
    // Another store's (the digest named it too) counts for nothing.
    return bytes.startsWith(firstLine()) ? bytes.mid(firstLine().size()) : QByteArray();
}

bool StoreNumbersMark::add(const QByteArray& lines, int waitMs) const
{
    if (lines.isEmpty())
        return true;
    const int descriptor = open(LOCK_EX, waitMs, true);
    if (descriptor < 0)
        return false;
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    // A new mark begins with its store's name; one cut short by a full disk
    // ends in the middle of a line.
    QByteArray added = lines;
    char last = '\n';
    if (end == 0)
        added.prepend(firstLine());
    else if (::pread(descriptor, &last, 1, end - 1) == 1 && last != '\n')
        added.prepend('\n');
    const bool written = end >= 0 && WriteAll::write(descriptor, added).ok();
    ::close(descriptor);
    return written;
}

bool StoreNumbersMark::merge(const QByteArray& lines, int waitMs) const
{
    const int descriptor = open(LOCK_EX, waitMs, true);
    if (descriptor < 0)
        return false;
    const QByteArray bytes = readAll(descriptor);
    const QByteArray marked = bytes.startsWith(firstLine()) ? bytes.mid(firstLine().size()) : QByteArray();
    const QByteArray contents = firstLine() + SqliteRunningNumbers::merged(marked, lines);
    const bool written = ::lseek(descriptor, 0, SEEK_SET) == 0 && WriteAll::write(descriptor, contents).ok() &&
                         ::ftruncate(descriptor, contents.size()) == 0;
    ::close(descriptor);
    return written;
}

}  // namespace platform
