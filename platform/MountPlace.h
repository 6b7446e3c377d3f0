// Where a folder lies on its file system: its path beneath the mount that
// holds it, from that mount's own root (a bind mount of a subfolder
// names the subfolder), as /proc/self/mountinfo tells them. A disk mounted
// again (a network share, a USB disk, an image) may come back under another
// device number, but its folders keep their places; the empty mount point
// at the path while such a disk is not mounted lies elsewhere on another
// file system. Nothing of the device number goes into a place.
#pragma once

#include <QString>

namespace platform::MountPlace {

// The place of the folder open at the descriptor ("" when it cannot be
// told: no mount table, a folder removed meanwhile).
QString ofFolder(int folderFd);
// The same for the folder at the path.
QString ofPath(const QString& folder);

}  // namespace platform::MountPlace
