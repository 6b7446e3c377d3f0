// The second mark of a store's running numbers (see StoreNumbersMark.h).
#include "StoreNumbersMark.h"

#include "SettingsStore.h"
#include "SqliteRunningNumbers.h"
#include "StoreSideFile.h"
#include "StoreStateFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Only the start of a mark's first line: firstLine adds the key or the path, and a file whose
// first line differs in any byte is not taken for this store's mark.
const QByteArray kMarkWord = QByteArrayLiteral("zan-store-numbers 2 ");
// The first line of a mark an earlier version kept beside the settings store.
const QByteArray kEarlierMarkWord = QByteArrayLiteral("zan-store-numbers 1 name=");

// A key names a file: only the letters and digits the store draws.
bool plainKey(const QString& key)
{
    // Letters and digits alone leave out '/' and '.', so a key cannot lead out of the folder, and
    // '-', so it cannot equal a "path-" name.
    if (key.isEmpty() || key.size() > 64)
        return false;
    for (const QChar c : key)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return false;
    return true;
}

QByteArray pathDigest(const QString& storePath)
{
    // Sixteen digits keep the file name short. The whole path stands in the mark's first line, so
    // two paths sharing a digest would still be told apart when read.
    return QCryptographicHash::hash(storePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

// A missing file, a link at the path and a lock not gained within waitMs all give an empty array;
// callers cannot tell them apart and go on as if there were no mark.
QByteArray readLocked(const QString& path, int operation, int waitMs)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return QByteArray();
    const QByteArray bytes = StoreSideFile::lock(descriptor, operation, waitMs) ? StoreSideFile::readAll(descriptor)
                                                                                 : QByteArray();
    ::close(descriptor);
    return bytes;
}

}  // namespace

// A key that is not plain is dropped and the mark goes by the store's path instead. With neither,
// path_ stays empty, and add (given lines) and merge return false.
StoreNumbersMark::StoreNumbersMark(const QString& storeKey, const QString& storePath)
    : key_(plainKey(storeKey) ? storeKey : QString()), storePath_(storePath)
{
    if (!key_.isEmpty())
        path_ = folder() + u'/' + key_;
    else if (!storePath_.isEmpty())
        path_ = folder() + QStringLiteral("/path-") + QString::fromLatin1(pathDigest(storePath_));
}

QString StoreNumbersMark::keyOf(sqlite3* session)
{
    sqlite3_stmt* statement = nullptr;
    QString key;
    // A store without the table or without a row leaves the key empty. The text belongs to the
    // statement, so it is copied into the QString before the finalize, which does nothing on a
    // null statement.
    if (session &&
        sqlite3_prepare_v2(session, "SELECT StoreKey FROM xxSTOREKEY ORDER BY RNo LIMIT 1", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return plainKey(key) ? key : QString();
}

QString StoreNumbersMark::folder()
{
    return StoreStateFolder::path() + QStringLiteral("/store-numbers");
}

QByteArray StoreNumbersMark::firstLine() const
{
    // Hexadecimal keeps a space or a line break in the path from ending the line early: "/a" is
    // written as path=2f61.
    return key_.isEmpty() ? kMarkWord + "path=" + storePath_.toUtf8().toHex() + '\n'
                          : kMarkWord + "key=" + key_.toLatin1() + '\n';
}

// Gives a locked descriptor that the caller must close, or -1 where there is no path, no file or
// no lock in time.
int StoreNumbersMark::open(int operation, int waitMs, bool create) const
{
    if (path_.isEmpty())
        return -1;
    const QByteArray name = QFile::encodeName(path_);
    int descriptor = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // errno is tested before madeFolder is called, which could change it. Only a missing file is
    // created; a link at the name or a refused access stays a failure.
    if (descriptor < 0 && create && errno == ENOENT && !StoreStateFolder::madeFolder(QStringLiteral("store-numbers")).isEmpty()) {
        // Without O_EXCL, a file another process made in the meantime is simply opened. It may
        // still be empty, so what to write first is decided under the lock, in add and merge.
        descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor >= 0)
            StoreStateFolder::giveToTheAccount(descriptor);
    }
    if (descriptor >= 0 && !StoreSideFile::lock(descriptor, operation, waitMs)) {
        ::close(descriptor);
        descriptor = -1;
    }
    return descriptor;
}

QByteArray StoreNumbersMark::numbersBesideTheSettings() const
{
    if (storePath_.isEmpty())
        return QByteArray();
    const QByteArray bytes = readLocked(QFileInfo(SettingsStore::filePath()).absolutePath() +
                                            QStringLiteral("/store-numbers/") + QString::fromLatin1(pathDigest(storePath_)),
                                        LOCK_SH, 2000);
    // The earlier mark is named by a digest of the path as well, so its first line must spell out
    // this very path before its numbers count.
    const QByteArray first = kEarlierMarkWord + storePath_.toUtf8().toHex() + '\n';
    return bytes.startsWith(first) ? bytes.mid(first.size()) : QByteArray();
}

QByteArray StoreNumbersMark::numbers() const
{
    QByteArray marked;
    if (!path_.isEmpty()) {
        const QByteArray bytes = readLocked(path_, LOCK_SH, 2000);
        // Another store's (a file laid under this key's name) counts for nothing.
        if (bytes.startsWith(firstLine()))
            marked = bytes.mid(firstLine().size());
    }
    // The earlier mark is read each time and not carried over here, so numbers found only there
    // still count.
    return SqliteRunningNumbers::merged(marked, numbersBesideTheSettings());
}

bool StoreNumbersMark::add(const QByteArray& lines, int waitMs) const
{
    // Nothing to add counts as success and creates no file.
    if (lines.isEmpty())
        return true;
    const int descriptor = open(LOCK_EX, waitMs, true);
    if (descriptor < 0)
        return false;
    // A new mark begins with its store's key.
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    // The end is measured under the exclusive lock, so of two programs adding to a new mark only
    // one finds it empty and writes the first line.
    const bool written = end >= 0 && StoreSideFile::appendLines(descriptor, end == 0 ? firstLine() + lines : lines);
    ::close(descriptor);
    return written;
}

// Reading and rewriting happen under one exclusive lock; were it let go in between, lines another
// program added meanwhile would be overwritten.
bool StoreNumbersMark::merge(const QByteArray& lines, int waitMs) const
{
    const int descriptor = open(LOCK_EX, waitMs, true);
    if (descriptor < 0)
        return false;
    const QByteArray bytes = StoreSideFile::readAll(descriptor);
    // Contents under another first line are left out of the merge and replaced, so the file
    // becomes this store's mark.
    const QByteArray marked = bytes.startsWith(firstLine()) ? bytes.mid(firstLine().size()) : QByteArray();
    const QByteArray contents = firstLine() + SqliteRunningNumbers::merged(marked, lines);
    const bool written = StoreSideFile::replaceAll(descriptor, contents);
    ::close(descriptor);
    return written;
}

}  // namespace platform
