#include "TermSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

int signalPipe[2] = {-1, -1};
// Written by the watcher's end, to end its thread.
int quitPipe[2] = {-1, -1};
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
    if (::pipe2(quitPipe, O_CLOEXEC) != 0) {
        closePipe(signalPipe);
        return;
    }
    watcher_ = std::thread([shared = shared_] { watch(shared); });
    install(SIGTERM, previousTerm);
    install(SIGINT, previousInt);
    // Started under nohup (or by anything else that meant the program to
    // outlive its terminal), the hang-up is left ignored.
    struct sigaction current {};
    ::sigaction(SIGHUP, nullptr, &current);
    hupInstalled = current.sa_handler != SIG_IGN;
    if (hupInstalled)
        install(SIGHUP, previousHup);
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
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    if (hupInstalled)
        ::sigaction(SIGHUP, &previousHup, nullptr);
    hupInstalled = false;
    const char quit = 0;
    [[maybe_unused]] ssize_t written = ::write(quitPipe[1], &quit, 1);
    watcher_.join();
    closePipe(signalPipe);
    closePipe(quitPipe);
}

// The watcher's thread: passes the first stop on to the window thread and,
// where the program gives a held-up end, sees that the process ends.
void TermSignalWatcher::watch(const std::shared_ptr<Shared>& shared)
{
    int stop = 0;
    QDeadlineTimer endBy(QDeadlineTimer::Forever);
    for (;;) {
        pollfd ends[2] = {{signalPipe[0], POLLIN, 0}, {quitPipe[0], POLLIN, 0}};
        const int ready = ::poll(ends, 2, stop && shared->onHeldUp ? int(endBy.remainingTime()) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 || (ready < 0 && stop && shared->onHeldUp)) {
            endHeldUp(shared, stop);
            return;
        }
        if (ready < 0 || ends[1].revents)
            return;
        unsigned char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1) {
            if (stop)
                continue;
            stop = number;
            endBy = QDeadlineTimer(kEndWithinMs);
            shared->stopping = true;
            if (QCoreApplication* application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application,
                    [shared, number] {
                        shared->heard = true;
                        if (shared->onSignal)
                            shared->onSignal(number);
                    },
                    Qt::QueuedConnection);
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
