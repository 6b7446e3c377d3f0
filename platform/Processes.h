// Starting other programs, in place of the original platform's Shell.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::Processes {

// Splits a command line the way the original's command lines are written: the
// program, then its arguments; double quotes group blanks.
QStringList splitCommandLine(const QString& commandLine);

// Starts the command line as a process of its own and does not wait for it.
// False, with the reason in error, when it cannot be started.
bool startDetached(const QString& commandLine, QString* error = nullptr);

}  // namespace platform::Processes
