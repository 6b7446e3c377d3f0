// The start-up parameters of the back office, one value each per program run.
#include "fdQM3.h"

namespace fdQM3 {

QString gKPDelay;
QString gICType;
QString gPrintPackALL;
double gFreeDrinkSet = 0;
QString gCalAmtMode;
QString gPrintOrderIN;
QString gInvE_Type;
QString gInvELog;
QString gUseInvE;
QString gInvE_D;
QString gHideCheckNo;
double gVIPPointRate = 0;
double gICPointRate = 0;
QString gKPPrintPrice;
QString gReturnPassword;
QString gCheckLOITEM;
QString gSetOrderItemCode;
QString gPrintCheckSort;
QString gOpenTableFirst;
QString gHideTimeMark;
QString gCasherNeedCard;
double gCalcCashDrawerAmt = 0;
// GetTxnLog_VCard finds only card rows of this date and CheckAddCust stores it as IsuDate, so it
// must be set before either runs.
QString gOPDATE;
QString gOPDateKey;
// CheckAddCust writes it to FmComID of each member it adds.
QString gStoreID;
QString gInputCustCount;
QString gShowTableTime;
QString gSlipRemark;
QString gImgFilePath;
QString gPrintRptSum;
QString gProdAPP;
QString gHolidayCheck;
QString gKPSplitS1item;
QString gKPSplitS2item;
QString gUseNatecCard;
QString gCustCheckType;
QString gCheckTblTime;
QString gInputServID;
double gS2ItemDeductAmt = 0;
QString gInputCardType;
QString gInputCardNo;
QString gPrintOrderNoAmt;
QString gKPPrintItemCode;
QString gCashDrawerPassword;
QString gInputSignID;
QString gInputCustCheck;
double gKPFontSize = 0;
QString gTakeOutPriceType;
QString gBatchKey;
QString gTakeOutNS;
QString gTakeOutND;
QString gUseXPay;
QString gInvNoPrintS2;
QString gCheckSetS2;
double gCheckLastOrderTime = 0;
QString gUseItemReturn;
QString gCalcWeekDayNS;
QString gCustApp;
QString gAutoAddS2item;
QString gAutoSet;
QString gBakPath;
QString gInvE;
QString gInvEFolder;
QString gNRMENUTITLE;
// OpenCashDrawer knows WINDRV, CDPORT, USBCR and STAR; any other kind, even an empty one, sends
// the pulse to the port.
QString gCDtype;
// Read according to the kind: a printer name for WINDRV, a number for USBCR, otherwise a port.
QString gCDport;
// InvE_CheckPOSID compares it exactly, leading zeros included.
QString gPOSID;
QString gEasyCardPayCode;
QString gDeductPayName;

}  // namespace fdQM3
