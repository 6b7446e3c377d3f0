// basFileDT: the library module that reads a file's three times.
#pragma once

#include <QDateTime>
#include <QString>

namespace basFileDT {

// Creation, last access and last write time of the file in local time, to the
// whole second. Where the file system keeps no creation time, the time of the
// file's last status change stands in for it. A file that cannot be examined
// gives three invalid (empty) times.
void GetFileDT(const QString& path, QDateTime& created, QDateTime& accessed, QDateTime& written);

}  // namespace basFileDT
