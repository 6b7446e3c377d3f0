/*
 * Runs the sqlite3 shell on a store from a thread of its own, sharing only atomic counters and a
 * flag with the test, until stop() clears the flag and joins.
 */
#include "OutsideWriter.h"

#include "Commands.h"

#include <QThread>

namespace testsupport {

OutsideWriter::OutsideWriter(const QString& store, const QStringList& statements, int pauseMs)
{
    thread_ = std::thread([this, store, statements, pauseMs] {
        while (running_) {
            // A run waits up to ten seconds for a locked store before it fails.
            const CommandResult ran = runCommand(
                QStringLiteral("sqlite3"), QStringList{QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), store} + statements);
            ++(ran.ok ? runs_ : failures_);
            QThread::msleep(pauseMs);
        }
    });
}

void OutsideWriter::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

}  // namespace testsupport
