// The service's hold on the store database while it runs. A store that goes
// away (a restarted or stopped server, an ended session, an SQLite file on a
// share that is gone, deleted or replaced) is no reason to stop importing for
// good, nor to set print files aside: the link notices it, says so once in the
// log, tries to connect again with a growing pause, and the scan waits with
// its files claimed until the store answers again.
#pragma once

#include "ServiceLog.h"

#include <StoreHealth.h>

#include <QString>
#include <chrono>
#include <functional>

namespace import_service {

class StoreLink {
public:
    explicit StoreLink(const ServiceLog& log) : log_(log) {}

    // gCnn was opened.
    void connected();
    bool online() const { return online_; }

    // Before an import: the store is open and, for an SQLite store, still the
    // file at its path (else a new store there would never see the orders
    // written into the old one). When it is not, the link is lost.
    bool ready();
    // After a statement on the store failed: true when the store is at fault
    // (gone, replaced, locked by another program, out of space) rather than
    // what was written; the link is then marked lost unless the store only
    // was busy.
    bool storeAtFault();
    // While the store is away: connects again once the pause since the last
    // try is over. True when the store answers again.
    bool reconnectIfDue();
    // Stops the tries (the service stopped).
    void stop();

    // Opens gCnn and prepares it as the service start does; false when the
    // store cannot be reached. Set by the service.
    std::function<bool()> reconnect;
    // The pause before the first new try, doubled after each failed try up
    // to the longest pause.
    std::chrono::milliseconds firstPause{1000};
    std::chrono::milliseconds longestPause{30000};

private:
    void lost(const QString& reason);

    const ServiceLog& log_;
    bool online_ = false;
    bool retrying_ = false;
    StoreHealth::StoreFile storeFile_;
    std::chrono::steady_clock::time_point nextTry_{};
    std::chrono::milliseconds pause_{0};
};

}  // namespace import_service
