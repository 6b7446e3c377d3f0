// What no receive rule may write, whatever the server lists.
//
// The program folder takes only updates. Everything else in it is read or
// run by a program of the system: the settings and rules (*.INI,
// FileSetting.csv, qt.conf and any *.conf), the store and its side files,
// scripts, libraries and programs (Qt's plugin folders "platforms/" and the
// like beneath it among them), locks, run folders and every "." name, the
// logs and the LOG folder. So no receive rule of the store's writes into the
// program folder or any folder beneath it; in the program folder itself only
// the built-in update rule brings anything, and only update programs
// "UPD*.exe" and their manifests "UPD*.exe.manifest", not beginning with
// ".". Names not in any list here are refused all the same: the rule is what
// may arrive, not what may not.
//
// Elsewhere, the files that say whom the store trusts keep their names to
// themselves: Tolvix.INI and the programs (ZAN, ZAN_PF, Tolvix, also with
// ".exe"), the key file in its folder and the settings store's file in its
// folder.
//
// A folder is known by the mark it carries (FolderMark): each of these
// folders is marked when the list is made, and a rule's opened folder is the
// program folder, or lies beneath it, when it or a folder above it (its
// "..", its "../.." ...) carries the program folder's mark; so no spelling,
// link or mount of any kind leads around the rule, a mount made after the
// start neither. Device and inode count too: a folder that takes no mark
// (read-only) is known by them, and so is a folder beneath the program
// folder that is mounted elsewhere by itself (a bind mount of LOG). Names
// compare without regard to case, as the programs look them up.
//
// No upload rule sends from a folder that holds the service's own files:
// the program folder, its LOG folder (the logs and cycle lists) and its run
// folder (the started programs' copies), known as above, and the folders of
// the key and the settings store; an upload rule there would send the FTP
// password and the rules, and file them away out of the service's reach.
#pragma once

#include <FolderHandle.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>

namespace update_service {

class ProtectedFiles {
public:
    // This store's folders and files, as they are at this moment; the
    // folders are marked.
    static ProtectedFiles ofThisStore(const QString& keyFile);

    // What an opened folder is to the rules, found once for a rule.
    struct Guard {
        bool closed = false;  // the program folder or beneath it: no rule of the store's writes there
        // The folder holds the service's own files (its settings, key,
        // program, marks, rules, logs: the program folder, its LOG and run
        // folders, the key's and the settings store's folders): no upload
        // rule takes anything from it.
        bool holdsOwnFiles = false;
        QSet<QString> names;  // upper case: names that would replace a protected file there
        bool protects(const QString& name) const { return names.contains(name.toUpper()); }
    };
    Guard guardOf(const platform::FolderHandle& folder) const;

    // What the built-in update rule may bring into the program folder.
    static bool isUpdateRuleName(const QString& name);

private:
    using Identity = std::pair<quint64, quint64>;  // device, inode
    static Identity identityOf(const struct stat& info);
    struct Place {
        QByteArray mark;  // "" when the folder takes none
        Identity identity;
        bool closed = false;
        QSet<QString> names;
    };
    void add(const QString& folder, const QStringList& names, bool closed = false);
    void addFoldersBeneath(const platform::FolderHandle& folder, int depth);
    bool isProgramFolder(const platform::FolderHandle& folder) const;
    bool isOwnFolderBeneath(const platform::FolderHandle& folder, const platform::FolderHandle& above) const;

    QList<Place> places_;
    QByteArray programMark_;
    Identity programFolder_{};
    std::set<Identity> beneathProgramFolder_;
    std::set<Identity> ownFoldersBeneath_;  // the LOG and run folders
};

}  // namespace update_service
