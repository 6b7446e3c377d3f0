#include "TermSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

}  // namespace

TermSignalWatcher::TermSignalWatcher(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TermSignalWatcher::readSignals);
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
    if (!notifier_)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    if (hupInstalled)
        ::sigaction(SIGHUP, &previousHup, nullptr);
    hupInstalled = false;
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TermSignalWatcher::readSignals()
{
    unsigned char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        if (passedOn_ || !onSignal_)
            continue;
        passedOn_ = true;
        onSignal_(number);
    }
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
