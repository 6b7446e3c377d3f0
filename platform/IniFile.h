// Ini files read and written the way the Windows profile functions do it:
// CP950 text, section and key names without regard to case, values trimmed of
// blanks and one pair of enclosing quotes, an absent key read as "", a value
// cut to the caller's buffer, and a write that changes one line and keeps the
// rest of the file byte for byte.
#pragma once

#include <QHash>
#include <QString>

namespace platform::IniFile {

// The value of key in section, at most bufferChars - 1 bytes of it (the
// profile function's buffer holds the terminating NUL). Missing file, section
// or key: "".
QString read(const QString& path, const QString& section, const QString& key, int bufferChars = 256);

// Every key of the section (names in lower case) with its value as read
// would give it; for a caller that looks up many keys of one section.
QHash<QString, QString> readSection(const QString& path, const QString& section, int bufferChars = 256);

// Whether the file is written in UTF-8 rather than code page 950
// (Cp950::isUtf8Instead): its Chinese values read wrong, which the program
// says.
bool inUtf8(const QString& path);

// Writes key=value into section, creating the file (mode 0600: ini files hold
// passwords), the section and the key as needed. False when the file cannot
// be written; the old file is then left as it was.
bool write(const QString& path, const QString& section, const QString& key, const QString& value);

}  // namespace platform::IniFile
