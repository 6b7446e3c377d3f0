// The message database of a test's program folder, holding the texts the
// test's routines look up (basADODB::LocalMsg), opened for the lookups.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

// Writes the texts (id, text) into NRMSG.MDB in the program folder and opens
// it; gIniFile points at ZAN.INI there. False when it could not be opened.
bool openMessageTexts(const QString& programFolder, const QList<QPair<QString, QString>>& texts);

}  // namespace testsupport
