/*
 * Turns the text of a menu file into decoded, numbered lines, then into fields, and a table
 * section into an INSERT with bound values. Table and column names enter the SQL text only in the
 * spelling the schema check returns, and field values only as parameters. FileTransaction
 * surrounds the inserts: lineStart() before a line, lineDone() after it, and commit() once at the
 * end.
 */
#include "MenuFileText.h"

#include <AppError.h>
#include <Cp950.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QFile>

namespace back_office {

QList<FileLine> readFileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(53, QStringLiteral("File not found: ") + path);
    QList<FileLine> lines;
    long number = 0;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        // Line ends are cut from the raw bytes, which is sound because CR and LF are never part of
        // a double-byte character in code page 950. Empty lines stay in the list, so the numbers
        // match the file.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        lines.append({++number, platform::Cp950::decode(bytes)});
    }
    // Checked after the loop so that a read error throws away the partial list instead of passing
    // it off as the whole file.
    if (file.error() != QFile::NoError)
        throw platform::AppError(57, QStringLiteral("Cannot read ") + path);
    return lines;
}

// Quotes are kept in the fields for unquoted() to remove: 1,'a,b',2 gives 1 and 'a,b' and 2. An
// empty line gives one empty field, and a comma at the end adds an empty last field.
QStringList splitFields(const QString& line)
{
    QStringList fields;
    QString current;
    QChar quote;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        // A quote opens a quoted text only at the start of a field, blanks aside. In Joe's,2 the
        // apostrophe is an ordinary character and the comma still splits. A quoted text that is
        // never closed runs to the end of the line, commas included.
        if (quote.isNull() && (c == u'\'' || c == u'"') && current.trimmed().isEmpty()) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            // A doubled quote inside a quoted text is one quote of the text.
            if (at + 1 < line.size() && line[at + 1] == quote) {
                // Adds the first quote of the pair and steps to the second, which the append at
                // the end of the loop adds. Both stay in the field, as unquoted() makes them one.
                current += c;
                ++at;
            } else {
                quote = QChar();
            }
        }
        if (c == u',' && quote.isNull()) {
            fields.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    fields.append(current);
    return fields;
}

QString unquoted(const QString& field)
{
    // A text literal of the table export ('Joe''s') means its text (Joe's).
    if (field.size() >= 2 && field.startsWith(u'\'') && field.endsWith(u'\''))
        return field.mid(1, field.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return vb::CStr(basBase::UnQuote(field));
}

QVariantList SectionInsert::values(const QStringList& fields) const
{
    QVariantList result;
    // A line with too few fields is filled up with empty texts, and fields beyond the last column
    // are ignored. columns and isDate run in parallel.
    for (qsizetype i = 0; i < columns.size(); ++i)
        result.append(basADODB::TableCsvBoundValue(i < fields.size() ? fields[i] : QString(), isDate[i]));
    return result;
}

SectionInsert sectionInsert(platform::AdoConnection& connection, const QString& table, const QStringList& columns)
{
    SectionInsert insert;
    insert.table = basADODB::detail::requireKnownTable(connection, table);
    for (const QString& column : columns) {
        QString spelled = basADODB::detail::requireKnownColumn(connection, insert.table, unquoted(column).trimmed());
        insert.columns.append(spelled);
        insert.isDate.append(connection.isDateColumn(insert.table, spelled));
    }
    // One mark for each column: two columns A and B give "( A,B ) Values ( ?,? )", in the order in
    // which values() binds them.
    QStringList marks(insert.columns.size(), QStringLiteral("?"));
    insert.sql = QStringLiteral("INSERT INTO ") + insert.table + QStringLiteral(" ( ") + insert.columns.join(u',') +
                 QStringLiteral(" ) Values ( ") + marks.join(u',') + QStringLiteral(" ) ");
    return insert;
}

FileTransaction::FileTransaction(platform::AdoConnection& connection) : connection_(connection)
{
    connection_.beginTrans();
    open_ = true;
}

FileTransaction::~FileTransaction()
{
    if (!open_)
        return;
    try {
        connection_.rollbackTrans();
    } catch (...) {
    }
}

void FileTransaction::commit()
{
    connection_.commitTrans();
    // Cleared only after the commit has succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}

void FileTransaction::lineStart()
{
    connection_.execute(QStringLiteral("SAVEPOINT menu_file_line"));
}

void FileTransaction::lineDone(bool kept)
{
    // ROLLBACK TO undoes the line but leaves the savepoint in place. The RELEASE is therefore
    // needed in both cases, or the savepoints would pile up line by line.
    if (!kept)
        connection_.execute(QStringLiteral("ROLLBACK TO SAVEPOINT menu_file_line"));
    connection_.execute(QStringLiteral("RELEASE SAVEPOINT menu_file_line"));
}

}  // namespace back_office
