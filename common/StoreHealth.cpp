// Telling a store that is gone from one that is busy and from a statement's
// own fault (see StoreHealth.h).
#include "StoreHealth.h"

#include "LastStore.h"
#include "basADODB_detail.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <ConnectionText.h>
#include <DiskRoom.h>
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
enum SqliteCode { kBusy = 5, kLocked = 6, kReadOnly = 8, kIoError = 10, kCorrupt = 11, kCantOpen = 14,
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

bool StoreFile::refused() const
{
    const auto watch = watch_.lock();
    return watch && platform::SqliteFileWatch::refusal(watch->change());
}

QString StoreFile::replacedText(platform::SqliteFileWatch::Change found) const
{
    using Change = platform::SqliteFileWatch::Change;
    // Asked once a failure found the store gone: a look that tells nothing
    // now (the file back in place meanwhile, another program's lock) was
    // preceded by one that found it away. A store away is said as the look
    // that found it judged it.
    if (const auto watch = watch_.lock(); watch && watch->change() == found)
        return watch->changeText();
    return platform::SqliteFileWatch::describe(found == Change::None || found == Change::Busy ? Change::Missing : found,
                                               path_);
}

Fault faultOf(const QList<platform::AdoError>& errors, platform::AdoConnection::Engine engine)
{
    // A full disk is said as such, whatever else failed with it.
    if (platform::DiskRoom::storeErrorsSayFull(errors))
        return Fault::Full;
    const bool sqlite = engine == platform::AdoConnection::Engine::SQLite;
    for (const platform::AdoError& error : errors) {
        const Fault fault = sqlite ? sqliteFault(error.nativeError)
                            : serverGone(error.sqlState) ? Fault::Gone
                            : serverBusy(error.sqlState) ? Fault::Busy
                                                         : Fault::None;
        if (fault != Fault::None)
            return fault;
    }
    return Fault::None;
}

Fault faultOfLastError(const platform::AdoConnection& connection)
{
    if (connection.isNothing())
        return Fault::Gone;
    return faultOf(connection.errors(), connection.engine());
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
    return faultAfterFailure(connection, file, connection.isNothing() ? QList<platform::AdoError>() : connection.errors());
}

Fault faultAfterFailure(platform::AdoConnection& connection, const StoreFile& file,
                        const QList<platform::AdoError>& errors)
{
    if (connection.isNothing())
        return Fault::Gone;
    using Change = platform::SqliteFileWatch::Change;
    const Fault named = faultOf(errors, connection.engine());
    if (named != Fault::None)
        return named;
    const Change found = file.change();
    if (platform::SqliteFileWatch::lookAgain(found))
        return Fault::Busy;
    if (found != Change::None || !answers(connection))
        return Fault::Gone;
    return Fault::None;
}

QString fullDiskText(const QString& reason)
{
    return QStringLiteral("資料庫磁碟已滿(") + reason + QStringLiteral("), 這次的變更未存入; 磁碟有空間後請再做一次");
}

namespace {

const QString kMarker = QStringLiteral("\x01");

// Whether the reason is the guard's words (given for the marker's path),
// whatever the path; the path may stand in them more than once.
bool saidIn(const QString& reason, const QString& words)
{
    const QString before = words.left(words.indexOf(kMarker)), after = words.mid(words.lastIndexOf(kMarker) + 1);
    return reason.size() > before.size() + after.size() && reason.startsWith(before) && reason.endsWith(after);
}

bool saidAs(const QString& reason, platform::SqliteFileWatch::Change change)
{
    return saidIn(reason, platform::SqliteFileWatch::describe(change, kMarker));
}

}  // namespace

bool needsPerson(const QString& reason)
{
    using Change = platform::SqliteFileWatch::Change;
    // A file another client wrote and started the log afresh is taken up
    // by the programs themselves once every one let it go: no person's step.
    // A store whose disk is away comes back when a person mounts it.
    for (const Change change : {Change::Moved, Change::ChangedInPlace, Change::ForeignLog, Change::LogNotItsOwn,
                                Change::UncheckedCopy, Change::TwoNames, Change::NoDatabase})
        if (saidAs(reason, change))
            return true;
    return saysDiskAway(reason);
}

bool saysDiskAway(const QString& reason)
{
    using Away = platform::StoreDisk::Away;
    for (const Away why : {Away::Unmounted, Away::ReadCopy, Away::CopiedOffWithItsLog, Away::Covered,
                           Away::OtherInItsPlace})
        if (saidIn(reason, platform::SqliteFileWatch::describeAway(why, kMarker)))
            return true;
    return false;
}

bool onlyBusy(const QString& reason)
{
    return saidAs(reason, platform::SqliteFileWatch::Change::Busy);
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
    // The reason first: the cook reads the header's start, the installer
    // the connection text after it.
    return QStringLiteral("連線錯誤:") + reason + QStringLiteral(" (") + platform::ConnectionText::masked(connectionText) +
           u')';
}

QString missingStoreFile(const QString& connectionText)
{
    using platform::SqliteFileWatch;
    const QString file = platform::ConnectionText(connectionText).sqliteFile();
    if (file.isEmpty())
        return QString();
    // Where the store's disk or folder is away, what lies at the path (an
    // older copy under the mount, or nothing) is not the store.
    if (const QString away = SqliteFileWatch::awayText(SqliteFileWatch::realPath(file)); !away.isEmpty())
        return away;
    if (QFileInfo(file).isFile())
        return QString();
    return LastStore::missingFileText(file);
}

}  // namespace StoreHealth
