// DayEnd: the store steps of closing the kitchen's business day. The open
// order heads and items ordered on or before the business date get it as
// their OPDate (later pre-orders stay open for their own day), in one
// transaction that other writers wait for, so an order imported meanwhile
// is closed whole or not at all. Inside that transaction the day's rows are
// read into the export's text (DayEndLines) and written into the export
// file (DayEndFile) under its temporary name, synced: the stamp commits only
// when the file is complete, and the file takes its name only after the
// commit, so the day is closed with its export or not at all. Once it is
// closed, which rows it closed goes into LOG/.closings (DayEndClosingRecord),
// the proof a restore of an older backup goes by. Then closed rows older
// than the days to keep are deleted. Every date goes into SQL bound, so both
// engines compare dates as dates.
#pragma once

#include <AdoConnection.h>

#include <QDate>
#include <QString>
#include <optional>

namespace ZAN {

class DayEnd {
public:
    explicit DayEnd(platform::AdoConnection connection);

    // The earliest order date of the open rows; nothing when no open row
    // has one.
    std::optional<QDate> earliestOpenOrderDate();
    // Application log "日結轉", then the stamp of ORDERI and ORDERH with the
    // export file of the business date in the program folder; the file's
    // path. Throws when the file cannot be completed (the stamp is then
    // rolled back) or the store refuses the commit (no file is left; a full
    // disk of the store is named as such: "資料庫磁碟已滿"). When
    // the store went away during the commit, whether the day is closed is
    // unknown: the export stays under its temporary name for
    // DayEndFile::PlaceLeftovers, and the error says so.
    QString close(const QDate& businessDate, const QString& storeNo);

    // Days to keep from the ini's number (its whole part); above 365 gives
    // 31, 1 or below gives 1.
    static int DaysToKeep(double setting);
    // Deletes heads and items closed before today minus the days to keep
    // (items whose marked-item ticket is still owed stay), the marked-item
    // tickets owed for more than kOwedTicketDays (with a line in the log),
    // and the KDS slips and delayed-ticket claims that older programs left
    // finished, then writes the application log "ClearOrderDOM". The
    // cut-off date.
    static constexpr int kOwedTicketDays = 31;
    QDate clearOldRows(int daysToKeep);

    // The business date as the messages and the log write it.
    static QString DateText(const QDate& date);

private:
    platform::AdoConnection connection_;
};

}  // namespace ZAN
