// The statements of the kitchen order screen (see OrderScreenQuery.h).
#include "OrderScreenQuery.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>
#include <basBase.h>

namespace kitchen_display {
namespace {

// Table names the kitchen never cooks for unless NoSkip99 asks for them.
const QStringList kTables99 = {
    QStringLiteral("99號"), QStringLiteral("內用99號"), QStringLiteral("外帶99號"),
    QStringLiteral("內用  99"), QStringLiteral("外帶  99"),
};

// The day bounds of the time condition all pass through here, so they are bound in the one text
// form that StoredDateText gives.
QString dateParameter(const QDate& day)
{
    return basBase::StoredDateText(day);
}

// The conditions every statement of the screen shares: an open business day,
// no quick-checkout, refund or supplement rows, the kitchen and "99" filters.
void appendOpenRowConditions(Statement& statement, const ScreenFilter& filter)
{
    // This opens the WHERE clause, while the other conditions begin with "and"; it must therefore
    // be appended first to every statement.
    statement.sql += QStringLiteral(" WHERE OPDate is NULL"
                                    "   And TblName <> '快結' "
                                    "   And Price >= 0 "
                                    "   And KPort <> '補單'");
    if (filter.kitchenOnly)
        statement.sql += QStringLiteral("   and RefKPType in ('K')");
    if (!filter.showTable99) {
        for (const QString& table : kTables99) {
            // The parameters are matched by position, so each mark added to the text needs its
            // value added in the same step.
            statement.sql += QStringLiteral("   and  TblName <> ?");
            statement.parameters << table;
        }
    }
}

// Rows of earlier days, and rows of today whose order time lies before the
// bound; rows dated after today never.
void appendTimeCondition(Statement& statement, const QDateTime& now, const QString& timeBound, bool boundIncluded)
{
    // With now on the 10th, the bounds are the 10th and the 11th: a row of the 9th passes the
    // first test, a row of the 10th must also pass the time test, and a row of the 11th fails
    // both. Testing for "before tomorrow" instead of "equal to today" also keeps a date that
    // carries a time of day.
    statement.sql += boundIncluded
                         ? QStringLiteral(" and ( OrderDate < ? or ( OrderDate < ? and OrderTime <= ? ) )")
                         : QStringLiteral(" and ( OrderDate < ? or ( OrderDate < ? and OrderTime < ? ) )");
    statement.parameters << dateParameter(now.date()) << dateParameter(now.date().addDays(1)) << timeBound;
}

// The end of the current minute: a row of 12:30:10 shows from 12:30 on.
QString minuteBound(const QDateTime& now)
{
    // The bound depends on the minute alone, which lets ScreenStatements reuse a statement until
    // the minute turns.
    return vb::Format(now, QStringLiteral("hh:mm")) + QStringLiteral(":59");
}

void appendShownRowConditions(Statement& statement, const ScreenFilter& filter, const QDateTime& now)
{
    appendOpenRowConditions(statement, filter);
    // Qty is the ordered quantity before voids. Rows that are voided completely still come through
    // here and are dropped later by fillPage.
    statement.sql += QStringLiteral("   And ( UpdDate is NULL or UpdDate < FileDate )"
                                    "   And Qty > 0 ");
    appendTimeCondition(statement, now, minuteBound(now), false);
}

}  // namespace

QStringList posIDsFromSetting(const QString& posList)
{
    QString text = posList.toUpper();
    if (text.isEmpty())
        return {};
    // "pos1,pos2" gives POS1 and POS2, while ",pos1" stays one id because its only comma is at the
    // start. A blank after a comma stays part of the next id.
    if (text.indexOf(u',') > 0)
        return text.split(u',');
    return {text};
}

QString posFilterText(const QStringList& posIDs)
{
    QStringList quoted;
    // Each id is taken as a copy because replace() changes the string in place; A'B becomes
    // 'A''B'. No ids give an empty text.
    for (QString id : posIDs)
        quoted << u'\'' + id.replace(u'\'', QStringLiteral("''")) + u'\'';
    return quoted.join(u',');
}

Statement displayQuery(const ScreenFilter& filter, const QDateTime& now)
{
    Statement statement{QStringLiteral(" SELECT RNo, OrderDate, OrderTime, OrderPID, TblName, StoreID, KPort, ListNo, Qty, "
                                       "DelMark, ItemName, ItemType, Remark, RefKPType, KSMark, UpdDate  From ORDERI "),
                        {}};
    // The shared conditions come before the POS list so that their values precede the ids in the
    // parameter list.
    appendShownRowConditions(statement, filter, now);
    // Two ids give "POSID in (?,?)". Without ids the condition is left out, as an empty list in
    // brackets is not valid SQL.
    if (!filter.posIDs.isEmpty()) {
        QStringList marks;
        for (const QString& id : filter.posIDs) {
            marks << QStringLiteral("?");
            statement.parameters << id;
        }
        statement.sql += QStringLiteral("   and POSID in (") + marks.join(u',') + u')';
    }
    statement.sql += QStringLiteral(" Order By RNo");
    return statement;
}

Statement newRowQuery(const ScreenFilter& filter, const QDateTime& now)
{
    Statement statement{QStringLiteral(" SELECT max(RNo) as MaxRNo  From ORDERI"), {}};
    appendShownRowConditions(statement, filter, now);
    return statement;
}

Statement itemTotalQuery(const ScreenFilter& filter, const QString& itemName, bool takeAwayOnly, const QDateTime& now)
{
    Statement statement{QStringLiteral(" SELECT Sum(Qty) as SumQty  From ORDERI"), {}};
    appendOpenRowConditions(statement, filter);
    // Only rows without any UpdDate count, so the prepared rows that the panels still show are
    // left out of the total.
    statement.sql += QStringLiteral("   And ( UpdDate is NULL  )"
                                    "   And ItemName = ?");
    statement.parameters << itemName;
    // The total counts to the second, the panels to the minute: at 12:30:10 an order of 12:30:40
    // is already shown but is not yet in the total.
    appendTimeCondition(statement, now, vb::Format(now, QStringLiteral("hh:mm:ss")), true);
    if (takeAwayOnly)
        statement.sql += QStringLiteral("   And ServType = '外帶' ");
    return statement;
}

// Rebuilds only when the filter or the minute differs from the stored ones. The builder must not
// depend on the seconds, so itemTotalQuery cannot be used here. The result refers to the cached
// statement, which a later call may overwrite.
const Statement& ScreenStatements::current(Built& built, Builder build, const ScreenFilter& filter,
                                           const QDateTime& now)
{
    // The day is part of the number, so 12:30 today and 12:30 yesterday differ: 12:30 adds 750 to
    // the day's multiple of 1440. The initial -1 matches no present minute and forces the first
    // build.
    const qint64 minute = now.date().toJulianDay() * 24 * 60 + now.time().hour() * 60 + now.time().minute();
    if (built.minute != minute || !(built.filter == filter))
        built = {filter, minute, build(filter, now)};
    return built.statement;
}

const Statement& ScreenStatements::display(const ScreenFilter& filter, const QDateTime& now)
{
    // Each statement has its own cache entry, so alternating calls for display and newRows do not
    // displace each other.
    return current(display_, displayQuery, filter, now);
}

const Statement& ScreenStatements::newRows(const ScreenFilter& filter, const QDateTime& now)
{
    return current(newRows_, newRowQuery, filter, now);
}

long highestShownRowNumber(platform::AdoConnection& connection, const Statement& statement)
{
    platform::AdoRecordset rows = connection.execute(statement.sql, statement.parameters);
    if (rows.eof())
        return 0;
    // An aggregate query returns one row even when nothing matches; its maximum is then NULL and
    // counts as 0.
    return long(vb::Val(rows.value(QStringLiteral("MaxRNo"))));
}

}  // namespace kitchen_display
