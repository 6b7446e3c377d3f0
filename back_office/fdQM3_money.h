// fdQM3: the back-office jobs that touch the money of a bill and the devices
// at the counter: the sales summaries of a day, a POS, a time window or a kind
// of table; voiding a closed bill and restoring it; card-log, member and
// invoice look-ups; the cash drawer, raw receipt-printer jobs, the customer
// display and the SMS sender. All work on the store connection basADODB::gCnn
// and the start-up parameters of fdQM3.h; none is called by a window of the
// programs, each is an operation for its callers.
#pragma once

#include "fdQM3.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class frmPrint;
namespace platform {
class FlexGrid;
class PortDevice;
}

namespace fdQM3 {

// ---------------------------------------------------------------------------
// Sales summaries. Every figure is an output; an optional one (a pointer) is
// filled only when passed. False leaves "沒有當日交易資料" in basBase::gMsg
// when no bill matched, or the error in the error log.
// ---------------------------------------------------------------------------
bool CalcDailySales(const QVariant& opDate, const QString& shiftID, double& checkAmt, double& expenseAmt,
                    double& otherNegativeAmt, double& niSales, double& deductAmt, double& netSales, double& guests,
                    double& amtPerGuest, double* taxAmt = nullptr);
bool CalcPOSSales(const QVariant& opDate, const QString& posID, double& checkAmt, double& taxAmt, double& niSales,
                  double& expenseAmt, double& otherNegativeAmt, double& deductAmt, double& netSales,
                  double* guests = nullptr);
bool CalcTimeSales(const QVariant& checkDate, const QString& fromTime, const QString& toTime, double& checkAmt,
                   double& taxAmt, double& niSales, double& expenseAmt, double& otherNegativeAmt, double& deductAmt,
                   double& netSales, double* guests = nullptr, double* checkCount = nullptr);
bool CalcTblSales(const QVariant& opDate, const QString& shiftID, const QString& tblType, double& checkAmt,
                  double& taxAmt, double& niSales, double& expenseAmt, double& otherNegativeAmt, double& deductAmt,
                  double& netSales, double* guests = nullptr, double* orderCount = nullptr,
                  double* serviceAmt = nullptr, const QVariant& posID = QVariant());

// ---------------------------------------------------------------------------
// Sales reports through the report window frmPrint.
// ---------------------------------------------------------------------------
// Marks (or, marked, unmarks) a column as a report field, its header red;
// allColumns marks every column and leaves the colours.
void SetPrintField(platform::FlexGrid& grid, int col, bool allColumns = false);
void ReturnPrintField(platform::FlexGrid& grid);
// Prints the report fields of every row and shows the window modally; False
// when no column is marked or they are too wide even in landscape.
bool PrintReport(platform::FlexGrid& grid, const QVariant& title = QVariant(), const QVariant& title2 = QVariant(),
                 double fontSize = 10);
// The production report of a day or a period, filled into the grid and
// written into the window's document; the caller shows the window.
bool PrintRoastingM(const QVariant& fromDate, const QVariant& toDate, platform::FlexGrid& grid, frmPrint& window);
// Writes each order line's item code of the period from its station's code.
void UpdateItemCode(const QVariant& fromDate, const QVariant& toDate);

// ---------------------------------------------------------------------------
// Bill void and restore. Each runs in one transaction: either the whole bill
// (its OCHECK row, order heads, order lines and card rows) changes, or
// nothing does.
// ---------------------------------------------------------------------------
bool CheckVoid(const QVariant& checkNo);
bool CheckUnVoid(const QVariant& checkNo);

// ---------------------------------------------------------------------------
// Card log, members and invoices.
// ---------------------------------------------------------------------------
bool GetTxnLog_VCard(const QVariant& cardNo, const QVariant& checkNo, QVariant& txnType, QVariant& difference,
                     QVariant& remarkValue, QVariant& remark, QVariant& remarkTail);
bool CheckAddCust(const QVariant& custNo, const QVariant& custName, bool silent = false);
bool InvE_CheckPOSID(const QVariant& posID);
bool CheckNextNoDup(const QVariant& invNo, QVariant& invDate);

// ---------------------------------------------------------------------------
// Cash drawer.
// ---------------------------------------------------------------------------
// drawerKickBytes, the drawer's pulse, is in fdQM3_kitchen.h.
void OpenCashDrawer(const QString& kind, const QString& port);
void OPENCASHDRAWER_WINDRV(const QString& printer);
void OpenDrawerCDPort(const QString& port);
void OpenUSBdrawer(int number);
// The drawer number of kind "USBCR": 0 for "0", else the leading number, 7
// when there is none.
int usbDrawerNumber(const QString& port);

// ---------------------------------------------------------------------------
// Raw printer jobs: a handle from EscP_Open collects the job's bytes, which
// EscP_Close delivers as one raw job ("Esc Print Job").
// ---------------------------------------------------------------------------
bool EscP_Open(const QString& printerName, int& handle);
void EscP_Text(int handle, const QString& text);
void EscP_Bytes(int handle, const QByteArray& bytes);
void EscP_Close(int handle);

// ---------------------------------------------------------------------------
// Customer display.
// ---------------------------------------------------------------------------
// What DispCD (onOpenPort) or CDshowstring writes for the model, with the
// waits between the pieces; empty for a model it does not know.
struct DisplayPiece {
    QByteArray bytes;
    int waitMsBefore = 0;
    bool pumpEventsBefore = false;
};
QList<DisplayPiece> displayOutput(const QString& model, bool onOpenPort, const QString& line1, const QString& line2,
                                  const QString& line3);
void DispCD(const QString& model, platform::PortDevice& port, const QString& line1, const QString& line2,
            const QString& line3);
void CDshowstring(const QString& model, const QString& port, const QString& line1, const QString& line2,
                  const QString& line3);

// ---------------------------------------------------------------------------
// SMS sender, through the gateway plug-in named in the settings.
// ---------------------------------------------------------------------------
bool ZovarSMSG(const QVariant& first, const QVariant& second, QString& message);

}  // namespace fdQM3
