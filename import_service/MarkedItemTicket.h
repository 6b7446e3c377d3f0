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
    // installed, the order has no marked item, or the tickets could not be
    // read or sent.
    virtual bool PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime) = 0;
    // Why the last False came: empty when the order simply had no marked
    // item (no fault: its line is in the activity log), else the reason.
    virtual QString lastFailure() const { return QStringLiteral("列印失敗"); }
};

}  // namespace import_service
