// PosLinkStatus: what the import service ZAN_PF tells the kitchen's screens
// about its links, through the settings store (the registry's ZAN\POSMSG),
// which both programs reach on the store PC: DBCONN ("ERROR" while ZAN_PF
// finds no store) and POS1 .. POS4 (a POS folder that was missing at its
// last scan). An empty value is nothing to report.
//
// And the line ZAN_PF says of a full disk while the print files wait for
// room. That disk may be the settings store's too (one disk for the store,
// the program folder and the settings, as a store PC has), and a value of
// the settings store is written as a new file renamed over the old one,
// which a full disk refuses. So the line has a file of its own beside the
// settings store ("<settings file>-diskfull"), made at its full size when
// the service starts, while there is room, and from then on rewritten in
// place: its blocks are there already, and a write into them needs no new
// room on the full disk. A file of its own, not the user's runtime folder
// of another disk: every program that shares the settings store finds it
// the same way, whatever session or service manager started it. Each text
// carries its length and checksum, so that a screen reading while the
// service writes keeps the line it read before.
#pragma once

#include <QString>

namespace PosLinkStatus {

inline const QString kStoreConnection = QStringLiteral("DBCONN");

QString read(const QString& value);
bool write(const QString& value, const QString& text);

// The full-disk line ("" when no disk is full). writeFullDisk makes the
// file when it is missing; false when the line could not be written.
QString readFullDisk();
bool writeFullDisk(const QString& line);

}  // namespace PosLinkStatus
