// What no receive rule may write, whatever the server lists.
//
// The program folder takes only updates. Everything else in it is read or
// run by a program of the system: the settings and rules (*.INI,
// FileSetting.csv, qt.conf and any *.conf), the store and its side files,
// scripts, libraries and programs, locks, run folders and every "." name,
// the logs and the LOG folder. So no receive rule of the store's writes into
// the program folder, its LOG folder or any of its "." folders (the run
// folder among them); in the program folder itself only the built-in update
// rule brings anything, and only update programs "UPD*.exe" and their
// manifests "UPD*.exe.manifest", not beginning with ".". Names not in any
// list here are refused all the same: the rule is what may arrive, not what
// may not.
//
// Elsewhere, the files that say whom the store trusts keep their names to
// themselves: Tolvix.INI and the programs (ZAN, ZAN_PF, Tolvix, also with
// ".exe"), the key file in its folder and the settings store's file in its
// folder. Folders compare as the folders they are (device and inode, so
// that no spelling, link or mount of a path leads around them), names
// without regard to case, as the programs look them up.
#pragma once

#include <FolderHandle.h>

#include <QString>

#include <set>
#include <tuple>

namespace update_service {

class ProtectedFiles {
public:
    // This store's folders and files, as they are at this moment.
    static ProtectedFiles ofThisStore(const QString& keyFile);

    // A folder no receive rule of the store's writes into: the program
    // folder, its LOG folder, its "." folders.
    bool isClosedFolder(const platform::FolderHandle& folder) const;
    // Whether a file called name in the folder would replace a protected one.
    bool holds(const platform::FolderHandle& folder, const QString& name) const;
    // What the built-in update rule may bring into the program folder.
    static bool isUpdateRuleName(const QString& name);

private:
    using Place = std::tuple<quint64, quint64, QString>;  // device, inode, upper-case name ("" for a folder)
    static Place placeOf(const struct stat& folder, const QString& name);
    void add(const QString& folder, const QString& name);

    std::set<Place> places_;
    std::set<Place> closedFolders_;
};

}  // namespace update_service
