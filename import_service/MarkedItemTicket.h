// The marked-item ticket that the import prints after each order: the main
// items that carry a modifier, with their set parts and modifiers, on the
// printer that the setting OFPrinter names (fmZANPrint.PrintMarkItem). The
// import calls it through this interface; the print form fills it in.
#pragma once

#include <QString>

namespace import_service {

class MarkedItemTicket {
public:
    virtual ~MarkedItemTicket() = default;
    // Prints the tickets of the open order orderPID whose item rows carry
    // orderTime; True when they were sent, False when the printer is not
    // installed or the order has no marked item.
    virtual bool PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime) = 0;
};

}  // namespace import_service
