/*
 * Turns rows of cells into comma text and back. Writing quotes the cells that need it, joins them
 * and converts each row to code page 950; reading converts the bytes first, then walks the text
 * once, with quote marks switching between plain and quoted reading.
 */
#include "CommaText.h"

#include "Cp950.h"

namespace platform::CommaText {

namespace {

QString quotedWhenNeeded(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

QByteArray encode(const QList<QStringList>& rows)
{
    QByteArray bytes;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells.append(quotedWhenNeeded(cell));
        bytes += Cp950::encode(cells.join(u','));
        bytes += "\r\n";
    }
    return bytes;
}

QList<QStringList> decode(const QByteArray& bytes)
{
    return decodeText(Cp950::decode(bytes));
}

QList<QStringList> decodeText(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Set by a comma or an opening quote, so that a line holding just "," still gives a row of two
    // empty cells.
    bool rowHasText = false;
    auto endRow = [&] {
        if (rowHasText || !cell.isEmpty()) {
            row.append(cell);
            rows.append(row);
        }
        row.clear();
        cell.clear();
        rowHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Tested before the single quote, which would end the quoted part: a""b inside quotes
            // reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
            rowHasText = true;
        } else if (c == u',') {
            row.append(cell);
            cell.clear();
            rowHasText = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            cell += c;
        }
    }
    // Keeps a last line that has no line break; after a closing CR LF nothing is left and no row
    // is added.
    endRow();
    return rows;
}

}  // namespace platform::CommaText
