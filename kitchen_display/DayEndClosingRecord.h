// DayEndClosingRecord: the day-end's line in LOG/.closings (DayEndClosings),
// the lasting proof of which rows it closed with which business date. The
// rows are read inside the closing's transaction, before the stamp, with
// the stamp's own condition, and the line is written once the closing is
// committed, before its export takes its name: a stop in between leaves the
// export under its temporary name, and DayEndFile::PlaceLeftovers writes
// the line of that day from the store when it finds the closing committed.
#pragma once

#include <AdoConnection.h>
#include <DayEndClosings.h>

#include <QDate>

namespace ZAN::DayEndClosingRecord {

// The rows the day-end of the business date is about to close: the open
// rows ordered on or before it (later pre-orders stay open).
DayEndClosings::Closing toClose(platform::AdoConnection& store, const QString& storeKey, const QDate& businessDate);

// Every row closed with the business date.
DayEndClosings::Closing closedOn(platform::AdoConnection& store, const QDate& businessDate);

// Appends the closing to LOG/.closings of the program folder (the LOG
// folder made where there is none); a line that cannot be written says so
// in the log, "無法寫入<LOG>/.closings(<why>):" and the business date.
void keep(const DayEndClosings::Closing& closing);

}  // namespace ZAN::DayEndClosingRecord
