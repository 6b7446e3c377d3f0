// SampleWorkbook: rows of text appended to one sheet of a workbook (.xlsx)
// that the store keeps as a sample, everything else of it kept: its other
// sheets, its heading rows, styles and column widths. The package is read
// and written with libzip, which carries every part but the sheet over as it
// is stored; the sheet's XML is streamed through with the new rows added
// after its last row, each cell an inline text. The new package replaces the file only when it is whole, so a
// failure leaves the file as it was.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace SampleWorkbook {

// Appends the rows (cells from column A on; an empty cell is left out) after
// the last row of the sheet called sheetName (compared without regard to
// case). False when the file is no workbook that can be read (missing, not a
// package, no workbook part). AppError 3011 when it has no sheet of that
// name; AppError 75 when the new package cannot be written.
bool appendRows(const QString& path, const QString& sheetName, const QList<QStringList>& rows);

// The column letters of a column counted from 0 (0 "A", 26 "AA").
QString columnLetters(int column);

}  // namespace SampleWorkbook
