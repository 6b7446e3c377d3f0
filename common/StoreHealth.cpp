// Telling a store that is gone from one that is busy and from a statement's
// own fault (see StoreHealth.h).
#include "StoreHealth.h"

#include "LastStore.h"
#include "basADODB_detail.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <ConnectionText.h>
#include <Paths.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace StoreHealth {
namespace {

// PostgreSQL's classes of errors that lie with the server or the session,
// not with the statement: connection, shutdown and system errors.
bool serverGone(const QString& state)
{
    return state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P")) ||
           state.startsWith(QStringLiteral("58")) || state.startsWith(QStringLiteral("XX"));
}

// A lock not granted in time, a cancelled statement, a serialization failure,
// a deadlock, and the server out of resources.
bool serverBusy(const QString& state)
{
    static const QStringList busy = {QStringLiteral("55P03"), QStringLiteral("57014"), QStringLiteral("40001"),
                                     QStringLiteral("40P01")};
    return busy.contains(state) || state.startsWith(QStringLiteral("53"));
}

// SQLite's result codes (the primary code is the low byte).
enum SqliteCode { kBusy = 5, kLocked = 6, kReadOnly = 8, kIoError = 10, kCorrupt = 11, kFull = 13, kCantOpen = 14,
                  kNotADatabase = 26 };

Fault sqliteFault(long nativeError)
{
    switch (nativeError & 0xFF) {
    case kBusy:
    case kLocked:
        return Fault::Busy;
    case kReadOnly:
    case kIoError:
    case kCorrupt:
    case kFull:
    case kCantOpen:
    case kNotADatabase:
        return Fault::Gone;
    default:
        return Fault::None;
    }
}

bool statOf(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

}  // namespace

void StoreFile::remember(const platform::AdoConnection& connection)
{
    path_.clear();
    device_ = 0;
    inode_ = 0;
    watch_.reset();
    if (connection.isNothing() || connection.engine() != platform::AdoConnection::Engine::SQLite)
        return;
    path_ = platform::ConnectionText(connection.connectionString()).value(QStringLiteral("Database"));
    watch_ = connection.fileWatch();
    struct stat info {};
    if (statOf(path_, info)) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

// The session's watch tells a change in place as well; once the session is
// closed, the file's identity is all there is to compare.
platform::SqliteFileWatch::Change StoreFile::change() const
{
    using Change = platform::SqliteFileWatch::Change;
    if (path_.isEmpty())
        return Change::None;
    if (const auto watch = watch_.lock())
        return watch->check();
    struct stat info {};
    if (!statOf(path_, info))
        return Change::Missing;
    return info.st_dev == device_ && info.st_ino == inode_ ? Change::None : Change::Moved;
}

bool StoreFile::unchanged() const
{
    return change() == platform::SqliteFileWatch::Change::None;
}

bool StoreFile::refused() const
{
    const auto watch = watch_.lock();
    return watch && platform::SqliteFileWatch::refusal(watch->change());
}

QString StoreFile::replacedText() const
{
    using Change = platform::SqliteFileWatch::Change;
    // Asked after unchanged() said no: a file back in place meanwhile was
    // still away when that was asked.
    const Change now = change();
    return platform::SqliteFileWatch::describe(now == Change::None ? Change::Missing : now, path_);
}

Fault faultOfLastError(const platform::AdoConnection& connection)
{
    if (connection.isNothing())
        return Fault::Gone;
    const bool sqlite = connection.engine() == platform::AdoConnection::Engine::SQLite;
    for (const platform::AdoError& error : connection.errors()) {
        const Fault fault = sqlite ? sqliteFault(error.nativeError)
                            : serverGone(error.sqlState) ? Fault::Gone
                            : serverBusy(error.sqlState) ? Fault::Busy
                                                         : Fault::None;
        if (fault != Fault::None)
            return fault;
    }
    return Fault::None;
}

bool answers(platform::AdoConnection& connection)
{
    try {
        connection.execute(QStringLiteral("SELECT 1"));
        return true;
    } catch (...) {
        return false;
    }
}

Fault faultAfterFailure(platform::AdoConnection& connection, const StoreFile& file)
{
    const Fault named = faultOfLastError(connection);
    if (named != Fault::None)
        return named;
    if (!file.unchanged() || connection.isNothing() || !answers(connection))
        return Fault::Gone;
    return Fault::None;
}

bool open(const QString& connectionText, platform::AdoConnection& connection, int commandSeconds, QString& reason)
{
    // As ConnectADO: the old session is let go (an SQLite file replaced
    // meanwhile is no longer held open), and a failed open leaves an
    // unopened connection behind.
    try {
        basADODB::detail::openInto(connection, connectionText, 9, commandSeconds);
        return true;
    } catch (...) {
        reason = platform::currentError().description;
        if (connection.isOpen())
            connection.close();
        return false;
    }
}

QString lastReason(const platform::AdoConnection& connection)
{
    const QList<platform::AdoError> errors = connection.errors();
    return errors.isEmpty() ? QString() : errors.first().description;
}

QString connectErrorText(const QString& connectionText, const QString& reason)
{
    return QStringLiteral("連線錯誤:") + platform::ConnectionText::masked(connectionText) + u' ' + reason;
}

QString missingStoreFile(const QString& connectionText)
{
    const QString file = platform::ConnectionText(connectionText).sqliteFile();
    if (file.isEmpty() || QFileInfo(file).isFile())
        return QString();
    return LastStore::missingFileText(file);
}

}  // namespace StoreHealth
