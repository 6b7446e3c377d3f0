// The ticket scenario of the printing run in which the kitchen changes an
// order while its marked-item tickets are owed: the ticket printer stops
// reading, an order of two tickets arrives and ZAN_PF reports its first
// ticket undelivered; then the order is moved to another table and given
// another time with the order screen's statements (改桌號, then the time
// button). Once the printer reads again each ticket prints once, under the
// order's new table and time.
#include "PrintRun.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace fault_injection {
namespace {

const QString kNewTable = QStringLiteral("內用88號");
const QString kNewTime = QStringLiteral("18:30:00");

}  // namespace

// The order of the file moved to kNewTable and its time set to kNewTime,
// as the order screen writes them; its new key, empty when it failed.
QString PrintRun::moveAndRetime(const QString& order)
{
    if (!openStore())
        return {};
    QSqlQuery head(db_);
    head.prepare(QStringLiteral("SELECT OrderPID, TblSeq FROM ORDERH WHERE Remark = ? AND OPDate IS NULL"));
    head.addBindValue(order);
    if (!head.exec() || !head.next()) {
        problem(QStringLiteral("moved order: the head of %1 could not be read: %2").arg(order, head.lastError().text()));
        return {};
    }
    const QString oldKey = head.value(0).toString();
    const QString newKey = kNewTable + u'-' + head.value(1).toString();
    const QList<std::pair<QString, QVariantList>> statements = {
        {QStringLiteral("UPDATE ORDERH SET TblName = ?, OrderPID = ? WHERE OPDate IS NULL AND OrderPID = ?"),
         {kNewTable, newKey, oldKey}},
        {QStringLiteral("UPDATE ORDERI SET TblName = ?, OrderPID = ?, ServType = '' WHERE OPDate IS NULL AND OrderPID = ?"),
         {kNewTable, newKey, oldKey}},
        {QStringLiteral("UPDATE ORDERI SET OrderTime = ? WHERE OPDate IS NULL AND OrderPID = ?"), {kNewTime, newKey}},
    };
    for (const auto& [sql, values] : statements) {
        QSqlQuery change(db_);
        change.prepare(sql);
        for (const QVariant& value : values)
            change.addBindValue(value);
        if (!change.exec()) {
            problem(QStringLiteral("moved order: %1 could not be changed: %2").arg(order, change.lastError().text()));
            dbOpen_ = false;
            return {};
        }
    }
    return newKey;
}

void PrintRun::orderMovedWhilePrinterAway()
{
    const DropFile file = makeMarkedFile(random_, fileIndex_++, 2);
    const QString order = file.upperName();
    const int reportedBefore = countInServiceLogs(QStringLiteral("出單錯誤:"));
    ticketPrinter_.stopReading();
    QString newKey;
    if (!dropFile(file) || !awaitCommit(file, 20000))
        problem(QStringLiteral("moved order: %1 was not imported").arg(order));
    else if (!pumpUntil([&] { return countInServiceLogs(QStringLiteral("出單錯誤:")) > reportedBefore; }, 20000))
        problem(QStringLiteral("moved order: the undelivered ticket of %1 was not reported").arg(order));
    else
        newKey = moveAndRetime(order);
    if (!newKey.isEmpty())
        note(QStringLiteral("%1 moved to %2 and its time set to %3 while its tickets are owed").arg(order, newKey, kNewTime));
    ticketPrinter_.resumeReading();
    if (!pumpUntil([&] { return ticketsOwed() == 0; }, 60000))
        problem(QStringLiteral("moved order: the tickets of %1 still owed a minute after the printer read again").arg(order));
    pump(2000);
    countTickets({order}, ticketPaper_, figures_.movedOrder);
}

}  // namespace fault_injection
