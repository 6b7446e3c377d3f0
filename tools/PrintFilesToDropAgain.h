// The print files whose orders a restored store lacks: those in an install's
// LOG folder whose order was made after the backup was taken and whose
// ticket (the print file they are the order of) has no order in the store,
// each ticket named once. Dropped into a POS folder again, each becomes an
// order once, with its own date and time.
//
// What proves it is LOG/.orders (PrintFileOrders): the order each file
// became, by its head row number, which no store gives twice. An order was
// made after the backup when its number is above the highest the backup
// had given; the store holds it when it has a head row of that number. So a
// file imported before the backup is never named, whatever became of its
// order since (a day-end and the clean-up of closed orders took it away
// before the backup), nor is a file imported after the restore, nor a file
// whose ticket is in the store under another copy (a file dropped again
// after an earlier restore). Of a ticket LOG holds in several copies, the
// first one is named.
#pragma once

#include <QString>
#include <QStringList>

namespace PrintFilesToDropAgain {

struct Judged {
    // The paths to put into a POS folder again, by their orders' age.
    QStringList lacking;
    // Files LOG/.orders says nothing of (filed before it was kept), where
    // orders made after the backup may be among them; not named.
    QStringList unjudged;
};

// The files of programFolder's LOG for the store at storePath (read as it
// is, with its log), restored from a backup whose highest order number
// (ORDERH's counter) was backupsLastOrder.
Judged judge(const QString& storePath, const QString& programFolder, qint64 backupsLastOrder);

}  // namespace PrintFilesToDropAgain
