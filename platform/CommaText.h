// Comma text: the grid control's file form of a table of texts, one line per
// row ending CR LF, cells separated by commas, in code page 950. A cell
// holding a comma, a quote or a line break is put in quotes with its quotes
// doubled, so every file reads back into the cells that were saved.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace platform::CommaText {

QByteArray encode(const QList<QStringList>& rows);
// The rows of a comma-text file. A line without any text is no row.
QList<QStringList> decode(const QByteArray& bytes);
// The same of text already decoded.
QList<QStringList> decodeText(const QString& text);

}  // namespace platform::CommaText
