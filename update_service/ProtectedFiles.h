// The files that say whom the store trusts and what it runs: the update key,
// Tolvix.INI (which names the key and the server), the settings store (which
// keeps the versions started and installed) and the programs themselves. No
// receive rule may bring a file of one of these names into the folder that
// holds it, whatever the server lists: a rule whose local folder is the
// program folder would otherwise let the server replace the key, the
// settings or a program, unsigned. Folders compare as they really are (links
// resolved), names without regard to case, as the programs look them up.
#pragma once

#include <QSet>
#include <QString>

namespace update_service {

class ProtectedFiles {
public:
    // This store's files: Tolvix.INI and the three programs (also with
    // ".exe") in the program folder, the running program's own settings file
    // and program, the key file given, and the settings store's file.
    static ProtectedFiles ofThisStore(const QString& keyFile);

    // Whether a file called name in folder would replace one of them.
    bool holds(const QString& folder, const QString& name) const;

private:
    void add(const QString& folder, const QString& name);
    static QString placeOf(const QString& folder, const QString& name);

    QSet<QString> places_;  // real folder, "/", upper-case name
};

}  // namespace update_service
