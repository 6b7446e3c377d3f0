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

DayEndClosings::RowNumbers rowNumbers(platform::AdoConnection& store, const QString& sql, const QVariantList& values)
{
    QList<qint64> numbers;
    for (platform::AdoRecordset rows = store.execute(sql, values); !rows.eof(); rows.moveNext())
        numbers.append(rows.value(0).toLongLong());
    return DayEndClosings::RowNumbers::of(numbers);
}

}  // namespace

DayEndClosings::Closing toClose(platform::AdoConnection& store, const QString& storeKey, const QDate& businessDate)
{
    DayEndClosings::Closing closing{storeKey, businessDate, {}, {}};
    const QString open = QStringLiteral("SELECT RNo FROM %1 WHERE OPDate IS NULL AND (OrderDate IS NULL OR OrderDate < ?)");
    closing.heads = rowNumbers(store, open.arg(QLatin1String("ORDERH")), {businessDate.addDays(1)});
    closing.items = rowNumbers(store, open.arg(QLatin1String("ORDERI")), {businessDate.addDays(1)});
    return closing;
}

DayEndClosings::Closing closedOn(platform::AdoConnection& store, const QDate& businessDate)
{
    DayEndClosings::Closing closing{StoreSchema::storeKey(store), businessDate, {}, {}};
    const QString closed = QStringLiteral("SELECT RNo FROM %1 WHERE OPDate = ?");
    closing.heads = rowNumbers(store, closed.arg(QLatin1String("ORDERH")), {businessDate});
    closing.items = rowNumbers(store, closed.arg(QLatin1String("ORDERI")), {businessDate});
    return closing;
}

void keep(const DayEndClosings::Closing& closing)
{
    const QString log = PrintFileOrders::logFolder(platform::Paths::programFolder());
    QDir().mkpath(log);
    QString error;
    if (!DayEndClosings::append(log, closing, error))
        basBase::WriteLog(QStringLiteral("無法寫入") + DayEndClosings::pathIn(log) + u'(' + error + QStringLiteral("):") +
                          QStringLiteral("營業日:") + DayEnd::DateText(closing.businessDate));
}

}  // namespace ZAN::DayEndClosingRecord
