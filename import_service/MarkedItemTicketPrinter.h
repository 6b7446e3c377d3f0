// The marked-item ticket on the print form fmZANPrint (fmZANPrint.
// PrintMarkItem, ZAN_PF's own addition to the form): after an order is
// imported, each main item that carries a modifier (its ORDERI rows marked
// KPort "P*") gets a ticket of its own with its set parts and modifiers on
// the ticket printer; the last ticket ends with the printer's buzzer.
//
// One ticket (twips, printer fonts by name):
//   桌次:<order key>                      Arial 12 bold, 50 below the top, an empty line after
//   點單:<order time> <RefCheckNo>        Arial 12
//   ------------------- rule to x = 3650, 50 lower
//   <qty> | <item>                        Arial 14, a table "^650|<3000;" per row;
//         |     <set part / modifier>     set parts and modifiers behind four blanks,
//   ------------------- rule              modifiers without a quantity
//   列印時間: hh:mm:ss                    Arial 12, 50 lower
//   C                                     the buzzer, in the printer font "control" (last ticket)
// On an ESC/POS printer the "control" C becomes the printer's buzzer command
// and the ticket is a raw job; on a CUPS queue it is drawn.
//
// Each ticket is a print job of its own, and the caller hears of each the
// printer took before the next is sent, so that an order the printer stopped
// taking in its middle can go on later from the ticket that failed: that
// ticket prints again whole, those before it never again. The order key and
// time on a ticket are those its rows carry when it prints.
#pragma once

#include "MarkedItemTicket.h"
#include "MarkedRows.h"

#include <QList>
#include <QString>

namespace import_service {

class MarkedItemTicketPrinter : public MarkedItemTicket {
public:
    // Loads the print form on first use (its load step prepares its print
    // document). False when the printer is not installed, the rows could not
    // be read or none of them is in the store any more, or a ticket could not
    // be sent (the error log has the step; lastFailure the reason).
    bool PrintMarkItem(const QString& printer, const QList<qint64>& itemRows, int ticketsTaken,
                       const TicketTaken& taken) override;
    // The whole open order under its key and time. False also when it has
    // no marked item: "無法讀取點單明細檔:" with the key and time in the
    // activity log, and lastFailure empty (no fault).
    bool PrintMarkItem(const QString& printer, const QString& orderPID, const QString& orderTime);
    QString lastFailure() const override { return failure_; }

private:
    // The form's document on the printer and the rows read; false, with
    // lastFailure set, when the printer is not installed or the rows could
    // not be read.
    bool readyToPrint(const QString& printer, const std::function<QList<MarkedRow>()>& read, QList<MarkedRow>& rows);
    bool printRows(const QList<MarkedRow>& rows, int ticketsTaken, const TicketTaken& taken);

    QString failure_;
};

}  // namespace import_service
