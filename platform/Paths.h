// The program folder and the path rules of the original platform: "\" and "/"
// both separate, and the system's fixed file names (ZAN.INI, ItemB.txt, LOG,
// POS*.PRT ...) are found without regard to case.
#pragma once

#include <QString>

namespace platform::Paths {

// The folder of the running program (it must be writable: ini files, logs and
// exports live there), and the program's file name without extension
// ("ZAN", "ZAN_PF", "Tolvix"). Tests point both elsewhere.
QString programFolder();
QString programName();
void setProgramFolder(const QString& folder);
void setProgramName(const QString& name);

// Backslashes read as separators, doubled separators collapsed.
QString normalized(const QString& path);

// folder + "/" + name, with one separator between them.
QString join(const QString& folder, const QString& name);

// The path of the entry called name (compared without regard to case) inside
// folder; the exact name wins when both spellings exist. "" when none.
QString findNoCase(const QString& folder, const QString& name);

// The path as written when it exists; otherwise each part of it looked up
// without regard to case. When no such entry exists, the path as written.
QString resolveNoCase(const QString& path);

}  // namespace platform::Paths
