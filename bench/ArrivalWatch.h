// When each print file arrived in a POS folder and when it reached LOG, as
// the kernel reports the names (inotify), read on a thread of its own so
// that the moments do not wait for the service's event loop. A file renamed
// in arrives by its rename; one written in, by its close; a file filed into
// LOG arrives there by a rename or, across disks, by its close.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class ArrivalWatch {
public:
    using Moment = std::chrono::steady_clock::time_point;

    // Watches the POS folders and the LOG folder (made when missing).
    ArrivalWatch(const std::vector<std::string>& posFolders, const std::string& logFolder);
    ~ArrivalWatch();
    ArrivalWatch(const ArrivalWatch&) = delete;
    ArrivalWatch& operator=(const ArrivalWatch&) = delete;

    // Each name's first arrival in a POS folder, and in LOG.
    std::map<std::string, Moment> arrived() const;
    std::map<std::string, Moment> filed() const;

private:
    void read();

    int fd_ = -1;
    int logWatch_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Moment> arrived_, filed_;
    std::thread reader_;
};

}  // namespace bench
