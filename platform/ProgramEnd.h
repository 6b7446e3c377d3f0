// The original's End statement: the program stops at once, without closing
// its windows. A test installs a handler instead, which records the end; the
// caller then returns as if the program had gone.
#pragma once

#include <functional>

namespace platform {

void EndProgram(int exitCode = 0);
void setEndProgramHandler(std::function<void(int exitCode)> handler);  // nullptr: really end

}  // namespace platform
