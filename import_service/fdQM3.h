// fdQM3: the back office's program-wide start-up parameters. InitQM3 loads
// them at every connect of the store database, from the store parameters
// (xxPARAM), the per-user values the POS front end keeps (QM3, SYS) and the
// pay-type codes (xxCODE); it puts a business date right that is no date,
// prepares the customer display's serial port and widens three columns of
// the back-office tables. The kitchen printing, the kitchen control screen
// and the back-office jobs read the globals.
#pragma once

#include <QString>

namespace fdQM3 {

// ---------------------------------------------------------------------------
// Start-up parameters (texts unless a number), loaded by InitQM3.
// ---------------------------------------------------------------------------
extern QString gKPDelay;
extern QString gICType;
extern QString gPrintPackALL;
extern double gFreeDrinkSet;
extern QString gCalAmtMode;
extern QString gPrintOrderIN;
extern QString gInvE_Type;
extern QString gInvELog;
extern QString gUseInvE;
extern QString gInvE_D;
extern QString gHideCheckNo;
extern double gVIPPointRate;
extern double gICPointRate;
extern QString gKPPrintPrice;
extern QString gReturnPassword;
extern QString gCheckLOITEM;
extern QString gSetOrderItemCode;
extern QString gPrintCheckSort;
extern QString gOpenTableFirst;
extern QString gHideTimeMark;
extern QString gCasherNeedCard;
extern double gCalcCashDrawerAmt;
extern QString gOPDATE;      // business date "YYYY/MM/DD"
extern QString gOPDateKey;   // the same as "YYYYMMDD", the slips' numbering key
extern QString gStoreID;
extern QString gInputCustCount;
extern QString gShowTableTime;
extern QString gSlipRemark;
extern QString gImgFilePath;
extern QString gPrintRptSum;
extern QString gProdAPP;
extern QString gHolidayCheck;
extern QString gKPSplitS1item;
extern QString gKPSplitS2item;
extern QString gUseNatecCard;
extern QString gCustCheckType;
extern QString gCheckTblTime;
extern QString gInputServID;
extern double gS2ItemDeductAmt;
extern QString gInputCardType;
extern QString gInputCardNo;
extern QString gPrintOrderNoAmt;
extern QString gKPPrintItemCode;
extern QString gCashDrawerPassword;
extern QString gInputSignID;
extern QString gInputCustCheck;
extern double gKPFontSize;
extern QString gTakeOutPriceType;
extern QString gBatchKey;
extern QString gTakeOutNS;
extern QString gTakeOutND;
extern QString gUseXPay;
extern QString gInvNoPrintS2;
extern QString gCheckSetS2;
extern double gCheckLastOrderTime;
extern QString gUseItemReturn;
extern QString gCalcWeekDayNS;
extern QString gCustApp;
extern QString gAutoAddS2item;
extern QString gAutoSet;
extern QString gBakPath;

// From the per-user values and worked out at start-up.
extern QString gInvE;             // e-invoice mode: "", "Y", "ML", "CHT01" ...
extern QString gInvEFolder;       // receiver folder of the "ML01" e-invoice printer
extern QString gNRMENUTITLE;
extern QString gCDtype;           // customer display and cash drawer kind
extern QString gCDport;           // its port or printer
extern QString gPOSID;
extern QString gEasyCardPayCode;  // pay type of the stored-value card
extern QString gDeductPayName;    // the member-deduction pay type's name

// ---------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------
// Needs the open store connection basADODB::gCnn with its dialect set.
void InitQM3();

}  // namespace fdQM3
