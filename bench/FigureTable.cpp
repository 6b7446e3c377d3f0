/*
 * Gathers figures as rows of ready-made text and prints them as one table. Whether a figure beats
 * its floor is settled when its row is added. Printing comes last, since the column widths depend
 * on every row, and its result tells whether a floor was beaten.
 */
#include "FigureTable.h"

#include <algorithm>
#include <cstdio>

namespace bench {

std::string format(const char* pattern, double value)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void FigureTable::add(const std::string& engine, const std::string& figure, const std::string& value, double ratio)
{
    // A ratio of 0.95 marks the row as a failure; 0.999 does too, though it prints as 1.00.
    rows_.push_back({engine, figure, value, ratio > 0 ? format("%.2f times its floor", ratio) : std::string("-"),
                     ratio > 0 && ratio < 1});
}

void FigureTable::addBeside(const std::string& engine, const std::string& figure, const std::string& value,
                            double ratio, const std::string& what)
{
    // The flag is left out and stays false, so even a ratio below 1 passes.
    rows_.push_back({engine, figure, value, ratio > 0 ? format("%.2f times ", ratio) + what : std::string("-")});
}

bool FigureTable::print() const
{
    Row heading{"engine", "figure", "value", "ratio"};
    size_t engine = heading.engine.size(), figure = heading.figure.size(), value = heading.value.size();
    for (const Row& row : rows_) {
        engine = std::max(engine, row.engine.size());
        figure = std::max(figure, row.figure.size());
        value = std::max(value, row.value.size());
    }
    auto line = [&](const Row& row) {
        std::printf("%-*s  %-*s  %*s  %s\n", int(engine), row.engine.c_str(), int(figure), row.figure.c_str(),
                    int(value), row.value.c_str(), row.ratio.c_str());
    };
    std::printf("\n");
    line(heading);
    // The ratio column is not measured: 30 covers three gaps of two and 24 characters of it.
    std::printf("%s\n", std::string(engine + figure + value + 30, '-').c_str());
    bool floorsHeld = true;
    for (const Row& row : rows_)
        line(row);
    for (const Row& row : rows_) {
        if (!row.beatsItsFloor)
            continue;
        std::printf("FAILED: %s \"%s\" is below its floor (%s): that floor is no floor\n", row.engine.c_str(),
                    row.figure.c_str(), row.ratio.c_str());
        floorsHeld = false;
    }
    return floorsHeld;
}

}  // namespace bench
