#include "TermSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};
struct sigaction previousHup {};
bool hupInstalled = false;

void writeToPipe(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe drops the byte: an end is already on its way.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void install(int signal, struct sigaction& previous)
{
    struct sigaction action {};
    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &previous);
}

void closePipe(int (&pipe)[2])
{
    for (int& end : pipe)
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
}

}  // namespace

// What the watcher's thread and the window thread share, kept alive by
// both: the watcher may be gone before a stop it passed on is run.
struct TermSignalWatcher::Shared {
    std::function<void(int)> onSignal;
    std::function<void(int, bool)> onHeldUp;
    std::atomic<bool> stopping = false;
    std::atomic<bool> heard = false;
    std::atomic<bool> quit = false;  // the watcher's end: its thread ends
    std::mutex written;
    std::condition_variable writtenChanged;
    bool heldUpWritten = false;
};

TermSignalWatcher::TermSignalWatcher(std::function<void(int)> onSignal, std::function<void(int, bool)> onHeldUp,
                                     QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->onSignal = std::move(onSignal);
    shared_->onHeldUp = std::move(onHeldUp);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    install(SIGTERM, previousTerm);
    install(SIGINT, previousInt);
    // Started under nohup (or by anything else that meant the program to
    // outlive its terminal), the hang-up is left ignored.
    struct sigaction current {};
    ::sigaction(SIGHUP, nullptr, &current);
    hupInstalled = current.sa_handler != SIG_IGN;
    if (hupInstalled)
        install(SIGHUP, previousHup);
    watcher_ = std::thread([shared = shared_] { watch(shared); });
}

TermSignalWatcher::~TermSignalWatcher()
{
    if (!watcher_.joinable())
        return;
    // The program's end is under way after a stop: the thread stays, to end
    // the process should the rest of the end be held.
    if (shared_->stopping && shared_->onHeldUp) {
        watcher_.detach();
        return;
    }
    shared_->quit = true;
    watcher_.join();
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    if (hupInstalled)
        ::sigaction(SIGHUP, &previousHup, nullptr);
    hupInstalled = false;
    closePipe(signalPipe);
}

// The watcher's thread: passes the first stop on to the window thread and,
// where the program gives a held-up end, sees that the process ends. The
// kernel hands a stop sent to the process to its window thread where it can:
// held in a wait that only a kill breaks (a disk that does not answer), that
// thread never runs the handler, so the stop would wait with it. This thread
// takes such a stop itself, each slice (a signal pending for the process is
// taken by any thread that waits for it), as well as those the handler
// wrote into the pipe.
void TermSignalWatcher::watch(const std::shared_ptr<Shared>& shared)
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    if (hupInstalled)
        sigaddset(&stops, SIGHUP);
    const timespec slice{0, 200 * 1000 * 1000};
    int stop = 0;
    QDeadlineTimer endBy(QDeadlineTimer::Forever);
    for (;;) {
        QList<int> arrived;
        if (const int taken = ::sigtimedwait(&stops, nullptr, &slice); taken > 0)
            arrived << taken;
        unsigned char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1)
            arrived << number;
        if (shared->quit)
            return;
        for (const int signal : std::as_const(arrived)) {
            if (stop)
                continue;
            stop = signal;
            endBy = QDeadlineTimer(kEndWithinMs);
            shared->stopping = true;
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application,
                    [shared, signal] {
                        shared->heard = true;
                        if (shared->onSignal)
                            shared->onSignal(signal);
                    },
                    Qt::QueuedConnection);
        }
        if (stop && shared->onHeldUp && endBy.hasExpired()) {
            endHeldUp(shared, stop);
            return;
        }
    }
}

// The window thread has not ended the program: the held-up end writes what
// it must, within its own bound, and the process ends.
void TermSignalWatcher::endHeldUp(const std::shared_ptr<Shared>& shared, int signal)
{
    std::thread([shared, signal] {
        shared->onHeldUp(signal, shared->heard);
        const std::lock_guard<std::mutex> locked(shared->written);
        shared->heldUpWritten = true;
        shared->writtenChanged.notify_all();
    }).detach();
    std::unique_lock<std::mutex> locked(shared->written);
    shared->writtenChanged.wait_for(locked, std::chrono::milliseconds(kHeldUpWriteMs),
                                    [&] { return shared->heldUpWritten; });
    ::_exit(0);
}

QString TermSignalWatcher::signalName(int signal)
{
    switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal ") + QString::number(signal);
    }
}

}  // namespace platform
