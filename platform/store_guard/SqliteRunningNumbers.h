// SqliteRunningNumbers: the store's running numbers (SQLite's AUTOINCREMENT
// counters and xxNO's next numbers) as the checkpoint record keeps them, one
// CSV line a number: "seq,<table>,,,<number>" and
// "no,<type>,<code>,<by>,<next>". A store file taken up after it changed
// while the programs were stopped (a backup put in, a copy of an older day)
// may hold lower numbers than were given; raising them to the recorded ones
// means no number is given twice. The raise is the one restore-store.sh runs
// (raise-running-numbers.sql).
#pragma once

#include <QByteArray>
#include <QSet>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::SqliteRunningNumbers {

// The numbers a session's commits move, told by SQLite's update hook as
// they write their rows: the counter of each table a row goes into, and
// each row of xxNO written. A commit costs what it moved, whatever the
// number of xxNO's rows (one a day).
class Moves {
public:
    // Hooks the session's writes (the session has no other update or
    // rollback hook); stop lets them go and its statements with them, before
    // the session closes.
    void watch(sqlite3* session);
    void stop(sqlite3* session);
    // Inside a transaction, right before its COMMIT: the numbers it moved
    // are read while its write lock keeps them as they will be committed,
    // at no lock of their own.
    void readBeforeCommit(sqlite3* session);
    // After a commit: the lines of the numbers it moved (read before the
    // COMMIT, or as the session reads them now); forgotten here.
    QByteArray takeCommitted(sqlite3* session);

private:
    static void onWrite(void* moves, int operation, const char* database, const char* table, long long row);
    static void onRollback(void* moves);
    QByteArray readMoved(sqlite3* session);

    QSet<QByteArray> tables_;
    QSet<long long> numberRows_;
    QByteArray readBeforeCommit_;
    // Prepared once a session: a commit costs no parse.
    sqlite3_stmt* counters_ = nullptr;
    sqlite3_stmt* numberRow_ = nullptr;
};

// The numbers as the session reads them now; the tables a store lacks are
// left out.
QByteArray read(sqlite3* session);
// Raises every number of the session's store that is below the one in the
// lines, in one transaction (within the session's own, when it is in one);
// false when it could not. A number whose table the store lacks is left for
// a later raise (see reached).
bool raiseTo(sqlite3* session, const QByteArray& lines);
// Whether the store holds every number of the lines, none lower (one it
// lacks counts as 0): false while a table of one above 0 is missing (a store
// file without tables, whose tables the program makes next).
bool reached(sqlite3* session, const QByteArray& lines);
// The counter of the table in the lines (SQLite's AUTOINCREMENT: the highest
// row number it gave); 0 where they hold none.
qint64 counterOf(const QByteArray& lines, const QByteArray& table);
// The lines of both with the higher number of each: what the record keeps,
// so that its numbers never go back, whatever file was put in.
QByteArray merged(const QByteArray& recorded, const QByteArray& current);

}  // namespace platform::SqliteRunningNumbers
