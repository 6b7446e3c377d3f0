/*
 * Writes one section of a CSV export to a device that the caller supplies: title, column line,
 * then rows, each line encoded and ended the same way. The column names are parsed from the SQL
 * text; the record set supplies the rows and the field count that the names are checked against.
 * An error is thrown, and lines written before it stay in the device.
 */
#include "TableCsvSection.h"

#include <AppError.h>
#include <Cp950.h>
#include <basADODB.h>

#include <QRegularExpression>

namespace back_office {
void writeFileLine(QIODevice& file, const QString& text)
{
    const QByteArray bytes = platform::Cp950::encode(text) + QByteArrayLiteral("\r\n");
    if (file.write(bytes) != bytes.size())
        throw platform::AppError(57, QStringLiteral("Device I/O error"));
}

QStringList selectedNames(const QString& sql)
{
    static const QRegularExpression from(QStringLiteral("\\sfrom\\s"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype start = sql.indexOf(QStringLiteral("select"), 0, Qt::CaseInsensitive) + 6;
    const qsizetype end = sql.indexOf(from, start);
    const QString list = sql.mid(start, end < 0 ? -1 : end - start);
    QStringList names;
    QString item;
    // Commas inside parentheses don't split: "select RNo, round(Amt, 2) as Total from T" gives RNo
    // and Total.
    int depth = 0;
    auto take = [&]() {
        const QStringList words = item.simplified().split(u' ');
        names.append(words.last());
        item.clear();
    };
    for (QChar c : list) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == u',' && depth == 0)
            take();
        else
            item += c;
    }
    take();
    return names;
}

void writeColumnLine(QIODevice& file, platform::AdoRecordset& rows, const QString& sql)
{
    QStringList names = selectedNames(sql);
    // Catches a list such as "*", which yields one name for many fields.
    if (names.size() != rows.fieldCount())
        throw platform::AppError(5, QStringLiteral("The select list does not name its columns: ") + sql);
    if (!names.isEmpty() && names.first().toUpper() == u"RNO")
        names.removeFirst();
    writeFileLine(file, names.join(u','));
}

void writeCsvSection(QIODevice& file, const QString& title, platform::AdoRecordset& rows, const QString& sql)
{
    if (!title.isEmpty())
        writeFileLine(file, title);
    writeColumnLine(file, rows, sql);
    basADODB::WriteTableCsvRows(rows, file, false);
}

}  // namespace back_office
