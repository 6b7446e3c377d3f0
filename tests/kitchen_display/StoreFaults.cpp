/*
 * Builds real SQLite and PostgreSQL stores for the screens' tests and then damages, replaces,
 * restarts or restores them. Most functions report failure by returning false with the reason in
 * error. New stores and backups go through fillStore, which opens a short-lived connection, writes
 * the business date and runs the caller's fill. Faults on a store in use are made through separate
 * programs such as cp, mv and sqlite3. Tests usually chain them: makeBackup, putOver, then ticks
 * driven by the test clock, then restoreStore.
 */
#include "StoreFaults.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <Commands.h>
#include <Databases.h>
#include <SqliteCheckpointRecord.h>
#include <StoreFileIdentity.h>
#include <TestSupport.h>
#include <basADODB.h>

#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>

namespace storefaults {
namespace {

bool openStore(const QString& text, platform::AdoConnection& store, QString& error)
{
    if (basADODB::ConnectADO(text, store))
        return true;
    error = QStringLiteral("the store could not be opened: ") + text;
    return false;
}

// The connection is local, so it is out of scope before the caller renames the database or folder
// it was filling. Only AppError becomes a false return; anything else thrown by fill reaches the
// test.
bool fillStore(const QString& text, const Fill& fill, QString& error)
{
    platform::AdoConnection store;
    if (!openStore(text, store, error))
        return false;
    try {
        setBusinessDate(store);
        // An empty std::function would throw std::bad_function_call when called, so a caller may
        // pass none and get just the business date.
        if (fill)
            fill(store);
    } catch (const platform::AppError& failure) {
        error = failure.description();
        return false;
    }
    return true;
}

QString sqliteText(const QString& file)
{
    return basADODB::StoreConnectionText(file, QString(), QString(), QString());
}

}  // namespace

// Only works out the names and makes nothing, so a screen can be given connectionText() and fail
// to connect before comeUp is called.
LateStore::LateStore(testsupport::Engine engine, const QString& testFolder) : engine_(engine), testFolder_(testFolder)
{
    if (engine == testsupport::Engine::SQLite) {
        name_ = QDir(testFolder).filePath(QStringLiteral("late/STORE.db"));
        connectionText_ = sqliteText(name_);
    } else {
        name_ = testsupport::StoreDatabase::uniqueName();
        connectionText_ = testsupport::StoreDatabase::postgresConnectionText(name_);
    }
}

LateStore::~LateStore()
{
    // created_ is set only after the rename to name_ succeeded, so a store that never came up is
    // not dropped under a name it never had. SQLite files stay in the test folder.
    if (engine_ == testsupport::Engine::PostgreSQL && created_) {
        testsupport::StoreDatabase database;
        database.engine = engine_;
        database.name = name_;
        database.dropDatabase();
    }
}

bool LateStore::comeUp(const Fill& fill, QString& error)
{
    if (engine_ == testsupport::Engine::PostgreSQL) {
        // The database appears whole under its name, as a server that starts
        // does: made and filled under another name, then renamed, so that a
        // screen trying meanwhile never finds it without its tables.
        const QString pending = name_ + QStringLiteral("_pending");
        testsupport::StoreDatabase made = testsupport::StoreDatabase::createNamed(engine_, pending, error);
        if (made.connectionText.isEmpty() || !fillStore(made.connectionText, fill, error))
            return false;
        // Tries 51 times (attempt 0 to 50) with 100 ms between, so about 5 s of pauses before the
        // last error is returned. Every way out of the loop is a return, so the code after this
        // block is for SQLite only.
        for (int attempt = 0;; ++attempt) {
            try {
                platform::AdoConnection admin = platform::AdoConnection::create();
                // PostgreSQL refuses to rename the database a session is connected to, so the
                // rename is sent from the postgres database.
                admin.setConnectionString(testsupport::StoreDatabase::postgresConnectionText(QStringLiteral("postgres")));
                admin.open();
                // Identifiers cannot be bound as parameters, and these are not quoted, so name_
                // has to be one PostgreSQL accepts and keeps unchanged without quotes.
                admin.execute(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pending, name_));
                created_ = true;
                return true;
            } catch (const platform::AppError& failure) {
                // The filling session may still be ending on the server.
                if (attempt == 50) {
                    error = failure.description();
                    return false;
                }
                QThread::msleep(100);
            }
        }
    }
    // The folder appears whole, its store in it, as a share that is mounted.
    const QString pending = QDir(testFolder_).filePath(QStringLiteral("pending"));
    QDir().mkpath(pending);
    if (!fillStore(sqliteText(QDir(pending).filePath(QStringLiteral("STORE.db"))), fill, error))
        return false;
    // pending and late lie side by side in the test folder, so one rename moves the store with
    // whatever files lie beside it. It needs late not to hold a store yet, so a second comeUp
    // fails here.
    if (!QDir().rename(pending, QFileInfo(name_).path())) {
        error = QStringLiteral("the folder could not be put in place");
        return false;
    }
    return true;
}

void endOtherSessions(platform::AdoConnection& store)
{
    // The filter on datname leaves sessions on other databases of the same server alone.
    store.execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
}

void restartStore(testsupport::Engine engine, const QString& connectionText)
{
    if (engine == testsupport::Engine::SQLite) {
        // The connection is closed and not opened again here; that is left to the screen under
        // test.
        basADODB::gCnn.close();
        return;
    }
    platform::AdoConnection other;
    if (basADODB::ConnectADO(connectionText, other))
        endOtherSessions(other);
}

// The store's file is never opened by the test itself while a screen has
// it open: a descriptor of the test's own, once closed, would take the
// screen's locks on it with it. Other programs do the copying.
bool makeBackup(const QString& path, const QString& backup, bool fromStore, const Fill& fill, QString& error)
{
    // Without fromStore nothing else clears the path, and fillStore would open a leftover backup
    // instead of making a new store.
    QFile::remove(backup);
    if (fromStore) {
        const testsupport::CommandResult made =
            testsupport::runCommand(QStringLiteral("sqlite3"), {path, QStringLiteral(".backup '%1'").arg(backup)});
        if (!made.ok) {
            error = made.output;
            return false;
        }
    }
    return fillStore(sqliteText(backup), fill, error);
}

bool putOver(const QString& backup, const QString& path, PutOver way, QString& error)
{
    // The DELETE lets this run again on a store that already holds the row.
    if (testsupport::runStoreProgram(path, {QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'AFTERBACKUP'"),
                                            QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) "
                                                           "VALUES ('AFTERBACKUP', 'Y')")}) != 0) {
        error = QStringLiteral("no row could be written after the backup");
        return false;
    }
    const QString copy = path + QStringLiteral(".copy");
    // QFile::copy does not overwrite, so a copy left from an earlier call would make it fail.
    QFile::remove(copy);
    // cp writes into the existing file, so programs that have it open see the new content. mv puts
    // another file under the name, and they keep the old one open.
    const testsupport::CommandResult put =
        way == PutOver::InPlace ? testsupport::runCommand(QStringLiteral("cp"), {backup, path})
        : QFile::copy(backup, copy) ? testsupport::runCommand(QStringLiteral("mv"), {copy, path})
                                    : testsupport::CommandResult{false, QStringLiteral("the copy could not be made")};
    // Holds the command's output on success too, so judge by the return value and not by whether
    // error is empty.
    error = put.output;
    return put.ok;
}

bool putUncheckedCopy(const QString& path, QString& error)
{
    // The program has to be killed: the last SQLite connection to close normally copies the log
    // into the file and deletes it, and the row would no longer be in the log only.
    if (!testsupport::runKilledStoreProgram(path, {QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'INTHELOG'"),
                                                   QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) "
                                                                  "VALUES ('INTHELOG', 'Y')")})) {
        error = QStringLiteral("no row could be written into the log");
        return false;
    }
    const QString record = platform::SqliteCheckpointRecord::pathFor(path);
    // Removing a file that does not exist fails as well, so this also proves there was a record.
    if (!QFile::remove(record)) {
        error = QStringLiteral("the record could not be removed: ") + record;
        return false;
    }
    return true;
}

bool restoreStore(const QString& path, const QString& backup, QString& error)
{
    const testsupport::CommandResult restored =
        testsupport::runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {path, backup}, 60000);
    error = restored.output;
    return restored.ok;
}

void tickOnceItRests(const QString& path, const std::function<void()>& tick)
{
    // By the clock that stamps the file's times, as the guard looks.
    testsupport::waitFor(
        [&] {
            platform::StoreFileIdentity file;
            // The margin is 1.05 s in nanoseconds: a file changed at 10.00 s passes after 11.05 s.
            // A new write moves changedNs and starts the wait again. The result of waitFor is not
            // used, so the tick comes even if the file never rests.
            return platform::StoreFileIdentity::of(path, file) &&
                   platform::StoreFileIdentity::stampClockNs() > file.changedNs + 1050000000;
        },
        5000);
    tick();
}

::testing::AssertionResult lostUntilRestored(const std::function<void()>& tick, const std::function<bool()>& lost,
                                             const QString& path, const QString& backup)
{
    constexpr int kLongestPauseMs = 30000;
    for (int n = 0; n < 3; ++n) {
        // Moves the test clock by 31 s without sleeping, so three rounds cover 93 s. The extra
        // second puts each tick past the longest pause.
        platform::Clock::advance(kLongestPauseMs + 1000);
        tick();
    }
    if (!lost())
        return ::testing::AssertionFailure() << "the file put over was opened";
    QString error;
    if (!restoreStore(path, backup, error))
        return ::testing::AssertionFailure() << "not restored: " << error.toStdString();
    platform::Clock::advance(kLongestPauseMs + 1000);
    tick();
    // Success means the file stayed lost, was restored and one tick followed. Whether the screen
    // took the store up again is for the caller to check.
    return ::testing::AssertionSuccess();
}

QString replacedText(const QString& path)
{
    // path goes in as given, so pass it in the form the programs print.
    return QStringLiteral("資料庫檔案已被覆蓋或更換:") + path +
           QStringLiteral("; 若它本身是完整的資料庫, 先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份(它的訂單全保留); 否則請以 restore-store.sh 還原備份");
}

void setBusinessDate(platform::AdoConnection& store)
{
    // Deleting first leaves one OPDATE row however often this is called. The date follows the test
    // clock, zero-padded, so 5 March ends in /03/05.
    store.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'OPDATE'"));
    store.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('OPDATE', ?)"),
                  {platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd"))});
}

QString makeStoreIn(const QString& folder, const QString& programFolder, platform::AdoConnection& store)
{
    const QString file = QDir(folder).filePath(QStringLiteral("STORE.db"));
    QFile::remove(QDir(programFolder).filePath(QStringLiteral("LastStore.txt")));
    if (!basADODB::ConnectADO(basADODB::StoreConnectionText(file, {}, {}, {}), store, 10))
        return QString();
    // Unlike in fillStore, an AppError thrown here goes on to the caller. The connection stays
    // open for the test to use.
    setBusinessDate(store);
    return file;
}

const std::vector<BadValue>& badValues()
{
    // A null QVariant that keeps the string type, which is different from an empty string. The
    // text rows are for SQLite alone, since its ordinary columns accept text whatever type they
    // declare.
    static const std::vector<BadValue> values = {
        {"NULL FileDate", "FileDate", QVariant(QMetaType(QMetaType::QString)), false},
        {"NULL OrderTime", "OrderTime", QVariant(QMetaType(QMetaType::QString)), false},
        {"NULL TblName", "TblName", QVariant(QMetaType(QMetaType::QString)), false},
        {"text in FileDate", "FileDate", QStringLiteral("昨天晚上"), true},
        {"text in OrderDate", "OrderDate", QStringLiteral("--"), true},
        {"text in UpdDate", "UpdDate", QStringLiteral("已出"), true},
    };
    return values;
}

void spoil(platform::AdoConnection& store, qint64 rowNumber, const BadValue& bad)
{
    // The column name cannot be a bound parameter, so it is joined in from BadValue. A rowNumber
    // that matches no row changes nothing and raises no error.
    store.execute(QStringLiteral("UPDATE ORDERI SET ") + QString::fromLatin1(bad.column) + QStringLiteral(" = ? WHERE RNo = ?"),
                  {bad.value, rowNumber});
}

}  // namespace storefaults
