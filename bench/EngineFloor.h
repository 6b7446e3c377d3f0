// The import's floor (ImportFloor.h) of one engine, taken a file at a time
// beside the service it bounds: the bench sends one file through the
// service, then one through the floor, in turn, or has the floor take a file
// for each one the service imports on a thread of its own (FloorAlongside),
// so that on a busy machine both meet the same load.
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

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    // One more file through the plain floor for a figure of the caller's
    // own, its milliseconds added to into; false once the floor failed.
    bool fileBeside(std::vector<double>& into);

    FloorFigures plain;
    FloorFigures synced;  // SQLite only: the copy and text synced too
    double exchangesPerFile() const;
    double medianMs() const { return percentile(plain.perFileMs, 0.5); }
    double p99Ms() const { return percentile(plain.perFileMs, 0.99); }

private:
    // In this order: the floors' connections close before their database goes.
    std::unique_ptr<PgDatabase> database_;
    std::unique_ptr<WireCounter> wire_;
    std::unique_ptr<FloorRun> plainRun_, syncedRun_;
    long long exchangesAtStart_ = 0;
    int plainFiles_ = 0;  // every file the plain floor took
};

// The plain floor on a thread of its own, taking one file for each file the
// service imported, so that its files meet the load of the same seconds
// without holding up the service's timer.
class FloorAlongside {
public:
    explicit FloorAlongside(EngineFloor& floor);
    ~FloorAlongside();
    FloorAlongside(const FloorAlongside&) = delete;
    FloorAlongside& operator=(const FloorAlongside&) = delete;

    // The service has imported this many files since the start.
    void keepUpWith(int serviceFiles);
    // Waits until the floor has taken as many; the milliseconds of each.
    std::vector<double> finish();

private:
    void run();

    EngineFloor& floor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int target_ = 0;
    bool finishing_ = false;
    std::vector<double> fileMs_;  // the thread's until it is joined
    std::thread thread_;
};

}  // namespace bench
