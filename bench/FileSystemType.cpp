/*
 * Asks the kernel for the file system's magic number and turns it into a name and a flag for
 * storage in memory, which then decides whether a folder's description carries a warning.
 */
#include "FileSystemType.h"

#include <sys/vfs.h>

#include <cstdio>

namespace bench {

FileSystemType fileSystemType(const std::string& folder)
{
    struct statfs info {};
    // A folder that cannot be queried counts as not in memory, so it gets no warning.
    if (statfs(folder.c_str(), &info) != 0)
        return {"unknown", false};
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x01021994: return {"tmpfs", true};
    case 0x858458f6: return {"ramfs", true};
    case 0xEF53: return {"ext4", false};
    case 0x58465342: return {"xfs", false};
    case 0x9123683E: return {"btrfs", false};
    case 0x2fc12fc1: return {"zfs", false};
    case 0xF2F52010: return {"f2fs", false};
    case 0x794c7630: return {"overlayfs", false};
    case 0x6969: return {"nfs", false};
    case 0xFF534D42: return {"cifs", false};
    case 0x65735546: return {"fuse", false};
    default: break;
    }
    // An unlisted type shows its number, 0x1234 for instance, and counts as not in memory.
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(info.f_type));
    return {hex, false};
}

std::string describeFolder(const std::string& folder)
{
    FileSystemType type = fileSystemType(folder);
    std::string text = folder + " (" + type.name + ")";
    if (type.inMemory)
        text += " -- in memory: every sync is free here, these are no figures of a disk";
    return text;
}

}  // namespace bench
