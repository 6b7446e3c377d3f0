// What the list tickets of one kitchen port share: the 58 mm list ticket
// (PrintList58), the numbered item list ticket (PrintListItem) and, for the
// job guard and field reading, the counted pick-up slips (PrintKListBrask).
//
// These are entry points for a print service outside the program: each runs
// inside its caller's call under the form's job guard, reads the open order,
// and answers True only when its paper reached the printer (or when there
// was rightly nothing to print). A ticket that started its document always
// ends it, also after a failed step, so no half document stays open.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class frmTMSlip;

namespace platform {
class AdoRecordset;
class PrintDocument;
}

namespace listticket {

// A caller's value as text (an empty or NULL value is "").
QString text(const QVariant& value);
// True only for a value that is the Boolean True (the preview switch).
bool isTrue(const QVariant& value);

// Runs one print operation under the form's job guard: refused (logged,
// False) while another job of the form runs. An error that escapes the
// operation is logged under procName and answers False; a document it left
// open is ended, so the printer never holds half a ticket.
bool runJob(frmTMSlip& form, const QString& procName, const QString& orderPID, const std::function<bool()>& work);

// Draws the next ticket number of a kitchen port for the business day (the
// port's counter, kitchenPort::portCounter). A number that cannot be drawn is
// logged and gives 0: the ticket still prints.
long drawPortNumber(const QString& port, const QString& shortCode, const QString& longSuffix);

// True when the order counts as a take-away order: a take-away area (90 and
// above) or an order key that begins with one of the take-away words.
bool isTakeAway(double areaNo, const QString& orderPID);

// A ticket's title in the second ink between two blank lines that switch the
// ink on and off again: no rule, no marker.
void printRedTitle(platform::PrintDocument& vsp, const QString& titleLine, double fontSize);

// The number as the tickets print it: 2, 0.5, -1, 350.
QString number(double value);

}  // namespace listticket
