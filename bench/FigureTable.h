// The bench's figures in one aligned table, printed at the end. A figure
// stands beside its floor, the least the same work costs on the same engine
// measured in the same run, or beside something that is no floor (a model of
// the programs' timers, another figure), which says so. A figure below its
// floor shows that the floor is none: the run then fails.
#pragma once

#include <string>
#include <vector>

namespace bench {

class FigureTable {
public:
    // ratio: the figure divided by its floor; <= 0: no floor to compare with.
    void add(const std::string& engine, const std::string& figure, const std::string& value, double ratio = 0);
    // The figure divided by something that is no floor, named by what
    // ("the timers' model"): never a failure.
    void addBeside(const std::string& engine, const std::string& figure, const std::string& value, double ratio,
                   const std::string& what);
    // Prints the table, then each figure that beat its floor; false when one did.
    bool print() const;

private:
    struct Row {
        std::string engine, figure, value, ratio;
        bool beatsItsFloor = false;
    };
    std::vector<Row> rows_;
};

// "12.3 ms", "0.41 s" and the like, with the given decimals.
std::string format(const char* pattern, double value);

}  // namespace bench
