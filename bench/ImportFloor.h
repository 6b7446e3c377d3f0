// The floor under the print-file import: the least work the import of one
// print file can do on this machine and this file system, written with
// plain POSIX file calls and SQLite's C interface. Per file: the claim (a
// rename in the POS folder), the read, the work copy in the program folder,
// one transaction (draw a number from the numbers table, one head row, three
// item rows) on a WAL database that syncs once per commit, and the filing
// (the claimed file renamed into LOG/, the work copy removed). The import's
// figures mean something only beside this floor measured in the same run.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct FloorOptions {
    std::string folder;  // an empty folder: POS1, LOG and the database go here
    int files = 200;     // one at a time
    int burst = 1000;    // dropped at once, then taken back to back
    // Also sync the work copy and write a synced cleaned text file beside it,
    // as an earlier import did.
    bool syncFiles = false;
};

struct FloorFigures {
    std::vector<double> perFileMs;  // one at a time
    double burstSeconds = 0;        // all of the burst, first claim to last filing
    int burstFiles = 0;
    std::string error;  // empty when every file went through
};

// Statements of the floor's transaction (BEGIN, the number read and update,
// the head, three items, COMMIT): on a server, one round trip each at least.
constexpr int kFloorStatementsPerFile = 8;

FloorFigures runFloor(const FloorOptions& options);

// The processor share (percent of one core) of a loop that lists four empty
// folders every half second for the given seconds: the floor of an idle scan.
double idleFloorPercent(const std::string& folder, double seconds);

double percentile(std::vector<double> values, double share);

}  // namespace bench
