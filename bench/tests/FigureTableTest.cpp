// A figure below its floor fails the run; a figure beside a model never does.
#include "FigureTable.h"

#include <gtest/gtest.h>

namespace {

TEST(FigureTable, AFigureBelowItsFloorFailsTheRunAModelNever)
{
    // The ratios pin the edges: 1.0 exactly still holds, 0.6 does not, and 0.7 beside a model
    // holds although it is below 1.
    struct Case {
        const char* name;
        double floorRatio;  // 0: none
        double modelRatio;  // 0: none
        bool held;
    } cases[] = {
        {"above its floor", 1.4, 0, true},     {"at its floor", 1.0, 0, true},
        {"below its floor", 0.6, 0, false},    {"below a model", 0, 0.7, true},
        {"no floor at all", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case keeps one case's failing figure out of the next verdict.
        bench::FigureTable table;
        table.add("SQLite", "a floor", "1 ms");
        // A case without a floor goes through addBeside, so "no floor at all" hands over a model
        // ratio of 0 as well.
        if (c.floorRatio > 0)
            table.add("SQLite", c.name, "1 ms", c.floorRatio);
        else
            table.addBeside("SQLite", c.name, "1 ms", c.modelRatio, "the timers' model");
        testing::internal::CaptureStdout();
        const bool held = table.print();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(held, c.held);
        // The return value and the printed word must agree.
        EXPECT_EQ(printed.find("FAILED") != std::string::npos, !c.held) << printed;
    }
}

}  // namespace
