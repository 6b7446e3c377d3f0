// LOG/.closings, one line a day-end's closing (see DayEndClosings.h).
#include "DayEndClosings.h"

#include "RecordLines.h"

#include <Paths.h>

#include <algorithm>

namespace DayEndClosings {
namespace {

// Read by whoever opens the file.
const QString kHeading =
    QStringLiteral("# 每行一次日結轉: StoreKey, 營業日(OPDate), 日結的ORDERH.RNo, 日結的ORDERI.RNo, 筆數");

// Used both to write the date and to read it back, so lines already in the file no longer parse if
// it changes.
const QString kDateForm = QStringLiteral("yyyy-MM-dd");

}  // namespace

// Each number starts as a run of its own and ofRuns joins them, so 3, 1, 2, 2 becomes the single
// run 1-3 and a duplicate counts once.
RowNumbers RowNumbers::of(QList<qint64> numbers)
{
    QList<std::pair<qint64, qint64>> runs;
    for (const qint64 number : numbers)
        runs.append({number, number});
    return ofRuns(std::move(runs));
}

RowNumbers RowNumbers::ofRuns(QList<std::pair<qint64, qint64>> runs)
{
    // The loop compares a run with the last one made and no other, which needs rising order. Runs
    // that overlap or touch are joined: 5-7, 1-4 and 6-6 sort to 1-4, 5-7, 6-6; 5 touches 4,
    // giving 1-7, and 6-6 lies inside that, where max keeps the 7.
    std::sort(runs.begin(), runs.end());
    RowNumbers made;
    for (const auto& [first, last] : runs) {
        if (!made.runs_.isEmpty() && first <= made.runs_.last().second + 1)
            made.runs_.last().second = std::max(made.runs_.last().second, last);
        else
            made.runs_.append({first, last});
    }
    return made;
}

// Stricter than ofRuns: the runs must already rise without overlap, and nothing is sorted or
// merged. Empty text is a valid empty set. On false, numbers may still hold the runs read before
// the bad one.
bool RowNumbers::parse(const QString& text, RowNumbers& numbers)
{
    numbers = {};
    if (text.isEmpty())
        return true;
    for (const QString& run : text.split(u',')) {
        const QStringList ends = run.split(u'-');
        bool firstOk = false, lastOk = false;
        const qint64 first = ends.value(0).toLongLong(&firstOk);
        const qint64 last = ends.value(ends.size() - 1).toLongLong(&lastOk);
        if (ends.size() > 2 || !firstOk || !lastOk || first <= 0 || last < first ||
            (!numbers.runs_.isEmpty() && first <= numbers.runs_.last().second))
            return false;
        numbers.runs_.append({first, last});
    }
    return true;
}

QString RowNumbers::text() const
{
    QStringList parts;
    for (const auto& [first, last] : runs_)
        parts << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
    return parts.join(u',');
}

bool RowNumbers::contains(qint64 number) const
{
    // The runs rise and do not overlap, so their last numbers rise too and can be searched. This
    // finds the first run that ends at or after number: in 1-540,545 the number 542 lands on 545,
    // which starts above it, so the answer is false.
    const auto run = std::lower_bound(runs_.cbegin(), runs_.cend(), number,
                                      [](const std::pair<qint64, qint64>& run, qint64 n) { return run.second < n; });
    return run != runs_.cend() && run->first <= number;
}

qint64 RowNumbers::count() const
{
    qint64 rows = 0;
    // Both ends belong to a run: 1-540,545 holds 540 + 1 = 541 rows.
    for (const auto& [first, last] : runs_)
        rows += last - first + 1;
    return rows;
}

QString pathIn(const QString& logFolder)
{
    return platform::Paths::join(logFolder, QStringLiteral(".closings"));
}

bool append(const QString& logFolder, const Closing& closing, QString& error)
{
    return RecordLines::append(pathIn(logFolder), kHeading,
                               {closing.storeKey, closing.businessDate.toString(kDateForm), closing.heads.text(),
                                closing.items.text(), QString::number(closing.heads.count() + closing.items.count())},
                               error);
}

Record read(const QString& logFolder)
{
    Record record;
    for (const QStringList& fields : RecordLines::read(pathIn(logFolder))) {
        Closing closing;
        closing.businessDate = QDate::fromString(fields.value(1), kDateForm);
        bool counted = false;
        const qint64 rows = fields.value(4).toLongLong(&counted);
        // The count ends the line: a line cut anywhere before its end (or
        // within the count) says fewer rows than its runs hold.
        if (fields.size() != 5 || !closing.businessDate.isValid() || !RowNumbers::parse(fields[2], closing.heads) ||
            !RowNumbers::parse(fields[3], closing.items) || !counted ||
            rows != closing.heads.count() + closing.items.count()) {
            // A bad line is counted and skipped, so the lines after it are still read.
            ++record.unreadableLines;
            continue;
        }
        closing.storeKey = fields[0];
        record.closings.append(closing);
    }
    return record;
}

}  // namespace DayEndClosings
