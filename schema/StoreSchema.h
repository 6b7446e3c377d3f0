// The store database's tables (sqlite.sql, postgresql.sql in this folder,
// compiled into the programs): creating them, and the spelling of their names
// for engines that fold names to lower case.
//
// A store on SQLite gets its tables on its first connect, and whatever a
// newer program adds at the next connect after an update. A PostgreSQL store
// is set up by its administrator with postgresql.sql (or create()).
#pragma once

#include <AdoConnection.h>

#include <QHash>
#include <QString>
#include <QStringList>

namespace StoreSchema {

// The script of the connection's engine, and the statements of a script.
QString script(platform::AdoConnection::Engine engine);
QStringList statements(const QString& script);

// Runs the engine's script on the connection, in one transaction.
void create(platform::AdoConnection& connection);

// What every store connection gets once open: the spelling of the store's
// names, and on SQLite the tables (created when the file lacks this
// program's schema). Throws AppError when the tables cannot be created.
void prepare(platform::AdoConnection& connection);

// The store's own key (the table xxSTOREKEY): drawn once when the store is
// made, it moves with the store wherever it is copied, moved or restored,
// and names it where the programs keep something about it outside it. A
// store made before the key came gets it here (on PostgreSQL, where the
// administrator's script made the tables, the table too). "" when it can
// be neither read nor made (a user without the right to create it).
QString storeKey(platform::AdoConnection& connection);

// Lower-case name -> the spelling of the tables and columns ("orderpid" ->
// "OrderPID").
const QHash<QString, QString>& spellings();

// The message database's table (nrmsg.sql).
void createMessageTable(platform::AdoConnection& connection);

}  // namespace StoreSchema
