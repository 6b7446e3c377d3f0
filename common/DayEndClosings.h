// DayEndClosings: what each day-end closed, kept in LOG/.closings beside the
// record of which order each print file became (PrintFileOrders), in the
// form of LOG's records (RecordLines).
//
// Once a day-end's closing is committed, ZAN writes its line: the store's
// key, the business date it stamped (OPDate), and the row numbers of the
// order heads (ORDERH.RNo) and items (ORDERI.RNo) it closed, as runs of
// numbers ("1-540,545"), and how many rows they are, which tells a whole
// line from one cut short. Row numbers are never handed out twice once
// committed, and a row once closed is closed for good, so the lines stay
// true whatever becomes of the store's rows: the clean-up of closed rows
// (the day-end's own, or a manager's DELETE of every closed row) takes the
// rows, not this proof. A restore goes by it: a backup taken before a
// day-end holds open what that day-end closed, and the print files of the
// orders it closed are not to be dropped again (their day is in its
// export).
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace DayEndClosings {

// Row numbers as runs of consecutive numbers, in rising order.
class RowNumbers {
public:
    RowNumbers() = default;
    // From numbers in any order.
    static RowNumbers of(QList<qint64> numbers);
    // From runs (first and last of each) in any order.
    static RowNumbers ofRuns(QList<std::pair<qint64, qint64>> runs);
    // From their text ("1-540,545"); false where it is none.
    static bool parse(const QString& text, RowNumbers& numbers);

    QString text() const;
    bool contains(qint64 number) const;
    qint64 count() const;
    const QList<std::pair<qint64, qint64>>& runs() const { return runs_; }

private:
    QList<std::pair<qint64, qint64>> runs_;  // first and last of each run
};

struct Closing {
    QString storeKey;    // the store's own key (StoreSchema::storeKey)
    QDate businessDate;  // the OPDate it stamped
    RowNumbers heads;    // ORDERH.RNo
    RowNumbers items;    // ORDERI.RNo
};

struct Record {
    QList<Closing> closings;  // in the order they were written
    int unreadableLines = 0;  // cut short or garbled
};

// LOG/.closings of the LOG folder.
QString pathIn(const QString& logFolder);

// Appends the closing's line, on disk before it returns; false (and why)
// when it could not be written.
bool append(const QString& logFolder, const Closing& closing, QString& error);

// The record as LOG/.closings holds it now (none where there is no file).
Record read(const QString& logFolder);

}  // namespace DayEndClosings
