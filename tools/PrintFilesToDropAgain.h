// The print files whose orders a restored store lacks: those in an install's
// LOG folder (ZAN_PF files each print file there once its order is in the
// store) whose order the store does not hold, as they are when the restore
// went in. They are the orders imported after the backup was made; dropped
// into a POS folder again, each becomes an order once. A file whose order is
// in the store (imported before the backup, or after the restore) is not
// named, so none is dropped twice.
#pragma once

#include <QString>
#include <QStringList>

namespace PrintFilesToDropAgain {

// The paths in programFolder's LOG whose orders the store at storePath
// (read as it is, with its log) does not hold, oldest first. An order is
// known by its print file's name (ORDERH.Remark); a file the import filed
// under another name, its own being taken in LOG ("<name>_<date>-<time>"),
// is the later of its name.
QStringList lacking(const QString& storePath, const QString& programFolder);

}  // namespace PrintFilesToDropAgain
