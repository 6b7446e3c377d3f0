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

// "ALTER TABLE <table> ADD COLUMN <column> ...": how a newer program gives an
// existing store a column its tables lacked. SQLite has no "IF NOT EXISTS"
// for columns, so such a statement runs only where the column is missing;
// the PostgreSQL script says ADD COLUMN IF NOT EXISTS itself.
bool addsColumnThatExists(platform::AdoConnection& connection, const QString& statement)
{
    static const QRegularExpression addColumn(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+COLUMN\s+(\w+)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = addColumn.match(statement);
    if (!match.hasMatch() || connection.engine() != platform::AdoConnection::Engine::SQLite)
        return false;
    platform::AdoRecordset found = connection.execute(
        QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE lower(name) = lower(?)"),
        {match.captured(1), match.captured(2)});
    return !found.eof();
}

void runScript(platform::AdoConnection& connection, const QString& text)
{
    platform::inOneTransaction(connection, [&] {
        for (const QString& statement : statements(text))
            if (!addsColumnThatExists(connection, statement))
                connection.execute(statement);
    });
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
    runScript(connection, text + QStringLiteral(";\nPRAGMA user_version = %1").arg(fingerprint));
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
