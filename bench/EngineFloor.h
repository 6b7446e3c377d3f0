// The import's floor (ImportFloor.h) of one engine, taken a file at a time
// beside the service it bounds: the bench sends one file through the
// service, then one through the floor, in turn, and the floor's burst right
// before the service's, so that on a busy machine both meet the same load.
// On SQLite a store file made with the store's tables beside the floor's
// folders, and a second floor that also syncs the work copy and a cleaned
// text file (what those syncs would cost); on PostgreSQL a database of its
// own made alike, reached through a counting proxy as the service reaches
// its own, its round trips counted from its first file.
#pragma once

#include "ImportFloor.h"
#include "StoreDatabases.h"
#include "WireCounter.h"

#include <QString>

#include <memory>

namespace bench {

class EngineFloor {
public:
    // A floor that cannot be set up keeps the reason in plain.error.
    EngineFloor(const QString& folder, bool postgres, const PgServer& server);
    ~EngineFloor();
    EngineFloor(const EngineFloor&) = delete;
    EngineFloor& operator=(const EngineFloor&) = delete;

    // One file through each floor; the first failure stops that floor and
    // keeps its reason.
    void oneFile();
    void burst(int files);

    FloorFigures plain;
    FloorFigures synced;  // SQLite only: the copy and text synced too
    double exchangesPerFile() const;
    double medianMs() const { return percentile(plain.perFileMs, 0.5); }
    double p99Ms() const { return percentile(plain.perFileMs, 0.99); }
    double burstMsPerFile() const { return plain.burstSeconds * 1e3 / std::max(1, plain.burstFiles); }

private:
    // In this order: the floors' connections close before their database goes.
    std::unique_ptr<PgDatabase> database_;
    std::unique_ptr<WireCounter> wire_;
    std::unique_ptr<FloorRun> plainRun_, syncedRun_;
    long long exchangesAtStart_ = 0;
};

}  // namespace bench
