// fdQM3: the back office's program-wide start-up parameters. InitQM3 loads
// them at every connect of the store database, from the store parameters
// (xxPARAM), the per-user values the POS front end keeps (QM3, SYS) and the
// pay-type codes (xxCODE); it puts a business date right that is no date,
// prepares the customer display's serial port and widens three columns of
// the back-office tables. The kitchen control screen and the back-office
// jobs read the globals; the kitchen printing reads only fdQM3_kitchen.h's.
#pragma once

#include "fdQM3_kitchen.h"

#include <AdoConnection.h>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace fdQM3 {

// ---------------------------------------------------------------------------
// Start-up parameters (texts unless a number), loaded by InitQM3; those the
// kitchen printing reads are in fdQM3_kitchen.h.
// ---------------------------------------------------------------------------
extern QString gICType;
extern QString gPrintPackALL;
extern double gFreeDrinkSet;
extern QString gCalAmtMode;
extern QString gPrintOrderIN;
extern QString gInvE_Type;
extern QString gInvELog;
extern QString gUseInvE;
extern QString gInvE_D;
extern double gVIPPointRate;
extern double gICPointRate;
extern QString gReturnPassword;
extern QString gCheckLOITEM;
extern QString gSetOrderItemCode;
extern QString gOpenTableFirst;
extern QString gCasherNeedCard;
extern double gCalcCashDrawerAmt;
extern QString gInputCustCount;
extern QString gShowTableTime;
extern QString gImgFilePath;
extern QString gPrintRptSum;
extern QString gHolidayCheck;
extern QString gUseNatecCard;
extern QString gCustCheckType;
extern QString gCheckTblTime;
extern QString gInputServID;
extern double gS2ItemDeductAmt;
extern QString gInputCardType;
extern QString gInputCardNo;
extern QString gPrintOrderNoAmt;
extern QString gCashDrawerPassword;
extern QString gInputSignID;
extern QString gInputCustCheck;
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
extern QString gAutoAddS2item;
extern QString gAutoSet;
extern QString gBakPath;

// From the per-user values and worked out at start-up.
extern QString gInvE;             // e-invoice mode: "", "Y", "ML", "CHT01" ...
extern QString gInvEFolder;       // receiver folder of the "ML01" e-invoice printer
extern QString gNRMENUTITLE;
extern QString gCDtype;           // customer display and cash drawer kind
extern QString gCDport;           // its port or printer
extern QString gEasyCardPayCode;  // pay type of the stored-value card
extern QString gDeductPayName;    // the member-deduction pay type's name

// ---------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------
// Needs the open store connection basADODB::gCnn with its dialect set.
void InitQM3();

// ---------------------------------------------------------------------------
// Lookups and parameter helpers. All but DBTableExists work on gCnn.
// ---------------------------------------------------------------------------
// True when the connection is open and the table (a name of its schema)
// can be queried. Nothing is logged.
bool DBTableExists(platform::AdoConnection& connection, const QString& table);
// The store parameter's value and remark: the row is updated, else inserted.
bool SetXXParam(const QVariant& paramID, const QVariant& value, const QVariant& remark);
// The fourth argument is the remark and a mode word: "XXX" deletes the code
// (True whatever matched), "ADD" inserts it with an empty remark, anything
// else updates the description and remark, else inserts.
bool SetXXCode(const QVariant& codeType, const QVariant& code, const QVariant& description, const QVariant& remark);
QString getMenuTypeName(const QVariant& typeNo);
// The caption of price "1", "2" or "3" of the category; "" otherwise.
QString getPriceCap(const QVariant& typeNo, const QVariant& priceKind);
// True and the name when the shift exists; the name is left alone otherwise.
bool getShiftName(const QVariant& shiftID, QString& shiftName);
// The names of pay types 1 to 3 (and 4 when asked for); True when the query ran.
bool getMainPayType(QString& payType1, QString& payType2, QString& payType3, QString* payType4 = nullptr);
// A time text of the expected length: 4 "hhmm", 5 "hh:mm", 8 "hh:mm:ss".
bool ChkTimeFmt(const QVariant& timeText, const QVariant& length);
// Joins again the pieces of quoted fields that a split at commas tore apart.
bool ValidateArray(QStringList& fields);
bool FieldCheck(const QVariant& first, const QVariant& second);
// Stores storedText as the business date OPDATE when no order is open, no
// order carries newDate and NoUpdOPDate is not "Y"; otherwise says why in
// message. gOPDATE is not changed.
bool AutoUpdOPDate(const QVariant& newDate, const QVariant& storedText, QString& message);
// Replaces the program file <program folder>/<name> by a different copy in
// the update folder whose detached signature verifies; the old program stays
// as <name>.bak, and comes back when the replacement fails.
bool CheckUpdateEXE(const QString& updateFolder, const QString& programName);
// The text that GetPathEnv shows: where PATH stands among the environment's
// entries and its length.
QString PathEnvText();
void GetPathEnv();

// ---------------------------------------------------------------------------
// Clearing a day.
// ---------------------------------------------------------------------------
// Deletes this store's rows of the business day from every table that the
// day file holds, so that the day file can be loaded in their place. False
// when the argument is no date or a deletion of the day's main tables failed.
bool ClearTxnData(const QVariant& day);

}  // namespace fdQM3
