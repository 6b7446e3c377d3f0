// DayEndFile: the day-end export file, the kitchen's record of one business
// day that goes to head office: ZANLOG<YYMMDD>_<store number>.txt in the
// program folder, code page 950, one line per ORDERI row closed with that
// business date, CR LF after every line, fields joined by "," as they are
// (head office reads it so: a comma in an item name shifts the rest).
#pragma once

#include <AppError.h>

#include <QDate>
#include <QString>

namespace platform {
class AdoConnection;
class StagedFile;
}

namespace ZAN::DayEndFile {

// "ZANLOG240501_A01.txt" for 2024/05/01 and store A01.
QString FileName(const QDate& businessDate, const QString& storeNo);
// The fixed first line.
QString Heading();

// The name the export is written under until the day's closing is
// committed: <file>.tmp beside it. The upload never sends it.
QString TemporaryPath(const QString& path);

// Writes the export's text (DayEndLines::Text) under its temporary name,
// synced to the disk. Throws AppError naming the reason (disk full, folder
// read-only ...) when the file cannot be completed; the temporary file is
// then removed and an earlier export of that name stays as it was.
void WriteTemporary(platform::StagedFile& file, const QString& text);

// Gives the written export its name once the day is closed. An earlier file
// of that name is kept beside it as <name>.bak (one generation; the activity
// log says so). Throws AppError naming the reason when the rename fails; the
// temporary file then stays, whole, for PlaceLeftovers.
void Publish(platform::StagedFile& file);

// The closing's commit went out and its answer was lost with the store (a
// lost connection during COMMIT): the day may be closed or not, and only
// the store can tell once it answers again. The temporary file stays, whole,
// for PlaceLeftovers at the next connect or start; the error names it and
// the store's reason.
platform::AppError CommitUnanswered(platform::StagedFile& file, const platform::ErrorInfo& storeError);

// A whole export: the heading line first and every line ended by CR LF. An
// empty file or one cut short is not.
bool IsWhole(const QString& path);

// Exports a stop left under their temporary names in the program folder.
// Only the store tells whether that day's closing was committed: a whole
// leftover whose business date has as many closed ORDERI rows as the file
// has lines takes its name as Publish gives it; one whose closing never
// committed (its orders are still open and go into the next day-end's
// export) is removed, so no row is exported twice. A closing found
// committed gets its line in LOG/.closings (DayEndClosingRecord) first.
// Leftovers that are not whole stay and are logged; without an open store
// they all wait. The exports put in place.
int PlaceLeftovers(platform::AdoConnection store);

}  // namespace ZAN::DayEndFile
