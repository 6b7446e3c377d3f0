// Install folders of the real programs for a fault-injection run: a copy of
// a program, its ZAN.INI in code page 950, the store's business date.
#pragma once

#include "Stores.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fault_injection {

bool writeFile(const QString& path, const QByteArray& bytes);
// Copies program into folder under name, executable.
bool copyProgram(const QString& program, const QString& folder, const QString& name);
// A ZAN.INI's text: the [PARAM] section with the lines given.
QString iniText(const QStringList& lines);
bool writeIni(const QString& folder, const QStringList& lines);
// The store's connection text for a control screen's GCNT, from the
// ZAN.INI lines that name the store.
QString gcntOf(const QString& storeLines);
// The store's business date is today, so that no first-day box comes at a
// connect.
bool setBusinessDate(Store& store, QString& error);

}  // namespace fault_injection
