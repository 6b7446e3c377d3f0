// LOG/.orders, one line an order (see PrintFileOrders.h), in the form of
// LOG's records (RecordLines).
#include "PrintFileOrders.h"

#include "RecordLines.h"

#include <Paths.h>
#include <basBase.h>

#include <QRegularExpression>

namespace PrintFileOrders {
namespace {

// Read by whoever opens the file.
const QString kHeading =
    QStringLiteral("# 每行一張訂單: StoreKey, ORDERH.RNo, 轉入檔名, LOG檔名, 出單(LOG檔名), 訂單日期, 桌次(ORDERH.OrderPID), 點單時間");

// Lines written before the order's key was kept have no field for it.
constexpr qsizetype kFieldsWithoutKey = 7;
constexpr qsizetype kFields = 8;
// What a line with the key writes for a date, key or time it does not know
// (the filing's line knows none): no field of those is ever empty there, so
// that a line cut short just after a tab never reads as a whole line of the
// older form, whose filing lines end in an empty date and time. No date,
// key or time is "-" alone.
const QString kNotKnown = QStringLiteral("-");

QString written(const QString& field)
{
    return field.isEmpty() ? kNotKnown : field;
}

QString readBack(const QString& field)
{
    return field == kNotKnown ? QString() : field;
}

// The time of day ends the line: written whole, or (with the date) not at
// all where the filing wrote the line.
bool endsWhole(const QString& date, const QString& time)
{
    static const QRegularExpression timeOfDay(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    return time.isEmpty() ? date.isEmpty() : timeOfDay.match(time).hasMatch();
}

}  // namespace

QString logFolder(const QString& programFolder)
{
    const QString found = platform::Paths::findNoCase(programFolder, QStringLiteral("LOG"));
    return found.isEmpty() ? platform::Paths::join(programFolder, QStringLiteral("LOG")) : found;
}

QString pathIn(const QString& logFolder)
{
    return platform::Paths::join(logFolder, QStringLiteral(".orders"));
}

bool append(const QString& logFolder, const Entry& entry, QString& error)
{
    return RecordLines::append(pathIn(logFolder), kHeading,
                               {entry.storeKey, QString::number(entry.order), entry.name, entry.filed, entry.ticket,
                                written(entry.orderDate), written(entry.orderKey), written(entry.orderTime)},
                               error);
}

Record readRecord(const QString& logFolder)
{
    Record record;
    for (const QStringList& fields : RecordLines::read(pathIn(logFolder))) {
        bool numbered = false;
        Entry entry;
        entry.order = fields.value(1).toLongLong(&numbered);
        bool formed = false;
        if (fields.size() == kFields) {
            formed = !fields[5].isEmpty() && !fields[6].isEmpty() && !fields[7].isEmpty();
            entry.orderDate = readBack(fields[5]);
            entry.orderKey = readBack(fields[6]);
            entry.orderTime = readBack(fields[7]);
        } else if (fields.size() == kFieldsWithoutKey) {
            formed = true;
            entry.orderDate = fields[5];
            entry.orderTime = fields[6];
        }
        if (!formed || !numbered || entry.order <= 0 || !endsWhole(entry.orderDate, entry.orderTime)) {
            ++record.unreadableLines;
            // The name in LOG is whole where a field follows it.
            if (fields.size() > 4 && !fields[3].isEmpty())
                record.namedByUnreadableLines.insert(fields[3]);
            continue;
        }
        entry.storeKey = fields[0];
        entry.name = fields[2];
        entry.filed = fields[3];
        entry.ticket = fields[4];
        record.entries.insert(entry.filed, entry);
    }
    return record;
}

QHash<QString, Entry> read(const QString& logFolder)
{
    return readRecord(logFolder).entries;
}

QString nameBeside(const QString& upperName, const QDateTime& now, int count)
{
    return basBase::GetFileNameNoExt(upperName) + u'_' + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           (count > 1 ? u'_' + QString::number(count) : QString()) + u'.' + basBase::GetFileExt(upperName);
}

QString droppedName(const QString& nameInLog)
{
    static const QRegularExpression beside(QStringLiteral("_\\d{8}-\\d{6}(_\\d+)?(?=\\.[^.]*$|$)"));
    QString name = nameInLog;
    const QRegularExpressionMatch added = beside.match(name);
    return added.hasMatch() ? name.remove(added.capturedStart(), added.capturedLength()) : name;
}

QString printFileName(const QHash<QString, Entry>& entries, const Entry& entry)
{
    const auto ticket = entries.constFind(entry.ticket);
    if (ticket != entries.cend() && ticket->ticket == ticket->filed && !ticket->name.isEmpty())
        return ticket->name;
    return entry.ticket.isEmpty() ? entry.name : entry.ticket;
}

}  // namespace PrintFileOrders
