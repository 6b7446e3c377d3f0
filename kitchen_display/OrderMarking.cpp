// The statements of marking by touch (see OrderMarking.h).
#include "OrderMarking.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basBase.h>

namespace kitchen_display {
namespace {

// The prepared mark: a date before every row's insert time.
const QDate kPreparedMark(2001, 1, 1);

// The statement must name its result column SumQTy; a query without a row counts as 0.
double sumOf(platform::AdoConnection& connection, const Statement& statement)
{
    platform::AdoRecordset rows = connection.execute(statement.sql, statement.parameters);
    return rows.eof() ? 0 : vb::Val(rows.value(QStringLiteral("SumQTy")));
}

}  // namespace

void markPrepared(platform::AdoConnection& connection, long rowNumber, const QDateTime& now)
{
    // The present mark is not tested, so marking a prepared row again simply renews its time.
    connection.execute(QStringLiteral("Update OrderI set UpdDate = ? , KSMark = ?  WHERE OPDate is NULL   And RNo = ?"),
                       {basBase::StoredDateText(kPreparedMark), vb::Format(now, QStringLiteral("hh:mm:ss")),
                        qlonglong(rowNumber)});
}

void takeMarkBack(platform::AdoConnection& connection, long rowNumber)
{
    // Puts both columns back together, since a row counts as new only with UpdDate NULL and KSMark
    // empty.
    connection.execute(QStringLiteral("Update OrderI set UpdDate = NULL , KSMark = ''  WHERE OPDate is NULL   And RNo = ?"),
                       {qlonglong(rowNumber)});
}

ItemTotals itemTotals(platform::AdoConnection& connection, const ScreenFilter& filter, const QString& itemName,
                      const QDateTime& now)
{
    ItemTotals totals;
    // Both sums use the same filter and the same now, because dineIn() subtracts one from the
    // other: 5 in all with 2 to take away leaves 3.
    totals.all = sumOf(connection, itemTotalQuery(filter, itemName, false, now));
    totals.takeAway = sumOf(connection, itemTotalQuery(filter, itemName, true, now));
    return totals;
}

QString itemTotalsText(const QString& itemName, const ItemTotals& totals)
{
    // The dine-in part is written even at zero, so two take-away portions alone read "0(內用)
    // 2(外帶)".
    QString text = itemName + QStringLiteral(": ") + vb::CStr(totals.dineIn()) + QStringLiteral("(內用)");
    if (totals.takeAway != 0)
        text += u' ' + vb::CStr(totals.takeAway) + QStringLiteral("(外帶)");
    return text;
}

}  // namespace kitchen_display
