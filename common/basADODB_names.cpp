// Which table and column names may stand in SQL text. Values are always
// bound; a name cannot be, so a name that comes from a caller or a file goes
// into a statement only when it is a plain name of the connection's schema,
// and then as the database spells it.
#include "basADODB_detail.h"

#include <AppError.h>

#include <QRegularExpression>

namespace basADODB::detail {

bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString knownTable(const platform::AdoConnection& connection, const QString& name)
{
    if (!isPlainName(name))
        return {};
    for (const platform::AdoTableInfo& table : connection.schemaTables())
        if ((table.type == u"TABLE" || table.type == u"VIEW") && table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table.name;
    return {};
}

QString requireKnownTable(const platform::AdoConnection& connection, const QString& name)
{
    QString known = knownTable(connection, name);
    if (known.isEmpty())
        throw platform::AppError(5, QStringLiteral("No table of that name in the database: ") + name);
    return known;
}

QString requireKnownColumn(const platform::AdoConnection& connection, const QString& table, const QString& column)
{
    if (isPlainName(column))
        for (const QString& known : connection.tableColumns(table))
            if (known.compare(column, Qt::CaseInsensitive) == 0)
                return known;
    throw platform::AppError(5, QStringLiteral("No column ") + column + QStringLiteral(" in table ") + table);
}

}  // namespace basADODB::detail
