/*
 * Writes the kitchen's changes to whole orders, and to one dish across orders, into ORDERH and
 * ORDERI. The statements touch only rows whose OPDate is NULL, so closed rows keep their values. A
 * row's state lies in two columns: UpdDate is NULL while new, a fixed past date once prepared and
 * the real time once served, and KSMark holds the time of marking. For a move, openOrderSeq reads
 * the number that OrderKeyOf joins to the table text.
 */
#include "OrderChanges.h"

#include "VbRuntime.h"

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <Clock.h>

namespace ZAN {
namespace {

// The default reads the clock at the call; a caller that stores or compares the same moment twice
// passes its own reading instead.
QString timeOfMarking(const QDateTime& now = platform::Clock::now())
{
    return vb::Format(now, QStringLiteral("hh:mm:ss"));
}

// Its two placeholders come after those of the SET part, so key and time follow the new values in
// the parameter list.
const QString kOpenGroup = QStringLiteral(" WHERE OPDate IS NULL AND OrderPID = ? AND OrderTime = ?");

}  // namespace

OrderChanges::OrderChanges(platform::AdoConnection connection, QString stationList)
    : connection_(std::move(connection)), stationList_(std::move(stationList))
{
}

QString OrderChanges::stationClause() const
{
    // An empty list means no station filter at all, not an empty result. "'K'" gives " AND
    // RefKPType IN ('K')".
    return stationList_.isEmpty() ? QString() : QStringLiteral(" AND RefKPType IN (") + stationList_ + u')';
}

void OrderChanges::markPrepared(const QString& orderKey, const QString& orderTime)
{
    // Rows already prepared or served have an UpdDate and are passed over, so repeating the call
    // does not renew their time.
    connection_.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?, KSMark = ?") + kOpenGroup +
                            QStringLiteral(" AND UpdDate IS NULL") + stationClause(),
                        {PreparedDate(), timeOfMarking(), orderKey, orderTime});
}

void OrderChanges::markServed(const QString& orderKey, const QString& orderTime)
{
    // The mark and the serving time are one moment of the program's clock.
    const QDateTime now = platform::Clock::now();
    platform::inOneTransaction(connection_, [&] {
        // Only blank marks are filled, so a row prepared earlier keeps the time at which it was
        // prepared.
        connection_.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ?") + kOpenGroup +
                                QStringLiteral(" AND KSMark = ''") + stationClause(),
                            {timeOfMarking(now), orderKey, orderTime});
        // No test on UpdDate here: prepared rows carry the fixed date and must get the real
        // serving time too.
        connection_.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ?") + kOpenGroup + stationClause(),
                            {now, orderKey, orderTime});
    });
}

std::optional<QString> OrderChanges::PickupTimeFromEntry(const QString& typed)
{
    // Four digits: a number test alone would let "1e10" or " 930" through.
    if (typed.size() != 4)
        return std::nullopt;
    // Compared with the plain digits 0 to 9, because QChar::isDigit would also accept the digits
    // of other scripts.
    for (QChar c : typed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const QString hours = typed.left(2), minutes = typed.right(2);
    if (vb::Val(hours) > 23 || vb::Val(minutes) > 59)
        return std::nullopt;
    // "0930" becomes "09:30:00"; "2400" was refused above for its hour and "1260" for its minutes.
    return hours + u':' + minutes + QStringLiteral(":00");
}

void OrderChanges::changePickupTime(const QString& orderKey, const QString& orderTime, const QString& newTime)
{
    // No station filter, so the whole group moves together. Afterwards it is found only under
    // newTime, and a caller still holding the old time matches nothing.
    connection_.execute(QStringLiteral("UPDATE ORDERI SET OrderTime = ?") + kOpenGroup,
                        {newTime, orderKey, orderTime});
}

std::optional<QString> OrderChanges::openOrderSeq(const QString& orderKey)
{
    platform::AdoRecordset head =
        connection_.execute(QStringLiteral("SELECT TblSeq FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ?"), {orderKey});
    if (head.eof())
        return std::nullopt;
    return vb::CStr(head.value(0));
}

QString OrderChanges::OrderKeyOf(const QString& tableText, const QString& seq)
{
    return tableText + u'-' + seq;
}

bool OrderChanges::moveToTable(const QString& orderKey, const QString& tableText, const QString& seq,
                               const QString& serviceKind, QString& newKey)
{
    const QString key = OrderKeyOf(tableText, seq);
    bool moved = false;
    platform::inOneTransaction(connection_, [&] {
        // The import gives each open order a key of its own; a move must not
        // make two open orders one (their rows could never be told apart).
        if (key != orderKey) {
            // Both tables are searched, so a key that survives only on open item rows counts as
            // taken too. Without the test above, an order keeping its key would find itself here.
            platform::AdoRecordset taken = connection_.execute(
                QStringLiteral("SELECT 1 FROM ORDERH WHERE OPDate IS NULL AND OrderPID = ? "
                               "UNION ALL SELECT 1 FROM ORDERI WHERE OPDate IS NULL AND OrderPID = ?"),
                {key, key});
            // This leaves only the lambda, before either update; moved stays false and carries the
            // refusal out.
            if (!taken.eof())
                return;
        }
        connection_.execute(
            QStringLiteral("UPDATE ORDERH SET TblName = ?, OrderPID = ? WHERE OPDate IS NULL AND OrderPID = ?"),
            {tableText, key, orderKey});
        connection_.execute(QStringLiteral("UPDATE ORDERI SET TblName = ?, OrderPID = ?, ServType = ? "
                                           "WHERE OPDate IS NULL AND OrderPID = ?"),
                            {tableText, key, serviceKind, orderKey});
        moved = true;
    });
    // Set on refusal as well, so a caller may use newKey only when the result is true.
    newKey = key;
    return moved;
}

long OrderChanges::markItemPrepared(const QString& itemName)
{
    const QDateTime now = platform::Clock::now();
    long affected = 0;
    // The brackets keep the OR from loosening the other conditions. At 10:00:00 a row of yesterday
    // for 18:00:00 still counts as due, through its date.
    connection_.execute(
        QStringLiteral("UPDATE ORDERI SET UpdDate = ?, KSMark = ? WHERE OPDate IS NULL AND (UpdDate IS NULL) "
                       "AND ItemName = ? AND TblName <> '快結' AND Price >= 0 AND KPort <> '補單' AND Qty > 0") +
            stationClause() + QStringLiteral(" AND (OrderTime < ? OR OrderDate < ?)"),
        {PreparedDate(), timeOfMarking(now), itemName, timeOfMarking(now), now.date()},
        &affected);
    return affected;
}

}  // namespace ZAN
