// DayEndFile: the day-end export file, the kitchen's record of one business
// day that goes to head office: ZANLOG<YYMMDD>_<store number>.txt in the
// program folder, code page 950, one line per ORDERI row closed with that
// business date, CR LF after every line, fields joined by "," as they are
// (head office reads it so: a comma in an item name shifts the rest).
#pragma once

#include <QDate>
#include <QString>

namespace platform {
class AdoRecordset;
}

namespace ZAN::DayEndFile {

// "ZANLOG240501_A01.txt" for 2024/05/01 and store A01.
QString FileName(const QDate& businessDate, const QString& storeNo);
// The fixed first line.
QString Heading();
// The ORDERI columns a line is made of, in the order LineOf reads them.
extern const QString kColumns;
// The line of the record set's current row (a query of kColumns), without
// its line end.
QString LineOf(const platform::AdoRecordset& row);

// Writes the file from the heading and the rows, from the record set's
// current row to its end, under a temporary name that becomes the file only
// when it is whole. A file of that name already there is kept beside it as
// <name>.bak (one generation; the activity log says so). Throws AppError
// when the file cannot be written; the old file then stays as it was.
void Write(const QString& path, platform::AdoRecordset& rows);

}  // namespace ZAN::DayEndFile
