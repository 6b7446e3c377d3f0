// A running program of the system held where a person would stop it to
// look (a debugger at the start of one of its routines), and the locks a
// program holds on a file: for the tests of what others do meanwhile.
// Qt Core only, so that the fault-injection runs compile it too.
#pragma once

#include <QProcess>
#include <QString>

#include <functional>

namespace testsupport {

// Held by gdb attached to it: whatever locks the program holds where it is
// held it keeps, until it is let go on.
class HeldProgram {
public:
    ~HeldProgram() { letGo(); }
    // Attaches to the process with a stop at the start of the routine (its
    // qualified name), and lets it run on; false when that took too long.
    bool holdAt(qint64 processId, const QString& routine, int timeoutMs);
    // The program came to the routine and is held there.
    bool held(int timeoutMs);
    // The program runs on from where it was held.
    void letGo();
    QString debuggerSaid() const { return said_; }
    // Called about every 50 ms while the debugger is waited for (attaching
    // may take many seconds on a loaded machine): a run that watches other
    // programs meanwhile goes on watching them.
    std::function<void()> meanwhile;

private:
    bool debuggerSays(const QString& text, int timeoutMs);

    QProcess debugger_;
    QString said_;
};

// Whether the process holds a lock on the file (an SQLite connection of it
// has the file open), as the kernel lists its locks.
bool holdsLockOn(qint64 processId, const QString& file);

}  // namespace testsupport
