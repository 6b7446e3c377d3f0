// LastStore: the store this install (its program folder) used last.
//
// A new SQLite store is made only on an install's first start. Once any of
// its programs has opened a store, a DataSource that names a file that is
// not there (a name misspelt in ZAN.INI, a folder that is away) makes
// nothing: an empty store made there would take the kitchen's new orders
// away from the store that holds the day's open ones, the menu and the
// tables, and nobody at the screen could tell. The programs then say both
// paths and wait, as for any store that is away. The mark is the file
// "LastStore.txt" in the program folder; removing it is the one step that
// lets the next start make a new store.
#pragma once

#include <QString>

namespace LastStore {

// The store a connection text names, as the marks keep it: the real path of
// an SQLite file (links resolved), or the server and database.
QString nameOf(const QString& connectionText);

// The store this install used last; "" when it has used none.
QString used();
// The same for the install in the folder.
QString usedBy(const QString& folder);

// After a program of the install opened the store the text names.
void remember(const QString& connectionText);

// What is said of an SQLite file that is not there: "找不到資料庫檔案:" and
// its path, and the store the install used last when that is another one,
// with the way out that fits.
QString missingFileText(const QString& file);

}  // namespace LastStore
