// The floor under the print-file import on this machine: what the least
// per-file work costs (see ImportFloor.h), once as the import does it and
// once with the work copy and a cleaned text file synced as well.
//
//   import_floor [--files 200] [--burst 1000] [--folder <empty folder's parent>]
#include "FileSystemType.h"
#include "ImportFloor.h"

#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void removeTree(const std::string& folder)
{
    nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 200;
    int burst = 1000;
    const char* tmp = getenv("TMPDIR");
    std::string parent = tmp && *tmp ? tmp : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files"))
            files = std::max(1, atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--burst"))
            burst = std::max(1, atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--folder"))
            parent = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: import_floor [--files n] [--burst n] [--folder parent]\n");
            return 2;
        }
    }
    std::string folder = parent + "/zan-floor.XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror(folder.c_str());
        return 1;
    }
    std::printf("writes in %s\n", bench::describeFolder(folder).c_str());
    int status = 0;
    for (bool syncFiles : {false, true}) {
        std::string run = folder + (syncFiles ? "/synced" : "/plain");
        bench::FloorFigures figures = bench::runFloor({run, files, burst, syncFiles});
        if (!figures.error.empty()) {
            std::printf("floor failed: %s\n", figures.error.c_str());
            status = 1;
            continue;
        }
        std::printf("%-28s one file: median %7.3f ms, p99 %7.3f ms (%d files)   burst of %d: %6.2f s, %8.1f files/s\n",
                    syncFiles ? "floor + synced copy and text" : "floor", bench::percentile(figures.perFileMs, 0.5),
                    bench::percentile(figures.perFileMs, 0.99), files, figures.burstFiles, figures.burstSeconds,
                    figures.burstFiles / figures.burstSeconds);
    }
    removeTree(folder);
    return status;
}
