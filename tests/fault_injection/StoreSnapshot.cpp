/*
 * Reads the store through the sqlite3 command-line program and turns its output into sets and
 * maps, so that two moments of the store can be compared. The comparisons run from the earlier
 * snapshot to the later one: what was added since is ignored, and only losses count.
 */
#include "StoreSnapshot.h"

#include "Processes.h"

#include <QStringList>

namespace fault_injection {
namespace {

// One line per value: kind|key|value.
const QString kSnapshotSql = QStringLiteral(
    "SELECT 'order', RNo, '' FROM ORDERH; "
    "SELECT 'seq', name, seq FROM sqlite_sequence; "
    "SELECT 'no', NoType || '/' || NoCode || '/' || NoBy, NoNext FROM xxNO WHERE NoNext IS NOT NULL;");

int lowerLater(const QHash<QString, qint64>& before, const QHash<QString, qint64>& later)
{
    int lower = 0;
    // A key missing later reads as 0, so a counter that stood at 12 and is gone counts as lower.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        lower += later.value(it.key()) < it.value() ? 1 : 0;
    return lower;
}

CommandResult sqlite3Says(const QString& storeFile, const QString& sql)
{
    return runCommand(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), storeFile, sql});
}

}  // namespace

QString storeSays(const QString& storeFile, const QString& sql)
{
    const CommandResult said = sqlite3Says(storeFile, sql);
    return said.ok ? said.output.trimmed() : QString();
}

StoreSnapshot StoreSnapshot::of(const QString& storeFile)
{
    StoreSnapshot snapshot;
    const CommandResult said = sqlite3Says(storeFile, kSnapshotSql);
    // A failed read leaves the snapshot empty with read false; as the later one it would make
    // every order look gone, so read must be checked first.
    if (!said.ok)
        return snapshot;
    snapshot.read = true;
    for (const QString& line : said.output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString kind = line.section(u'|', 0, 0);
        // The key is all between the first and last bar: "no|A|B|7" gives "A|B" and 7.
        const QString key = line.section(u'|', 1, -2);
        const qint64 value = line.section(u'|', -1).toLongLong();
        if (kind == u"order")
            snapshot.orders.insert(key.toLongLong());
        else if (kind == u"seq")
            snapshot.sequences.insert(key, value);
        else if (kind == u"no")
            snapshot.nextNumbers.insert(key, value);
    }
    return snapshot;
}

int StoreSnapshot::ordersGone(const StoreSnapshot& later) const
{
    return int((orders - later.orders).size());
}

int StoreSnapshot::numbersGoneBack(const StoreSnapshot& later) const
{
    return lowerLater(sequences, later.sequences) + lowerLater(nextNumbers, later.nextNumbers);
}

}  // namespace fault_injection
