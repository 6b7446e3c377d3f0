// fdVT_OShift: the counter's shift records and the exchange of tables with
// head office.
//
// Shifts: one OSHIFT row per cashier shift of a business day, numbered
// "1", "2" ... within the day and open while its TimeE is empty; the system's
// totals of a shift are worked out from the day's bills, invoices and item
// lines (fdOSHIFT_CalcShiftData) and written with the record by the caller.
//
// Head office: the exchange database is an SQLite file holding the head
// office's tables under their own (Chinese) names. The store reads its
// settings, change funds (M_SLIP) and menu items from it, and writes its
// sales, invoice rolls and shift figures into its export tables. A store's
// rows there are those whose 公司別 is the first two characters of the store
// id and whose 店別 is the rest.
//
// Day backups: the VT edition's day files (fdVT_OShift_DailyBackups.cpp).
#pragma once

#include <AdoConnection.h>

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace fdVT_OShift {

// ---------------------------------------------------------------------------
// Shifts (table OSHIFT).
// ---------------------------------------------------------------------------
struct OShiftRec {
    QVariant RNo;
    QVariant OPDate;
    QVariant ShiftID;
    QVariant ShiftName;
    QVariant UserID;
    QVariant TimeB;
    QVariant TimeE;
    QVariant InvDelAmt;
    QVariant ShiftCash;
    QVariant ExpCash;
    QVariant SendCash;
    QVariant Reward;
    QVariant InvItemQty;
    QVariant InvDelItemQty;
    QVariant PayType1Count;
    QVariant CustTotal;
    QVariant CustPrice;
    QVariant PayType2Count;
    QVariant ServiceCount;
    QVariant ServiceAmt;
    QVariant Discount;
    QVariant DiscountAmt;
    QVariant SaveAnt;
    QVariant TAX;
    QVariant U_CashAmt;
    QVariant U_CardAmt;
    QVariant U_CardTxnCount;
    QVariant U_T100;
    QVariant U_T200;
    QVariant U_T210;
    QVariant U_S01;
    QVariant U_S02;
    QVariant U_S03;
    QVariant U_F100;
    QVariant U_F50;
    QVariant U_AddCashAmt;
    QVariant U_AddCardAmt;
    QVariant U_AddCount;
    QVariant U_TxnAmt;
    QVariant U_TxnCount;
    QVariant InvNoB;
    QVariant InvNoE;
    QVariant InvAmt;
    QVariant InvCount;
    QVariant InvDelCount;
    QVariant UCardAmt;
    QVariant CheckAmt;
    QVariant CashAmt;
    QVariant PayAmt1;
    QVariant PayAmt2;
    QVariant PayAmt3;
    QVariant PayAmt4;
    QVariant T100;
    QVariant T200;
    QVariant T210;
    QVariant S01;
    QVariant S02;
    QVariant S03;
    QVariant F100;
    QVariant F50;
    QVariant POSID;
    QVariant Remark;
    QVariant FileDate;
    QVariant StoreID;
};

// True when OSHIFT exists on gCnn or was created there (with its indexes).
bool fdOSHIFT_CreateOShift();
// Inserts the record (FileDate = now) and stores the new RNo in it. A second
// row for a date and shift id that a row already has is refused.
bool ADD_OSHIFT(OShiftRec& record, platform::AdoConnection& connection);
// Rewrites the record's row: FileDate stays, UpdDate = now.
bool UPD_OSHIFT(OShiftRec& record, platform::AdoConnection& connection);
// Fills the record from the shift's row; its TimeB is the time the row was
// inserted. False, the record unchanged, when there is no such row.
bool fdOSHIFT_Get_OShift(const QVariant& opDate, const QVariant& shiftID, OShiftRec& record);
// True with the next shift's id and name ("第" id "班") when no shift of the
// day is open; False with the open shift's id and name otherwise. Shift ids
// are compared as numbers.
bool CheckNewShift(const QVariant& opDate, QString& shiftID, QString& shiftName);

// The system's totals of the shift into the record (the caller's own values
// stay). On the current business day bills without a business date count.
void fdOSHIFT_CalcShiftData(const QVariant& opDate, const QVariant& shiftID, OShiftRec& record);
// True when the invoice number is two track letters and eight digits, or the
// eight digits alone; otherwise message says what is wrong.
bool fdVT_CheckInvNo(const QString& invoiceNumber, QString& message);

// The shift's cash and the head office's item-code prefix: store parameters
// (xxPARAM), 0 and "" when not set.
double ShiftCashSetting();
QString ItemCodePrefixSetting();

// ---------------------------------------------------------------------------
// Head-office settings, change funds and menu.
// ---------------------------------------------------------------------------
// One M_SLIP row, a cash slip of the store.
struct MSlipRec {
    QVariant RNo;
    QVariant SlipType;
    QVariant SlipDate;
    QVariant SlipNo;
    QVariant SlipItem;
    QVariant SlipCode;
    QVariant Amt;
    QVariant UserID;
    QVariant UPdUserID;
    QVariant Remark;
    QVariant FileDate;
    QVariant UpdDate;
};

// The store's name, delivery time, invoice print mark and invoice header
// lines from INCOP_X into store parameters; nothing when the store has no row.
void fdVT_LoadHQSetting(const QString& path);
// The delivery time, and the store's change-fund allocations of INDRAW_X as
// slips "撥補金": each allocation date's slips are replaced, all in one
// transaction. An allocation whose date is no date is refused and reported;
// any other failure leaves the store as it was. True when the import was
// committed.
bool fdVT_LoadINDRAW_X(const QString& path);
// True with the first slip of the date's number and amount; False, the
// outputs untouched, when the date has none.
bool fdVT_CheckDayINDRAW(const QVariant& slipDate, QString& slipNo, double& amount);
// Inserts the slip (FileDate = now) and stores the new RNo in it.
bool ADD_M_SLIP(MSlipRec& record, platform::AdoConnection& connection);
// Replaces the store's menu items of the categories up to 10 by the head
// office's items whose code starts with the item-code prefix, in one
// transaction; nothing changes when the head office has no such item.
void UpdateStoreMenu(const QString& path);

// ---------------------------------------------------------------------------
// Head-office export tables: one row each, on the caller's connection. A
// record holds the table's fields in their documented order (INTRA_x 27,
// INTRA_Dx 12, INDET_x 56, INPAR_x 65, the invoice rolls 7); the roll writers
// store the new row's number in the record's first field.
// ---------------------------------------------------------------------------
bool fdVarto_Add_INTRA(QVariantList& record, platform::AdoConnection& connection);
bool fdVarto_Add_INTRA_D(QVariantList& record, platform::AdoConnection& connection);
bool fdVarto_Add_INDET(QVariantList& record, platform::AdoConnection& connection);
bool fdVarto_Add_INPAR(QVariantList& record, platform::AdoConnection& connection);
bool fdVarto_Add_INTRAIL(QVariantList& record, platform::AdoConnection& connection);
bool fdVarto_Add_INTRAILP_X(QVariantList& record, platform::AdoConnection& connection);

// ---------------------------------------------------------------------------
// Day backups of the VT edition: kin of the daily transaction backup with
// fewer sections. Both refuse a day without a cash count (M_CHECK): the file
// is then written empty and the result is False.
// ---------------------------------------------------------------------------
// Bills, orders, invoices, stock and production sheets, cash slips, points,
// card logs and shift totals of the day: up to 15 sections.
bool QMVT_DailyDDbackup(const QVariant& day, const QString& path);
// The day's cash counts, the two card logs and the shift totals.
bool QMVT_DailyVTbackup(const QVariant& day, const QString& path);

}  // namespace fdVT_OShift
