// The floor under the print-file import: the least work the import of one
// print file can do on this machine, this file system and the same engine,
// written with plain POSIX file calls and the engine's own C client (the
// sqlite3 library, libpq). Per file: the claim (a rename in the POS folder),
// the read, the work copy in the program folder, one transaction (a number
// drawn as the store draws it, one head row, three item rows) that syncs
// once at its commit, and the filing (the claimed file renamed into LOG/, the
// work copy removed). On PostgreSQL the transaction takes the least exchanges
// the numbering allows: the number comes back first (the order's key is made
// of it), then the rows and the commit travel together. The import's figures
// mean something only beside this floor measured in the same run.
#pragma once

#include "FigureTable.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

struct FloorOptions {
    FloorOptions() = default;
    FloorOptions(std::string folderPath, int fileCount, int burstCount, bool syncCopies = false)
        : folder(std::move(folderPath)), files(fileCount), burst(burstCount), syncFiles(syncCopies)
    {
    }

    std::string folder;  // an empty folder: POS1, LOG (and an SQLite store) go here
    int files = 200;     // one at a time
    int burst = 1000;    // dropped at once, then taken back to back
    // Also sync the work copy and write a synced cleaned text file beside it,
    // as an earlier import did.
    bool syncFiles = false;
    // Where the orders go. SQLite: a store file made with the store's tables
    // (empty: STORE.db in the folder, with tables as wide as the store's).
    // PostgreSQL: the libpq connection text of a database made with the
    // store's tables and its numbering function.
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    std::string store;
    // Called once the store is open and its statements prepared, right
    // before the first file: what is counted from here on is the files'.
    std::function<void()> filesStart;
};

struct FloorFigures {
    std::vector<double> perFileMs;  // one at a time
    double burstSeconds = 0;        // all of the burst, first claim to last filing
    int burstFiles = 0;
    std::string error;  // empty when every file went through
};

class FloorOrders;  // where the floor writes its orders

// The floor a file at a time, so that a caller can run it beside the
// program it bounds, one file through each in turn: both then meet the same
// load, which a floor run before or after the program does not.
class FloorRun {
public:
    // Makes the folders and opens the store; throws std::runtime_error when
    // either cannot be had. Its files and burst use only the folder, the
    // engine, the store and syncFiles of the options.
    explicit FloorRun(const FloorOptions& options);
    ~FloorRun();
    FloorRun(const FloorRun&) = delete;
    FloorRun& operator=(const FloorRun&) = delete;

    // Drops the next print file and imports it; the milliseconds of the
    // import, the drop left out. Throws when a step fails.
    double oneFile();
    // Drops the files at once, then takes them from a listing of the folder
    // as a scan finds them; the seconds from the first claim to the last
    // filing, and the files taken in taken.
    double burst(int files, int& taken);

private:
    std::string drop();
    void importOne(const std::string& stem);

    struct Folders {
        std::string program, pos, log;
    };
    Folders folders_;
    bool syncFiles_;
    int dropped_ = 0;
    std::unique_ptr<FloorOrders> orders_;
};

// The whole floor of the options alone: its files one at a time, then its
// burst.
FloorFigures runFloor(const FloorOptions& options);

// The processor share (percent of one core) of a loop that polls four empty
// folders every half second for the given seconds, on the calling thread:
// with one stat a folder (whether it changed: the least a scan that notices
// a new file can ask, the floor of the idle service), or listing each whole.
enum class FolderPoll { Stat, List };
double idleScanPercent(const std::string& folder, double seconds, FolderPoll poll);

// Both idle scans, each on a thread of its own over the same seconds, while
// the caller measures a program beside them.
class IdleScanThreads {
public:
    IdleScanThreads(const std::string& folder, double seconds);
    ~IdleScanThreads();
    IdleScanThreads(const IdleScanThreads&) = delete;
    IdleScanThreads& operator=(const IdleScanThreads&) = delete;

    struct Shares {
        double statPercent = 0, listPercent = 0;
        double processorSeconds = 0;  // of both threads, for a caller that measures its own process
    };
    Shares join();

private:
    Shares shares_;
    double statSeconds_ = 0, listSeconds_ = 0;
    std::thread stat_, list_;
};

// An idle program's share beside its floor (the stat loop) and beside the
// listing loop, the yardstick an idle scan was held to before it asked only
// whether a folder changed.
void addIdleScanShares(FigureTable& table, const std::string& engine, const std::string& figure, double percent,
                       const IdleScanThreads::Shares& scans);

double percentile(std::vector<double> values, double share);

}  // namespace bench
