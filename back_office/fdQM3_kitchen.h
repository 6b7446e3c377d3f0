// fdQM3: what the kitchen printing reads of the back office, and nothing
// more: the start-up parameters its tickets, slips and labels follow, the
// business date and the ids that number them, the order look-up and the
// delayed-ticket queue row, and the cash drawer's pulse. The values are
// fdQM3's own start-up parameters (fdQM3.h includes this header), loaded by
// InitQM3 at every connect of the store database.
#pragma once

#include <AdoConnection.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace fdQM3 {

// ---------------------------------------------------------------------------
// Start-up parameters that steer the kitchen layouts (texts unless a number).
// ---------------------------------------------------------------------------
extern QString gCustApp;          // the store's customer code: picks store layouts
extern QString gProdAPP;
extern QString gKPDelay;          // "Y" / "TO": orders may ask for a delayed ticket
extern QString gHideCheckNo;
extern QString gHideTimeMark;
extern QString gKPPrintPrice;
extern QString gKPPrintItemCode;
extern double gKPFontSize;
extern QString gKPSplitS1item;
extern QString gKPSplitS2item;
extern QString gPrintCheckSort;
extern QString gSlipRemark;

// ---------------------------------------------------------------------------
// The numbering of tickets and slips.
// ---------------------------------------------------------------------------
extern QString gOPDATE;      // business date "YYYY/MM/DD"
extern QString gOPDateKey;   // the same as "YYYYMMDD", the slips' numbering key
extern QString gStoreID;
extern QString gPOSID;

// ---------------------------------------------------------------------------
// Order helpers of the kitchen printing.
// ---------------------------------------------------------------------------
// Which addition to the open order the order time is: "" for its first order
// time (or one the order does not have), "1" for the second, "2" ...
QString getOrderAddNo(const QVariant& orderPID, const QVariant& orderTime);

// A kitchen ticket held back for later printing.
struct KPDelayLogRec {
    QVariant RNo;
    QVariant OPDate;
    QVariant DoTime;        // when it is due, "YYMMDD_hhmm"
    QVariant DoFlag;
    QVariant OrderPID;
    QVariant OrderTime;
    QVariant KPort;
    QVariant KPortType;
    QVariant KPortPrinter;
    QVariant PrintList;
    QVariant PrintItem;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
};
// Inserts the ticket (FileDate = now) and stores the new RNo in the record.
bool ADD_KPDelayLog(KPDelayLogRec& record, platform::AdoConnection& connection);

// ---------------------------------------------------------------------------
// Cash drawer.
// ---------------------------------------------------------------------------
// The ESC/POS pulse on drawer pin 2: ESC p 0, 100 ms on, 500 ms off.
QByteArray drawerKickBytes();

}  // namespace fdQM3
