// ListExport: how the report preview windows save the copy of a report's list
// (their hidden list grid): as comma text in code page 950, or as a workbook.
// Both land complete or not at all: each file is written beside its target
// under a temporary name and renamed over it only when it is whole, so a
// failed save leaves neither a partial file nor a damaged older one.
#pragma once

#include <QString>

namespace platform {
class FlexGrid;
}

namespace ListExport {

// True when a list name can be used as a file name inside the chosen folder:
// not empty, and holding no path separator ("/" or "\"), so a report header
// such as "..\月報" cannot place the file anywhere else.
bool isPlainFileName(const QString& name);

// The grid's comma text (every row, every column) to the file. Throws the
// grid's file error when the file cannot be written.
void writeCsv(const platform::FlexGrid& grid, const QString& path);

// A new workbook (.xlsx): sheet REPORT, a first row of the column names F0,
// F1 ..., then every grid row, each cell as the text its SQL literal
// (basBase::QuotStr) stands for: outer blanks dropped, apostrophes kept.
// False when it could not be written.
bool writeWorkbook(const platform::FlexGrid& grid, const QString& path);

// The store's sample workbook (Report.xlsx in the program folder, looked for
// beside Report.xls without regard to case); "" when it has none.
QString sampleWorkbook();

// Every grid row appended to the sheet REPORT of the workbook at path (a
// copy of the sample), each cell as writeWorkbook writes it; the rest of the
// workbook is kept (SampleWorkbook). False when the file is no workbook that
// can be read; AppError when it has no sheet REPORT or cannot be written.
bool fillSample(const platform::FlexGrid& grid, const QString& path);

}  // namespace ListExport
