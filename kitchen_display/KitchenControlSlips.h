// The per-dish slips of the kitchen control screen: when a line is served
// with the print box ticked, a slip goes either to a receipt printer through
// the slip form (ini KC01Printer, numbered per business day under "KC01"),
// or, without that setting, as ESC/POS text straight to the parallel port
// "LPT1" (the text slip below).
#pragma once

#include <AdoConnection.h>

#include <QByteArray>
#include <QString>
#include <QTime>

namespace platform {
class AdoRecordset;
}

namespace ZAN {

// What one text slip shows.
struct TextSlipContent {
    QString orderKey;     // OrderPID
    QString headRemark;   // ORDERH.Remark of the order
    QString orderTime;    // OrderTime as stored
    QString itemType;
    QString itemName;
    QString priceCap;
    double quantity = 0;  // Qty - DelMark
    QString remark;
    double price = 0;
    double amount = 0;
};

// The dish as the slip names it: set parts " -name", modifiers " (name) ",
// "-PriceCap" behind; "[退] name n份!" for a negative quantity, else "name xn".
QString textSlipDishText(const TextSlipContent& slip);
// The slip's bytes, texts in code page 950, printed at printTime.
QByteArray textSlipBytes(const TextSlipContent& slip, const QTime& printTime);

// The printer that must be installed for text slips to be written at all.
inline const QString kTextSlipPrinter = QStringLiteral("CPrinter");
inline const QString kTextSlipPort = QStringLiteral("LPT1");

// Writes the text slip of the ORDERI row under the cursor to the port. False
// (and nothing written) without the "CPrinter" printer, for a line whose
// quantity is used up, and when the port cannot be opened ("連接埠無法使用:"
// and the port's name in a box, and in the activity log with the order and
// the dish of the slip that was not printed).
bool LPTKPortItem(platform::AdoRecordset& line, const QString& portName);

// The per-dish slip of the served line rowNumber: to the receipt printer
// controlPrinter through the slip form, or the text slip to LPT1 when it is
// empty. A printer that is not installed prints nothing, silently.
void printServedDishSlip(platform::AdoConnection& connection, qint64 rowNumber, const QString& controlPrinter);

}  // namespace ZAN
