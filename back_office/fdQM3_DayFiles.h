// The day files of the back office: the day's transaction backup, the
// master-table backups, the e-invoice copies, the pre-order files and the
// loaders that read such files back into a store database. Every file is
// code page 950 with CR LF line ends, in the table-CSV form of the table
// export, and is written whole or not at all.
#pragma once

#include <AdoConnection.h>
#include <AdoRecordset.h>

#include <QIODevice>
#include <QString>
#include <QVariant>

namespace fdQM3 {

// ---------------------------------------------------------------------------
// Daily transaction backup.
// ---------------------------------------------------------------------------
// One business day (text "YYYY/MM/DD" or a date) of the transaction tables
// into the file `path`, one table-CSV section a table. False, with no file
// under `path` and the sections left out named in the activity log, when a
// section of the day's main tables could not be written.
bool DailTXNbackup(const QVariant& day, const QString& path);
// The rows of the record set from its position on, the column line first
// unless columnLineWritten; False when there was no row or on an error.
bool SaveDD_RSTData(platform::AdoRecordset& recordset, QIODevice& file, bool columnLineWritten);

// ---------------------------------------------------------------------------
// Master-table backups: the dining room, menu, materials, kitchen ports,
// shifts, report periods, codes and parameters, appended to `path` as
// table-CSV sections. GenDDMenu reads through `connection` and leaves out
// the menu tables' row dates and the codes' program code.
// ---------------------------------------------------------------------------
bool DailyMenuBackup(const QString& path);
bool GenDDMenu(const QString& path, platform::AdoConnection& connection);
// The ten tables of the menu and rights database (reached through the rights
// routines' connection text, basBase::gMenuCnStr), one file "<table>.TXT"
// each in `folder` (made when missing, one level): the column line and the
// rows, the stored (scrambled) passwords as they are. A table without rows
// leaves its older file. False when the folder cannot be made or the
// database not reached (an xxAPLOG row "Connect_NRMENU_Fail" tells).
bool DailyNRMenuBackup(const QString& folder);

// ---------------------------------------------------------------------------
// E-invoice copies "InvD<YYYYMMDD>_<store>.txt" (lines) and
// "InvL<YYYYMMDD>_<store>.txt" (log lines), and their pruning.
// ---------------------------------------------------------------------------
void DailyInvEBakup(const QVariant& day, const QString& folder);
void GenInvElogBakup(const QVariant& day, const QString& folder);

// ---------------------------------------------------------------------------
// Pre-order files "PO<order>_<store>.txt": the order's head and lines, or the
// single line "TABLECSV_DELETE" for an order that is gone.
// ---------------------------------------------------------------------------
// True when the order exists and its file is written; False for a folder
// that is not there (no file), an order that is gone, or an error.
bool GenPOFile(const QString& folder, const QString& orderNo);
// The files of the orders changed on the day, written to the data folder and
// copied into target/PO.
void genUpdPOFiles(const QVariant& day, const QString& target);
// Takes back the pre-order deposits of the voided bill checkNo, once per
// bill and all or nothing, and rewrites those orders' files.
void UpdatePO_RQT(const QString& checkNo);

// ---------------------------------------------------------------------------
// Loaders of table-CSV files. Each file is checked whole and loaded in one
// transaction: on any error nothing of it stays and the store is as before.
// ---------------------------------------------------------------------------
// Every table of the file emptied and filled again.
bool LoadMenu(const QString& path, platform::AdoConnection& connection);
// The day named by characters 3 to 10 of the file name ("YYYYMMDD") cleared
// and loaded from the file; rowCount gets the data lines of the last section.
bool LoadDDfile(const QString& path, long& rowCount);
// Rows of "TABLECSV:" sections added to their tables; tables not emptied.
bool LoadCSVtables(const QString& path, platform::AdoConnection& connection);
// The head office's shared store data file: each table emptied and filled
// again. False also when the file is not there.
bool LoadStoreMenu(const QString& path);
// The store settings file: "PARAM,id,value" and "CODE,type,code,description,
// remark or mode word" lines; a malformed line is logged and passed over.
bool LoadStoreXXFile(const QString& path);
// Whether the file's "FILEDATE" is newer than the store parameter
// LastFileDate (True when either is missing); fileDate gets the file's.
bool CanUpdateData(const QString& path, QString& fileDate);
// New customers of the customer file added to CUST; customers already there
// stay as they are.
bool LoadCustUpdate(const QString& path, long& linesRead, long& added, long& failed);

}  // namespace fdQM3
