#include "ProgramEnd.h"

#include <cstdlib>

namespace platform {
namespace {
std::function<void(int)> endHandler;
}

void EndProgram(int exitCode)
{
    if (endHandler) {
        endHandler(exitCode);
        return;
    }
    std::exit(exitCode);
}

void setEndProgramHandler(std::function<void(int)> handler)
{
    endHandler = std::move(handler);
}

}  // namespace platform
