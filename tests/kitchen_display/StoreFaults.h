// The ordinary faults of a store that the kitchen's screens must outlive, as
// the screens' tests bring them about with real stores: a store that comes
// up after the screen (an SQLite file in a folder that appears later, as a
// share mounted late, or a PostgreSQL database created later), a backup put
// over the SQLite store file and restored properly after, and rows with
// values the screens cannot read.
#pragma once

#include <Databases.h>

#include <AdoConnection.h>

#include <QString>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace storefaults {

using Fill = std::function<void(platform::AdoConnection& store)>;

// A store that is not there yet.
class LateStore {
public:
    // SQLite: <testFolder>/late/STORE.db; PostgreSQL: a database of a new name.
    LateStore(testsupport::Engine engine, const QString& testFolder);
    ~LateStore();

    testsupport::Engine engine() const { return engine_; }
    // The SQLite file or the database name, and the text a screen opens it with.
    const QString& name() const { return name_; }
    const QString& connectionText() const { return connectionText_; }
    // The store appears with its tables and its business date, filled by
    // `fill` through a connection of its own; false (with the reason) when
    // it could not be made.
    bool comeUp(const Fill& fill, QString& error);

private:
    testsupport::Engine engine_;
    QString testFolder_;
    QString name_;
    QString connectionText_;
    bool created_ = false;
};

// Ends every session on the PostgreSQL store but this one, as a restart of
// its server does.
void endOtherSessions(platform::AdoConnection& store);
// The store restarts under a running screen of this process: the sessions
// on the PostgreSQL store are ended from a session of its own, or the
// screen's SQLite store (gCnn) is closed.
void restartStore(testsupport::Engine engine, const QString& connectionText);

// A backup of the SQLite store at path: made as the README says (sqlite3's
// .backup while the programs run) when fromStore is set, else a new store;
// then changed by `fill` through a connection of its own.
bool makeBackup(const QString& path, const QString& backup, bool fromStore, const Fill& fill, QString& error);
// Puts a copy of the backup over the store file as a person might while the
// programs run: copied over it in place (cp), or renamed over it (mv) with
// the old write-ahead log left beside it, holding a row another program of
// the system wrote just before.
enum class PutOver { InPlace, RenamedOver };
bool putOver(const QString& backup, const QString& path, PutOver way, QString& error);
// The SQLite store at path, with no program on it, as the file and its log
// moved after a crash without the files beside them leave it: another
// program's row in its log only (the program killed), and no record. The
// store's guard cannot check the file against its log and refuses it with
// its longest reason, the ways out included.
bool putUncheckedCopy(const QString& path, QString& error);
// Puts the backup into the store with restore-store.sh, as the screens say.
bool restoreStore(const QString& path, const QString& backup, QString& error);
// A file just put over the store at path is judged only once it rests
// (nothing wrote it for a second); a screen's tick before that looks again
// at its next one. Waits for that (a few seconds at most), then ticks once.
void tickOnceItRests(const QString& path, const std::function<void()>& tick);
// With a backup put over the store file: the screen's ticks, each the
// longest pause after the last, leave it lost; then the backup goes in with
// restore-store.sh and one more tick comes.
::testing::AssertionResult lostUntilRestored(const std::function<void()>& tick, const std::function<bool()>& lost,
                                             const QString& path, const QString& backup);
// What the programs say of a store file put over under them.
QString replacedText(const QString& path);

// The business date a store in use holds (so that no first-day box comes at
// a connect).
void setBusinessDate(platform::AdoConnection& store);

// A store of a full disk: a new SQLite store made on purpose in the folder
// (the program folder's install forgets the store it used), with today as
// its business date, opened on the connection. The store's file; empty when
// it could not be made.
QString makeStoreIn(const QString& folder, const QString& programFolder, platform::AdoConnection& store);

// A value a screen cannot read, put into one column of one of its rows.
struct BadValue {
    const char* what;
    const char* column;
    QVariant value;
    bool sqliteOnly;  // a server's typed column does not take it
};
const std::vector<BadValue>& badValues();
// Puts the value into the row.
void spoil(platform::AdoConnection& store, qint64 rowNumber, const BadValue& bad);

}  // namespace storefaults
