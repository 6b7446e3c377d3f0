// SIGTERM, SIGINT and SIGHUP as events of the program's event loop, so that
// the system's stop (a shutdown, a service manager, Ctrl+C, the terminal the
// program was started from closing, the session ending) ends a program the
// way its own exit does. The signal handler only writes the signal's number
// into a pipe; a thread of the watcher's own reads it (or takes the signal
// itself, where the kernel gave it to a window thread that a wait holds) and
// passes the stop to the window thread, which runs the program's end
// routine, where it may write its logs and close its windows (none of which
// is safe inside a signal handler). A signal that comes before the event loop runs waits
// until it does. A program ends once: only the first stop is passed on, and
// the signals that follow it (a hang-up's SIGHUP and then a SIGTERM, a
// second Ctrl+C) are taken and dropped while that end runs.
//
// A stop is heard also while the window thread is held: a statement that
// waits for another client's lock on the store, a file on a disk that
// stalls, a folder that does not answer. Where the program has not ended
// kEndWithinMs after the stop, the watcher's thread writes what the log
// must say (onHeldUp) and ends the process at once; the kernel lets go of
// its locks, and the store undoes an unfinished transaction, as after any
// end of the process. Only where the window thread is held: its own end
// runs well within that time.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace platform {

class TermSignalWatcher : public QObject {
public:
    // How long after a stop the program may take to end by itself.
    static constexpr int kEndWithinMs = 5000;
    // How long the held-up end's own writing may take before the process
    // ends without it (the log may be on the disk that stalls).
    static constexpr int kHeldUpWriteMs = 2000;

    // Installs the handlers; onSignal gets SIGTERM, SIGINT or SIGHUP on the
    // window thread. onHeldUp (where given) runs on the watcher's thread
    // when the program is still running kEndWithinMs after the stop, with
    // whether onSignal ran; the process then ends with status 0. A hang-up
    // the program was started to ignore (nohup) stays ignored. One watcher
    // at a time; its end puts the former handlers back, except while a stop
    // is on its way: then its thread stays to see the end through.
    explicit TermSignalWatcher(std::function<void(int signal)> onSignal,
                               std::function<void(int signal, bool heard)> onHeldUp = {}, QObject* parent = nullptr);
    ~TermSignalWatcher() override;

    // "SIGTERM", "SIGINT", "SIGHUP".
    static QString signalName(int signal);

private:
    struct Shared;
    static void watch(const std::shared_ptr<Shared>& shared);
    static void endHeldUp(const std::shared_ptr<Shared>& shared, int signal);

    std::shared_ptr<Shared> shared_;
    std::thread watcher_;
};

}  // namespace platform
