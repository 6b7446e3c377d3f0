// The sqlite3 shell run on the store again and again, as a store's IT person
// or a script of theirs runs it beside the kitchen (a setting changed and
// checkpointed every few hundred milliseconds): each run a process of its
// own, on a thread of the test, until stopped.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

namespace testsupport {

class OutsideWriter {
public:
    // Runs `sqlite3 <store> <statements>` every pauseMs from now on.
    OutsideWriter(const QString& store, const QStringList& statements, int pauseMs);
    ~OutsideWriter() { stop(); }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;

    // Waits for the run under way to end; no run starts after.
    void stop();
    // The runs that ended with success, and those that did not.
    int runs() const { return runs_; }
    int failures() const { return failures_; }

private:
    std::atomic<bool> running_{true};
    std::atomic<int> runs_{0};
    std::atomic<int> failures_{0};
    std::thread thread_;
};

}  // namespace testsupport
