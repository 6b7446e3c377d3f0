// basADOFG: the common library's module that sets up the store database
// connection from the settings store and the ini file, and fills grids from
// record sets.
#pragma once

#include <QString>
#include <QVariant>

namespace platform {
class AdoRecordset;
class FlexGrid;
}

namespace basADOFG {

// ---------------------------------------------------------------------------
// Connection set-up from the settings store and the ini file.
// ---------------------------------------------------------------------------
// The set-up routines belong to the access layer: basADODB::InitGCNT,
// InitINIgCNT, InitINIgCNT_S and SetINIGCNT (basADODB.h).

// ---------------------------------------------------------------------------
// Filling grids from record sets.
// The loaders put one row per record into a grid (each field's text followed
// by a tab; Null gives an empty cell), switch painting off while they fill,
// report a failure through ShowError and return False. A loader that runs an
// SQL text runs it on gCnn and closes its record set. The count, where
// given, receives a number only on success. The edit routines keep each
// row's state in its RowData.
// ---------------------------------------------------------------------------
enum RowState { RowDeleted = -1, RowAdded = 1, RowRenumbered = 2, RowLoaded = 9 };

// The record set from its current record on, with the field names in row 0
// and the field types as column types; False (grid untouched) when it is
// closed or at its end.
bool FGLoadRST(platform::FlexGrid* grid, platform::AdoRecordset& records, long* count = nullptr);
// The query's rows below the heading rows, which stay; count = records + 1.
bool FGLoad(platform::FlexGrid* grid, const QString& sql, long* count = nullptr);
// The field names in row 0 (also for an empty result), columns typed 7 date,
// 8 text or 12 other, then the rows.
bool FGList(platform::FlexGrid* grid, const QString& sql, long* count = nullptr);
// As FGLoad with dates in the library's date form (FileDate and UpdDate in
// full); with append True the rows go below the ones there.
bool LoadFG(platform::FlexGrid* grid, const QString& sql, const QVariant& append = QVariant());
// The query's rows in place of the current row; the last becomes current.
bool FGLoadRow(platform::FlexGrid* grid, const QString& sql, long* count = nullptr);
bool LoadFGRow(platform::FlexGrid* grid, const QString& sql, long* count = nullptr);
// Every line of a comma text file as a row (commas split, quotes mean
// nothing; the first line sets the column count); count = lines read.
bool LoadFG_CSV(const QString& path, platform::FlexGrid* grid, long* count = nullptr);
// A new row numbered after the rows not deleted, its number in the number
// column (below 0: none, "-1" in column 0); it becomes current.
void FGAddItem(platform::FlexGrid* grid, QVariant& numberCol);
// Deletes the current row: an added row goes, a loaded one is hidden and
// marked deleted; the number column (0 or more) is renumbered.
void FGDelItem(platform::FlexGrid* grid, const QVariant& numberCol);

}  // namespace basADOFG
