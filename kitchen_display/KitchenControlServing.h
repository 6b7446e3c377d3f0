// The changes the kitchen control screen makes to ORDERI lines: a serve
// stamps UpdDate, an undo clears it again, a void raises the voided quantity
// DelMark and adds a negative line that keeps the void's count and amount
// for the back office. Each is one guarded statement or one transaction, so
// another screen that served or voided the line meanwhile is never
// overwritten: a line is served once, a served time is kept, and a void
// counts against the quantity the line holds now, not the one shown.
//
// Also the item-code entry: three typed digits name a dish.
#pragma once

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>

namespace ZAN {

// Stamps the open line served at `now`; false when it was no longer open
// (served, voided, closed or gone).
bool serveLine(platform::AdoConnection& connection, qint64 rowNumber, const QDateTime& now);
// The served line is open again (UpdDate NULL; DelMark and KSMark stay);
// false when it was not served or the day was closed meanwhile.
bool undoServe(platform::AdoConnection& connection, qint64 rowNumber);

enum class VoidOutcome {
    Voided,
    NothingChanged,  // the line is no longer open, or the count exceeds what it holds
    Failed,          // the store refused; nothing was written, the error was reported
};
// Voids `count` units of the open line: DelMark += count (and UpdDate = now
// when the whole line is voided) and a new line with Qty -count, Amt
// -(Price x count), DelMark "D", OrderTime the time of `now`, in one
// transaction.
VoidOutcome voidLine(platform::AdoConnection& connection, qint64 rowNumber, double count, const QDateTime& now);

// The quantity the open line holds now (Qty - DelMark); 0 when it is not open.
double openQuantity(platform::AdoConnection& connection, qint64 rowNumber);

// The code box of the screen: digits only; a fourth digit starts a new code.
class ItemCodeEntry {
public:
    // Adds one typed character; true when the code now has its three digits.
    bool type(const QString& character);
    QString text() const { return text_; }

private:
    QString text_;
};

}  // namespace ZAN
