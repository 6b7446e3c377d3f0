// The day-end's line in LOG/.closings (see DayEndClosingRecord.h).
#include "DayEndClosingRecord.h"

#include "DayEnd.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <Paths.h>
#include <PrintFileOrders.h>
#include <StoreSchema.h>

#include <QDir>

namespace ZAN::DayEndClosingRecord {
namespace {

// The rows the condition selects, as the store gives them: runs of
// consecutive numbers, so that a day of 100,000 rows is read as a few.
DayEndClosings::RowNumbers rowNumbers(platform::AdoConnection& store, const char* table, const QString& condition,
                                      const QVariantList& values)
{
    // Within a run of consecutive numbers, RNo minus its row number stays constant, so grouping by
    // it yields one row per run. For 5, 6, 7, 10, 11 the differences are 4, 4, 4, 6, 6, giving 5
    // to 7 and 10 to 11. This relies on RNo being unique in the table. Table and condition go into
    // the SQL as text; only the values are bound.
    const QString runs = QStringLiteral("SELECT MIN(RNo), MAX(RNo) FROM (SELECT RNo, RNo - ROW_NUMBER() OVER "
                                        "(ORDER BY RNo) AS Run FROM %1 WHERE %2) AS Numbered GROUP BY Run")
                             .arg(QLatin1String(table), condition);
    QList<std::pair<qint64, qint64>> read;
    for (platform::AdoRecordset rows = store.execute(runs, values); !rows.eof(); rows.moveNext())
        read.append({rows.value(0).toLongLong(), rows.value(1).toLongLong()});
    return DayEndClosings::RowNumbers::ofRuns(read);
}

}  // namespace

// Must run before the rows are stamped and in the same transaction, since afterwards OPDate is no
// longer null. The condition has to match the one in DayEnd::close's UPDATE, or the record would
// name other rows than those closed.
DayEndClosings::Closing toClose(platform::AdoConnection& store, const QString& storeKey, const QDate& businessDate)
{
    const QString open = QStringLiteral("OPDate IS NULL AND (OrderDate IS NULL OR OrderDate < ?)");
    // Comparing below the next day also takes in orders with a time of day, such as 23:30 on the
    // business date.
    const QVariantList dayAfter = {businessDate.addDays(1)};
    return {storeKey, businessDate, rowNumbers(store, "ORDERH", open, dayAfter), rowNumbers(store, "ORDERI", open, dayAfter)};
}

// Finds the rows by the stamp itself, so it works only after the closing and sees only rows that
// are still in the tables.
DayEndClosings::Closing closedOn(platform::AdoConnection& store, const QDate& businessDate)
{
    const QString closed = QStringLiteral("OPDate = ?");
    return {StoreSchema::storeKey(store), businessDate, rowNumbers(store, "ORDERH", closed, {businessDate}),
            rowNumbers(store, "ORDERI", closed, {businessDate})};
}

void keep(const DayEndClosings::Closing& closing)
{
    const QString log = PrintFileOrders::logFolder(platform::Paths::programFolder());
    QDir().mkpath(log);
    QString error;
    // A failed write is logged and not thrown: the day is already committed, and DayEnd::close
    // still has to publish the export.
    if (!DayEndClosings::append(log, closing, error))
        basBase::WriteLog(QStringLiteral("無法寫入") + DayEndClosings::pathIn(log) + u'(' + error + QStringLiteral("):") +
                          QStringLiteral("營業日:") + DayEnd::DateText(closing.businessDate));
}

}  // namespace ZAN::DayEndClosingRecord
