// What kind of file system holds a folder: a figure of file syncs means
// nothing without it (on a tmpfs a sync costs nothing).
#pragma once

#include <string>

namespace bench {

struct FileSystemType {
    std::string name;       // "ext4", "tmpfs", ... or the magic number in hex
    bool inMemory = false;  // tmpfs or ramfs: syncs are free
};

FileSystemType fileSystemType(const std::string& folder);

// "folder (ext4)", with a warning after it on a file system in memory.
std::string describeFolder(const std::string& folder);

}  // namespace bench
