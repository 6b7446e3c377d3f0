// PosLinkStatus: what the import service ZAN_PF tells the kitchen's screens
// about its links, through the settings store (the registry's ZAN\POSMSG),
// which both programs reach on the store PC: DBCONN ("ERROR" while ZAN_PF
// finds no store), POS1 .. POS4 (a POS folder that was missing at its last
// scan), and DISKFULL (the line ZAN_PF says of a full disk while the print
// files wait for room). An empty value is nothing to report.
#pragma once

#include <QString>

namespace PosLinkStatus {

inline const QString kStoreConnection = QStringLiteral("DBCONN");
inline const QString kFullDisk = QStringLiteral("DISKFULL");

QString read(const QString& value);
bool write(const QString& value, const QString& text);

}  // namespace PosLinkStatus
