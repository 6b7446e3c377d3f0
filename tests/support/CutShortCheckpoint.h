// The sqlite3 shell writing into the store, its own checkpoint cut short as
// a person cuts it: Ctrl-C (SIGINT: SQLite stops copying at the next page)
// or the shell's terminal closed (the shell killed). The shell runs under
// strace, which slows each page the shell writes into the store file (never
// its log), so that the signal comes while it copies, after as many pages as
// asked.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

struct CutShortCheckpoint {
    bool finished = false;  // the shell ended within the time limit
    // The pages the shell wrote into the store file before it ended.
    int pagesWritten = 0;
    QString output;
};

// Runs `sqlite3 <store> <statements>` and gives it the signal, `times`
// times in a row, once it has written `afterPages` pages into the store
// file. Each page it writes takes pageMicroseconds more. (Ctrl-C once
// stops the shell's copy, and the shell, ending, copies the log again as
// the store's last client; three times end the shell at once.)
CutShortCheckpoint runSqlite3CutShort(const QString& store, const QStringList& statements, int signal, int afterPages,
                                      int times = 1, int pageMicroseconds = 1000, int timeoutMs = 120000);

}  // namespace testsupport
