// One table-CSV section of a file that leaves the store: the title line
// (when given), the column line and the rows. The column line is spelled as
// the statement's select list names the columns, so a file is the same byte
// for byte on both engines (PostgreSQL hands the names back folded).
#pragma once

#include <AdoRecordset.h>

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace back_office {

// One line in code page 950 ended by CR LF; AppError 57 on a write error.
void writeFileLine(QIODevice& file, const QString& text);

// The names a select list gives its columns: the last word of each item
// ("0 as SeqCount" gives SeqCount).
QStringList selectedNames(const QString& sql);

// The title (unless empty), the column line and the rows of the record set
// from its position on; a first column RNo is left out. AppError on a write
// error.
void writeCsvSection(QIODevice& file, const QString& title, platform::AdoRecordset& rows, const QString& sql);
// The column line alone.
void writeColumnLine(QIODevice& file, platform::AdoRecordset& rows, const QString& sql);

}  // namespace back_office
