// The second mark of a store's running numbers (see StoreNumbersMark.h).
#include "StoreNumbersMark.h"

#include "SettingsStore.h"
#include "SqliteRunningNumbers.h"
#include "StoreSideFile.h"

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

}  // namespace

StoreNumbersMark::StoreNumbersMark(const QString& storePath) : storePath_(storePath), path_(pathFor(storePath)) {}

QString StoreNumbersMark::pathFor(const QString& storePath)
{
    // Sixteen hex digits keep 64 bits of the SHA-256, so two paths could share a file name; the
    // first line, which holds the whole path, tells them apart.
    const QByteArray digest = QCryptographicHash::hash(storePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QFileInfo(SettingsStore::filePath()).absolutePath() + QStringLiteral("/store-numbers/") +
           QString::fromLatin1(digest);
}

QByteArray StoreNumbersMark::firstLine() const
{
    // In hex the path cannot hold a line break, so the name stays one line whatever the path
    // contains: /a becomes 2f61.
    return kMarkWord + storePath_.toUtf8().toHex() + '\n';
}

int StoreNumbersMark::open(int operation, int waitMs, bool create) const
{
    const QString& path = path_;
    const QByteArray name = QFile::encodeName(path);
    int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file is made: a link at the name fails with another error under O_NOFOLLOW
    // and is left alone.
    if (descriptor < 0 && create && errno == ENOENT) {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without O_EXCL, a program that made the file since the first open is no obstacle: both
        // get the same file, and the lock orders them.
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
    // A missing mark and one kept locked for two seconds both come back empty, so the caller
    // cannot tell them apart.
    const int descriptor = open(LOCK_SH, 2000, false);
    if (descriptor < 0)
        return QByteArray();
    const QByteArray bytes = StoreSideFile::readAll(descriptor);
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
    // A new mark begins with its store's name.
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    // The length is taken under the exclusive lock, so of two programs adding to a new mark only
    // the first finds 0 and writes the name.
    const bool written = end >= 0 && StoreSideFile::appendLines(descriptor, end == 0 ? firstLine() + lines : lines);
    ::close(descriptor);
    return written;
}

bool StoreNumbersMark::merge(const QByteArray& lines, int waitMs) const
{
    const int descriptor = open(LOCK_EX, waitMs, true);
    if (descriptor < 0)
        return false;
    const QByteArray bytes = StoreSideFile::readAll(descriptor);
    // Numbers under another store's name are dropped here, and the rewrite below puts this store's
    // name on the file.
    const QByteArray marked = bytes.startsWith(firstLine()) ? bytes.mid(firstLine().size()) : QByteArray();
    const QByteArray contents = firstLine() + SqliteRunningNumbers::merged(marked, lines);
    const bool written = StoreSideFile::replaceAll(descriptor, contents);
    ::close(descriptor);
    return written;
}

}  // namespace platform
