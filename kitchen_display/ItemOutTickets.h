// ItemOutTickets: the two small tickets the dish-out screen prints straight
// to the port printer (an ESC/POS receipt printer on LPT1, past the print
// system): the item ticket of one served row and the take-away packing slip
// "<打包單>" of a whole order. Text is CP950; every line ends CR LF.
//
// Before writing, each ticket checks what it needs (the item ticket: the
// printer "CPrinter" is installed; both: the port opens). Without
// "CPrinter" the pass prints no item tickets, which only the activity log
// notes. A ticket that is due but cannot be printed otherwise is written to
// the activity log and told in a box, so the pass knows the dish left
// without its ticket. Nothing written here changes the store: a served row
// stays served whatever printed.
#pragma once

#include <AdoConnection.h>

#include <QByteArray>
#include <QString>

namespace ZAN {

class ItemOutTickets {
public:
    explicit ItemOutTickets(platform::AdoConnection connection);

    // The item ticket of the ORDERI row. False when nothing was printed: a
    // row fully voided (nothing to hand out, nothing told), no "CPrinter"
    // (logged only), an unusable port or a failure on the way (each logged
    // and told).
    bool LPTKPortItem(long rno, const QString& port);
    // The packing slip of the open order. False when it did not print to
    // its end (logged and told).
    bool TM_LPTpack(const QString& orderKey, const QString& port);

    // The printer whose presence the item ticket needs.
    static QString TicketPrinter() { return QStringLiteral("CPrinter"); }
    // Between the printer's initialise and the slip; the printer needs it.
    int initialiseWaitMs = 500;

private:
    bool portUsable(const QString& port);
    void tellMissing(const QString& text, int style);
    QByteArray itemTicket(long rno, bool& printable);

    platform::AdoConnection connection_;
};

}  // namespace ZAN
