// What the basADODB_*.cpp files share and no caller needs.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QVariant>
#include <optional>

namespace basADODB::detail {

// A new connection object on the text, opened with the time-outs and
// prepared as a store connection; throws AppError when it cannot be opened.
void openInto(platform::AdoConnection& connection, const QString& text, int connectSeconds, int commandSeconds);
// Everything a store connection gets once open: the store's tables and name
// spellings (StoreSchema), and the numbering procedure getNoNext.
void prepareStoreConnection(platform::AdoConnection& connection);
void registerNumberingProcedure(platform::AdoConnection& connection);

// The ODBC connection text of an SQLite file (the store's, the message
// database's).
QString sqliteConnectionText(const QString& file);

// The text of an argument as the SQL text literal would hold it: Null and
// Empty give "", blanks at both ends removed (the values are bound, not
// quoted, but keep what the quoting did to them).
QString literalText(const QVariant& value);

// The program file name without extension, the program id of log rows.
QString programID();

// A name fit to stand in SQL text: letters, digits and "_", not starting
// with a digit.
bool isPlainName(const QString& name);
// The table or view as the database spells it, when the name is a plain name
// of one of the connection's tables or views; "" otherwise. Only such a name
// goes into SQL (basADODB_names.cpp).
QString knownTable(const platform::AdoConnection& connection, const QString& name);
// The same, or AppError 5 naming the table; and the column of that table as
// the database spells it, or AppError 5 naming the column.
QString requireKnownTable(const platform::AdoConnection& connection, const QString& name);
QString requireKnownColumn(const platform::AdoConnection& connection, const QString& table, const QString& column);

// The database NULL as a routine's result (Null, not Empty).
QVariant nullValue();

}  // namespace basADODB::detail
