#include "StoreSchema.h"

#include <AppError.h>
#include <AdoRecordset.h>
#include <AdoTransaction.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace StoreSchema {
namespace {

QString resourceText(const QString& name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(platform::adErrCommandFailed, QStringLiteral("Schema script missing: ") + name);
    return QString::fromUtf8(file.readAll());
}

// The SQLite file remembers which schema it was given (PRAGMA user_version):
// a fingerprint of the script, so that any change of the script runs it again.
int schemaFingerprint(const QString& text)
{
    QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    quint32 value = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16) |
                    (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
    return int(value & 0x7FFFFFFF) | 1;  // never 0, the value of a new file
}

// Columns a newer program gave a table that older stores already hold. The
// script creates each with its table, so it applies as it stands to a new
// file (sqlite3 new.db < sqlite.sql); a store made before the column came
// gets it here, where the program opens the store. SQLite has no "ADD
// COLUMN IF NOT EXISTS": a column is added only where its table lacks it.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    // The tickets of a due order counted as they print.
    {"TicketDue", "TicketsTaken", "INTEGER NOT NULL DEFAULT 0"},
    // The head of the order whose marked rows a due ticket lists.
    {"TicketDue", "HeadRNo", "INTEGER"},
};

bool hasTable(platform::AdoConnection& connection, const QString& table)
{
    return !connection
                .execute(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                         {table})
                .eof();
}

bool hasColumn(platform::AdoConnection& connection, const QString& table, const QString& column)
{
    return !connection
                .execute(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)"),
                         {table, column})
                .eof();
}

// Before the script, so that its indexes find the columns they name; a
// table the store lacks is made by the script with its columns.
void addMissingColumns(platform::AdoConnection& connection)
{
    for (const AddedColumn& added : kAddedColumns) {
        const QString table = QString::fromLatin1(added.table), column = QString::fromLatin1(added.column);
        if (hasTable(connection, table) && !hasColumn(connection, table, column))
            connection.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                   .arg(table, column, QString::fromLatin1(added.definition)));
    }
}

void runStatements(platform::AdoConnection& connection, const QString& text)
{
    for (const QString& statement : statements(text))
        connection.execute(statement);
}

void runScript(platform::AdoConnection& connection, const QString& text)
{
    platform::inOneTransaction(connection, [&] { runStatements(connection, text); });
}

}  // namespace

QString script(platform::AdoConnection::Engine engine)
{
    return resourceText(engine == platform::AdoConnection::Engine::PostgreSQL ? QStringLiteral("postgresql.sql")
                                                                              : QStringLiteral("sqlite.sql"));
}

QStringList statements(const QString& script)
{
    QStringList result;
    QString current;
    bool inText = false, inDollarBlock = false, inComment = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        QChar c = script[i];
        if (inComment) {
            if (c == u'\n')
                inComment = false;
            continue;
        }
        if (!inText && !inDollarBlock && c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            inComment = true;
            continue;
        }
        if (!inDollarBlock && c == u'\'')
            inText = !inText;
        if (!inText && c == u'$' && i + 1 < script.size() && script[i + 1] == u'$') {
            inDollarBlock = !inDollarBlock;
            current += QStringLiteral("$$");
            ++i;
            continue;
        }
        if (c == u';' && !inText && !inDollarBlock) {
            if (!current.trimmed().isEmpty())
                result.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        result.append(current.trimmed());
    return result;
}

void create(platform::AdoConnection& connection)
{
    runScript(connection, script(connection.engine()));
}

void prepare(platform::AdoConnection& connection)
{
    connection.setNameSpellings(spellings());
    if (connection.engine() != platform::AdoConnection::Engine::SQLite)
        return;
    QString text = script(platform::AdoConnection::Engine::SQLite);
    int fingerprint = schemaFingerprint(text);
    platform::AdoRecordset version = connection.execute(QStringLiteral("PRAGMA user_version"));
    if (!version.eof() && version.value(0).toInt() == fingerprint)
        return;
    platform::inOneTransaction(connection, [&] {
        addMissingColumns(connection);
        runStatements(connection, text + QStringLiteral(";\nPRAGMA user_version = %1").arg(fingerprint));
    });
}

namespace {

QString readStoreKey(platform::AdoConnection& connection)
{
    platform::AdoRecordset key =
        connection.execute(QStringLiteral("SELECT StoreKey FROM xxSTOREKEY ORDER BY RNo"));
    return key.eof() ? QString() : key.value(0).toString();
}

}  // namespace

QString storeKey(platform::AdoConnection& connection)
{
    try {
        const QString key = readStoreKey(connection);
        if (!key.isEmpty())
            return key;
    } catch (const platform::AppError&) {
        // No table yet: made below.
    }
    try {
        // The statements of the engine's script that make the key.
        QStringList making;
        for (const QString& statement : statements(script(connection.engine())))
            if (statement.contains(QStringLiteral("xxSTOREKEY")))
                making.append(statement);
        platform::inOneTransaction(connection, [&] {
            for (const QString& statement : making)
                connection.execute(statement);
        });
        return readStoreKey(connection);
    } catch (const platform::AppError&) {
        return QString();
    }
}

const QHash<QString, QString>& spellings()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> result;
        static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS (\w+))"));
        static const QRegularExpression column(QStringLiteral(R"(^\s+(\w+)\s+[A-Z])"),
                                               QRegularExpression::MultilineOption);
        QString text = script(platform::AdoConnection::Engine::SQLite);
        for (const auto& match : table.globalMatch(text))
            result.insert(match.captured(1).toLower(), match.captured(1));
        // A name that two tables spell apart ("Qty", "QTY") keeps the
        // spelling of its first table, so a later table changes no file.
        for (const auto& match : column.globalMatch(text))
            if (!result.contains(match.captured(1).toLower()))
                result.insert(match.captured(1).toLower(), match.captured(1));
        return result;
    }();
    return names;
}

void createMessageTable(platform::AdoConnection& connection)
{
    runScript(connection, resourceText(QStringLiteral("nrmsg.sql")));
}

}  // namespace StoreSchema
