// The bench's figures in one aligned table, printed at the end, each beside
// its ratio to the floor measured in the same run.
#pragma once

#include <string>
#include <vector>

namespace bench {

class FigureTable {
public:
    // ratio <= 0: no floor to compare with.
    void add(const std::string& engine, const std::string& figure, const std::string& value, double ratio = 0);
    void print() const;

private:
    struct Row {
        std::string engine, figure, value, ratio;
    };
    std::vector<Row> rows_;
};

// "12.3 ms", "0.41 s" and the like, with the given decimals.
std::string format(const char* pattern, double value);

}  // namespace bench
