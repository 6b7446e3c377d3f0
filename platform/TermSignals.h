// SIGTERM, SIGINT and SIGHUP as events of the program's event loop, so that
// the system's stop (a shutdown, a service manager, Ctrl+C, the terminal the
// program was started from closing, the session ending) ends a program the
// way its own exit does. The signal handler only writes the signal's number
// into a pipe; a socket notifier on the other end runs the program's end
// routine on the window thread, where it may write its logs and close its
// windows (none of which is safe inside a signal handler). A signal that
// comes before the event loop runs waits in the pipe until it does. A
// program ends once: only the first stop is passed on, and the signals that
// follow it (a hang-up's SIGHUP and then a SIGTERM, a second Ctrl+C) are
// taken and dropped while that end runs.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace platform {

class TermSignalWatcher : public QObject {
public:
    // Installs the handlers; onSignal gets SIGTERM, SIGINT or SIGHUP. A
    // hang-up the program was started to ignore (nohup) stays ignored. One
    // watcher at a time; its end puts the former handlers back.
    explicit TermSignalWatcher(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TermSignalWatcher() override;

    // "SIGTERM", "SIGINT", "SIGHUP".
    static QString signalName(int signal);

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool passedOn_ = false;
};

}  // namespace platform
