// What a piece of work repeated on a timer costs the processor: the floors
// of the idle programs (a loop listing the POS folders every half second, the
// order screen's two statements every second) run on a thread of their own
// beside the program they stand under, so that both meet the same load.
#pragma once

#include <functional>

namespace bench {

// Runs the work every period for the given seconds on the calling thread,
// each run on its own schedule (a slow run does not push the next), and
// returns the thread's processor share in percent of one core.
double periodicSharePercent(const std::function<void()>& work, double periodSeconds, double seconds);

}  // namespace bench
