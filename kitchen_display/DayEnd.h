// DayEnd: the store steps of closing the kitchen's business day. The open
// order heads and items ordered on or before the business date get it as
// their OPDate (later pre-orders stay open for their own day), in one
// transaction that other writers wait for, so an order imported meanwhile
// is closed whole or not at all. Then the day's rows are written into the
// export file (DayEndFile), and closed rows older than the days to keep are
// deleted. Every date goes into SQL bound, so both engines compare dates as
// dates.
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
    // Application log "日結轉", then the stamp of ORDERI and ORDERH.
    void close(const QDate& businessDate);
    // The export file of the business date in the program folder; its path.
    QString writeExportFile(const QDate& businessDate, const QString& storeNo);

    // Days to keep from the ini text: its leading number; above 365 gives
    // 31, 1 or below gives 1.
    static int DaysToKeep(const QString& setting);
    // Deletes heads and items closed before today minus the days to keep,
    // then writes the application log "ClearOrderDOM". The cut-off date.
    QDate clearOldRows(int daysToKeep);

    // The business date as the messages and the log write it.
    static QString DateText(const QDate& date);

private:
    platform::AdoConnection connection_;
};

}  // namespace ZAN
