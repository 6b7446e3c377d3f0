// The print files whose orders a restored store lacks: those in an install's
// LOG folder whose order was made after the backup was taken and whose
// ticket (the print file they are the order of) has no order in the store,
// each ticket named once. Dropped into a POS folder again, each becomes an
// order once, as it was: its date, time and name, and the key its tickets
// print where no open order of the store holds it.
//
// What proves it is LOG/.orders (PrintFileOrders): the order each file
// became, by its head row number, which no store gives twice. An order was
// made after the backup when its number is above the highest the backup
// had given; the store holds it when it has a head row of that number.
// Every line counts, also those whose files a manager has tidied out of LOG:
// a ticket the store holds an order of, under any copy, is never named. So a
// file imported before the backup is never named, whatever became of its
// order since (a day-end and the clean-up of closed orders took it away
// before the backup), nor is a file imported after the restore, nor a file
// whose ticket is in the store under another copy (a file dropped again
// after an earlier restore). Of a ticket LOG holds in several copies, its
// own file is named, or else the copy of its first order.
//
// A ticket whose order a day-end closed (LOG/.closings, DayEndClosings) is
// not named either: its day is in that day-end's export (which head office
// has where ZAN sent it), and the restore closed again what the backup held
// open of it (ClosedAgain).
//
// A print file in LOG without a whole line in LOG/.orders (its line cut
// short by a full disk or a power cut, or left out, or spoilt by a hand
// edit) filed while the record was kept cannot be judged: it is named apart,
// with every file of the same bytes that would have been named (it may be a
// copy of that print file whose order the store holds). Files filed before
// the record was kept are only counted, where the backup is older than it.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace PrintFilesToDropAgain {

struct Judged {
    // The paths to put into a POS folder again, by their orders' age.
    QStringList lacking;
    // Of those, the ones whose key (as the kitchen's tickets print it) an
    // open order of the store holds: dropped again, each takes a new key.
    QMap<QString, QString> keyTaken;
    // The paths whose orders cannot be judged (above): their orders may
    // have been made after the backup.
    QStringList notJudged;
    // Print files filed before LOG/.orders was kept, where the backup is
    // older than its first line: orders after the backup may be among them.
    int filedBeforeTheRecord = 0;
    // Print files of orders made after the backup that a day-end closed,
    // not named: how many, by the day-end's business date.
    QMap<QDate, int> closedByDayEnds;
};

// The files of an install's LOG folder, log (PrintFileOrders::logFolder),
// for the store at storePath (read as it is, with its log), restored from a
// backup whose highest order number (ORDERH's counter) was backupsLastOrder.
Judged judge(const QString& storePath, const QString& log, qint64 backupsLastOrder);

}  // namespace PrintFilesToDropAgain
