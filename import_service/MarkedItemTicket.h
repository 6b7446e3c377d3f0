// The marked-item ticket that the import prints after each order: the main
// items that carry a modifier, with their set parts and modifiers, on the
// printer that the setting OFPrinter names (fmZANPrint.PrintMarkItem). The
// import calls it through this interface; the print form fills it in.
//
// A ticket prints ORDERI rows named by their own row numbers (RNo), never
// by the order key and time they carried when the order came in: the
// kitchen may move the order to another table, change its time or close the
// day before the ticket prints, and the rows keep their numbers through all
// of it. The ticket shows the rows' key and time as they are when it prints.
#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace import_service {

// The mark (ORDERI.KPort) of the rows a marked-item ticket prints.
inline const QString kMarkedItemPort = QStringLiteral("P*");

class MarkedItemTicket {
public:
    // Told each ticket as soon as the printer took it: its number in the
    // order (from 1) and whether it is the order's last. An error it throws
    // ends the order's printing there and reaches the caller.
    using TicketTaken = std::function<void(int ticket, bool last)>;

    virtual ~MarkedItemTicket() = default;
    // Prints the tickets of one order's marked rows (their RNo, in print
    // order), from the ticket after the first ticketsTaken on (those the
    // printer took before; the order's last ticket still ends with the
    // buzzer). True when they were sent, or none was left; False when the
    // printer is not installed, or the rows could not be read or the tickets
    // not sent (a ticket that failed is not followed by the order's later
    // ones); lastFailure then says why.
    virtual bool PrintMarkItem(const QString& printer, const QList<qint64>& itemRows, int ticketsTaken,
                               const TicketTaken& taken) = 0;
    // Why the last False came.
    virtual QString lastFailure() const { return QStringLiteral("列印失敗"); }
};

}  // namespace import_service
