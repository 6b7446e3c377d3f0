// ClosedAgain: what day-ends closed, closed again in a backup before it goes
// into the store. A backup taken before a day-end holds open the orders that
// day-end closed; put in as it is, they would be on the screens again and in
// the next day-end's export a second time. So every row
// a day-end closed (LOG/.closings of the installs that use the store,
// DayEndClosings) that the backup's copy holds open is closed as that
// day-end closed it: with its business date as OPDate. Rows are named by
// their numbers, which no store gives twice, so only those rows change; a
// row closed for good stays so.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace ClosedAgain {

// What was done of one day-end's closing.
struct DayEnd {
    QDate businessDate;
    qint64 heads = 0;  // ORDERH rows closed again
    qint64 items = 0;  // ORDERI rows closed again
};

struct Done {
    QList<DayEnd> dayEnds;       // those that closed a row again, by date
    QStringList unreadableIn;    // the records with lines that could not be read
};

// Closes again, in the copy (the store's key set in it), the rows the
// closings of the LOG folders for that key hold that the copy holds open.
// False, with the reason, when the copy refused it (nothing is then changed).
bool closeAgain(sqlite3* copy, const QStringList& logFolders, Done& done, QString& failure);

}  // namespace ClosedAgain
