// DroppedAgain: a print file put into a POS folder again to bring back an
// order the store lost, as restore-store.sh advises after a backup went in.
//
// It is known by what proves it: its bytes are those of the file of its
// name in LOG, and the store (of the same key) holds none of the orders
// LOG/.orders gives that file's ticket (PrintFileOrders), every line of it
// counted, also those whose files a manager has tidied out of LOG. Its order
// is then that ticket's order again, as it was: it takes the date and time
// the ticket's first order had, not the time the copy was made, and the
// print file's own name (the name its POS gave it, not the name of the copy
// in LOG); its line in LOG/.orders names that ticket, so that a later
// restore names the ticket once, however many copies of it LOG holds. It
// takes the key (table text and number) the ticket's first order had, which
// the kitchen's tickets print, where no open order holds that key now. It
// prints none of its marked-item tickets again: the kitchen has them from
// the ticket's first import. A file of the same bytes whose ticket's order
// the store holds is a new order of its own, as every drop is, and prints
// its tickets.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace import_service::DroppedAgain {

struct Found {
    bool again = false;
    QString ticket;     // the name in LOG of the print file it is the order of
    QString ownName;    // the name the POS gave that print file
    QString orderDate;  // the ticket's first order's date and time ("" where
    QString orderTime;  // LOG/.orders does not keep them)
    QString orderKey;   // the ticket's first order's key, as its tickets print it ("": not kept)
    QDateTime written;  // when the POS wrote the ticket's file (its time in LOG)
};

// The file of upperName with these bytes, for the store of the key. Asks
// the store (gCnn) only when LOG holds a file of its name with its bytes;
// an error of the store's is thrown, as any statement's of the import.
Found look(const QString& logFolder, const QString& upperName, const QByteArray& bytes, const QString& storeKey);

}  // namespace import_service::DroppedAgain
