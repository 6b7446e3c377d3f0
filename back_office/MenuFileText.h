// Reading the head office's menu files: code-page-950 lines, fields split at
// commas outside quoted texts, and the table sections of table-CSV files
// with their names checked against the store's schema.
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace back_office {

struct FileLine {
    long number = 0;  // from 1
    QString text;
};

// The file's lines without their line ends; AppError when it cannot be read.
QList<FileLine> readFileLines(const QString& path);
// The line cut at commas; a comma inside '...' or "..." stays in its field.
QStringList splitFields(const QString& line);
// A field with one enclosing pair of apostrophes or double quotes removed
// (and the doubled apostrophes of a text literal made single).
QString unquoted(const QString& field);

// The INSERT of a table section: the table and its columns as the database
// spells them; AppError 5 when the table or a column is not the schema's.
struct SectionInsert {
    QString table;
    QStringList columns;
    QList<bool> isDate;
    QString sql;
    // The line's fields, read from their literal form, bound in column order.
    QVariantList values(const QStringList& fields) const;
};
SectionInsert sectionInsert(platform::AdoConnection& connection, const QString& table, const QStringList& columns);

// One transaction on the connection for the whole file, and a savepoint per
// line, so a refused line goes back alone and the file goes on.
class FileTransaction {
public:
    explicit FileTransaction(platform::AdoConnection& connection);
    ~FileTransaction();  // rolls back unless committed
    void commit();
    void lineStart();
    void lineDone(bool kept);

private:
    platform::AdoConnection& connection_;
    bool open_ = false;
};

}  // namespace back_office
