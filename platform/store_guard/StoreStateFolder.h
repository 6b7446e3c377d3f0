// StoreStateFolder: "zan-store" under an account's state folder
// ($XDG_STATE_HOME, ~/.local/state by default), where the programs keep
// what of a store must lie outside the store's folder and its backups: the
// second mark of its running numbers (StoreNumbersMark) and the disk it was
// taken up on (StoreDisk). The folder is the account's own: what is made in
// it is private and the account's.
//
// The programs keep it under the account they run as. The store's scripts
// may be run by another (the nightly backup from root's cron while the
// kitchen runs under an account of its own): the tools they ask (store-disk,
// restore-store) then work with the folder of the account the store belongs
// to, where that account's programs keep it (~/.local/state under its
// home), never with one of their own account that holds nothing of the
// store.
#pragma once

#include <QString>

#include <sys/types.h>

namespace platform::StoreStateFolder {

// The folder of this process's account, or of the store's account once a
// tool took that up.
QString path();

// For a tool that any account may run on the store: path() is from now on
// the folder of the account the store belongs to (the owner of its
// checkpoint record, which the programs make, else of its file, else of its
// folder), where that is another account than this process's. False, with
// why, when the store's files cannot be looked at, or that account has no
// home to find its folder in.
bool useTheStoresAccount(const QString& storePath, QString& why);
// Whether path() is another account's, and that account's name.
bool anotherAccounts();
QString accountName();

// The folder below path() of that name, made where missing (private, and
// each folder made the account's); "" when it cannot be made.
QString madeFolder(const QString& name);
// A file just made below path(), or beside the store by a tool run for the
// store's account, given to that account (nothing when it is this process's).
void giveToTheAccount(const QString& file);
void giveToTheAccount(int descriptor);

}  // namespace platform::StoreStateFolder
