// The marked-item ticket that the import prints after each order: the main
// items that carry a modifier, with their set parts and modifiers, on the
// printer that the setting OFPrinter names (fmZANPrint.PrintMarkItem). The
// import calls it through this interface; the print form fills it in.
#pragma once

#include <QString>
#include <functional>

namespace import_service {

class MarkedItemTicket {
public:
    // Told each ticket as soon as the printer took it: its number in the
    // order (from 1) and whether it is the order's last. An error it throws
    // ends the order's printing there and reaches the caller.
    using TicketTaken = std::function<void(int ticket, bool last)>;

    virtual ~MarkedItemTicket() = default;
    // Prints the tickets of the open order orderPID whose item rows carry
    // orderTime, from the ticket after the first ticketsTaken on (those the
    // printer took before; the order's last ticket still ends with the
    // buzzer). True when they were sent, or none was left; False when the
    // printer is not installed, the order has no marked item, or the tickets
    // could not be read or sent (a ticket that failed is not followed by the
    // order's later ones).
    virtual bool PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime,
                               int ticketsTaken, const TicketTaken& taken) = 0;
    // The whole order.
    bool PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime)
    {
        return PrintMarkItem(printer, orderPID, orderTime, 0, {});
    }
    // Why the last False came: empty when the order simply had no marked
    // item (no fault: its line is in the activity log), else the reason.
    virtual QString lastFailure() const { return QStringLiteral("列印失敗"); }
};

}  // namespace import_service
