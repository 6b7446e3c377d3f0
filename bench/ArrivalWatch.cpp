/*
 * Records when print files turn up in the watched folders, one moment per name. The constructor
 * sets the inotify watches and starts a thread that sorts each event by its watch into the arrived
 * or the filed map. A mutex guards both maps, and callers get copies, so they can ask while the
 * thread runs.
 */
#include "ArrivalWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

namespace bench {

namespace {

constexpr uint32_t kArrivals = IN_MOVED_TO | IN_CLOSE_WRITE;

bool isPrintFile(const std::string& name)
{
    // The ending is matched in capitals only, and a bare ".PRT" does not count.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".PRT") == 0;
}

}  // namespace

ArrivalWatch::ArrivalWatch(const std::vector<std::string>& posFolders, const std::string& logFolder)
    : fd_(::inotify_init1(IN_CLOEXEC))
{
    if (fd_ < 0)
        throw std::runtime_error("no inotify");
    for (const std::string& folder : posFolders)
        if (::inotify_add_watch(fd_, folder.c_str(), kArrivals) < 0)
            throw std::runtime_error("cannot watch " + folder);
    ::mkdir(logFolder.c_str(), 0755);
    logWatch_ = ::inotify_add_watch(fd_, logFolder.c_str(), kArrivals);
    if (logWatch_ < 0)
        throw std::runtime_error("cannot watch " + logFolder);
    // Started last, because the thread reads fd_ and logWatch_ without a lock.
    reader_ = std::thread([this] { read(); });
}

ArrivalWatch::~ArrivalWatch()
{
    stopping_ = true;
    if (reader_.joinable())
        reader_.join();
    ::close(fd_);
}

std::map<std::string, ArrivalWatch::Moment> ArrivalWatch::arrived() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return arrived_;
}

std::map<std::string, ArrivalWatch::Moment> ArrivalWatch::filed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return filed_;
}

void ArrivalWatch::read()
{
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (!stopping_) {
        pollfd ready{fd_, POLLIN, 0};
        // The timeout makes the loop look at stopping_ again within about 50 ms, so the
        // destructor's join ends even when no file arrives.
        if (::poll(&ready, 1, 50) <= 0)
            continue;
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        const Moment now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length, as the name follows the header.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !isPrintFile(event->name))
                continue;
            (event->wd == logWatch_ ? filed_ : arrived_).emplace(event->name, now);
        }
    }
}

}  // namespace bench
