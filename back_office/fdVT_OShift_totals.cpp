// fdVT_OShift: the system's totals of a shift, worked out from the day's
// bills (OCHECK), their invoices (INVOICE) and item lines (ORDERI), and the
// form check of an invoice number. An invoice or line counts only through
// its bill, so the bill's date and shift decide.
//
// A voided bill keeps its amounts zeroed and its lines' former quantity at
// the front of each line's remark ("作廢:" quantity "|" amount "|" remark):
// the sold quantity and the voided quantity of a day add up to what was
// ordered.
#include "ShiftValues.h"
#include "SqlValues.h"
#include "fdQM3.h"
#include "fdVT_OShift.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

#include <cmath>

namespace fdVT_OShift {
namespace {

// The bills of the shift: on the current business day also those that have
// no business date yet.
struct BillCondition {
    // Holds only the WHERE part, which refers to the bills as c, so a statement put before it must
    // give OCHECK that alias.
    QString sql;
    // Values in the order of the question marks in sql; those of a further condition are appended
    // after them.
    QVariantList parameters;
};

// Throws error 13 when the asked day or the current business day is not a date.
// fdOSHIFT_CalcShiftData builds the condition before any query, so the record is then still
// untouched.
BillCondition billCondition(const QVariant& opDate, const QVariant& shiftID)
{
    if (!vb::IsDate(opDate) || !vb::IsDate(fdQM3::gOPDATE))
        throw platform::AppError(13, QStringLiteral("Type mismatch"));
    // Only the date parts are compared, so a time of day in either value does not matter.
    const bool currentDay = vb::CDate(opDate).date() == vb::CDate(fdQM3::gOPDATE).date();
    BillCondition condition;
    // The brackets keep the OR together. Without them the shift condition would bind to the NULL
    // branch alone, and every bill of the date would count whatever its shift.
    condition.sql = currentDay ? QStringLiteral(" WHERE (c.OPDate = ? OR c.OPDate IS NULL)")
                               : QStringLiteral(" WHERE c.OPDate = ?");
    condition.sql += QStringLiteral(" AND c.ShiftID = ?");
    // The date comes first and the shift second, as their question marks stand in sql.
    condition.parameters = {back_office::dateValue(opDate), back_office::textValue(shiftID)};
    return condition;
}

// The text is joined as sql, condition, more. So more has to begin with " AND", and its values
// come last, after the date and the shift.
platform::AdoRecordset query(const QString& sql, const BillCondition& condition, const QString& more = QString(),
                             QVariantList moreParameters = {})
{
    return basADODB::gCnn.execute(sql + condition.sql + more, condition.parameters + moreParameters);
}

// A result without a row counts as 0.
double firstNumber(const platform::AdoRecordset& row, int column = 0)
{
    return row.eof() ? 0 : shiftNumber(row.value(column));
}

// Half up to cents.
double perGuest(double amount, double guests)
{
    // Divides without a check, so callers pass guests above 0. 200 for 3 guests: 20000 / 3 =
    // 6666.67, plus 0.5 and floored is 6667, which gives 66.67.
    return std::floor(amount * 100 / guests + 0.5) / 100;
}

// Ties an item name, matched exactly against ORDERI.ItemName, to the record's field for its
// quantity. A further voucher needs only a row in kVouchers.
struct Voucher {
    const char* itemName;
    QVariant OShiftRec::*field;
};
const Voucher kVouchers[] = {
    {"禮券100", &OShiftRec::T100}, {"禮券200", &OShiftRec::T200},  {"禮券210", &OShiftRec::T210},
    {"公關禮券", &OShiftRec::S01}, {"餐券100", &OShiftRec::F100}, {"餐券50", &OShiftRec::F50},
};

// The quantity a voided line had: its remark begins "作廢:" and the number.
double voidedQuantity(const QString& remark)
{
    // For "作廢:3|150|" the text after the mark is "3|150|", and Val stops at the bar, giving 3. A
    // remark without the mark at its very start gives 0.
    static const QString kVoidMark = QStringLiteral("作廢:");
    return remark.startsWith(kVoidMark) ? vb::Val(remark.mid(kVoidMark.size())) : 0;
}

// Has to run before addBillSums, which falls back on InvCount for the price per guest.
void addInvoices(const BillCondition& c, OShiftRec& record)
{
    // An inner join: an invoice whose bill is not in OCHECK drops out of the counts and sums.
    const QString join = QStringLiteral(" FROM INVOICE i JOIN OCHECK c ON i.CheckNo = c.CheckNo");
    platform::AdoRecordset all = query(
        QStringLiteral("SELECT Count(i.RNo), Sum(i.InvAmt), Min(i.InvNo), Max(i.InvNo)") + join, c);
    // Voided invoices are included here, in the count, the sum and the number range alike.
    record.InvCount = firstNumber(all, 0);
    record.InvAmt = firstNumber(all, 1);
    record.InvNoB = all.eof() ? QString() : shiftText(all.value(2));
    record.InvNoE = all.eof() ? QString() : shiftText(all.value(3));
    // These are a part of the totals above and are not taken off them.
    platform::AdoRecordset voided =
        query(QStringLiteral("SELECT Count(i.RNo), Sum(i.InvAmt)") + join, c, QStringLiteral(" AND i.DelMark = 'X'"));
    record.InvDelCount = firstNumber(voided, 0);
    record.InvDelAmt = firstNumber(voided, 1);
}

void addBillSums(const BillCondition& c, OShiftRec& record)
{
    platform::AdoRecordset sums = query(
        QStringLiteral("SELECT Sum(CheckAmt), Sum(CashAmt), Sum(PayAmt1), Sum(PayAmt2), Sum(PayAmt3), Sum(PayAmt4),"
                       " Sum(Service), Sum(Discount), Sum(Tax), Sum(CustTotal) FROM OCHECK c"),
        c);
    // The loop pairs these with the SELECT's columns by position. A column added or moved in one
    // list has to be added or moved in the other, and the loop's 10 follows their length.
    QVariant OShiftRec::*const fields[] = {&OShiftRec::CheckAmt,   &OShiftRec::CashAmt,     &OShiftRec::PayAmt1,
                                           &OShiftRec::PayAmt2,    &OShiftRec::PayAmt3,     &OShiftRec::PayAmt4,
                                           &OShiftRec::ServiceAmt, &OShiftRec::DiscountAmt, &OShiftRec::TAX,
                                           &OShiftRec::CustTotal};
    for (int i = 0; i < 10; ++i)
        record.*fields[i] = firstNumber(sums, i);

    // The price per guest divides by the guests or, when none were entered, by the invoices. When
    // both are 0, CustPrice keeps the value the record came with.
    const double checkAmount = vb::Val(record.CheckAmt);
    if (vb::Val(record.CustTotal) > 0)
        record.CustPrice = perGuest(checkAmount, vb::Val(record.CustTotal));
    else if (vb::Val(record.InvCount) > 0)
        record.CustPrice = perGuest(checkAmount, vb::Val(record.InvCount));

    struct Count {
        const char* column;
        QVariant OShiftRec::*field;
    };
    // Here Discount receives the number of bills with a discount, while DiscountAmt above holds
    // their sum.
    const Count counts[] = {{"PayAmt1", &OShiftRec::PayType1Count},
                            {"PayAmt2", &OShiftRec::PayType2Count},
                            {"Service", &OShiftRec::ServiceCount},
                            {"Discount", &OShiftRec::Discount}};
    // A column name cannot be bound as a parameter, so it goes into the text from the table above.
    // A bill whose column is NULL is not counted, since NULL <> 0 is not true in SQL.
    for (const Count& count : counts)
        record.*count.field = firstNumber(query(QStringLiteral("SELECT count(c.RNo) FROM OCHECK c"), c,
                                                QStringLiteral(" AND c.") + QString::fromLatin1(count.column) +
                                                    QStringLiteral(" <> 0")));
}

void addItems(const BillCondition& c, OShiftRec& record)
{
    const QString join = QStringLiteral(" FROM ORDERI i JOIN OCHECK c ON i.RefCheckNo = c.CheckNo");
    // The negative price picks the lines where a voucher is taken off a bill. A line of the same
    // name at a positive price counts in InvItemQty instead.
    for (const Voucher& voucher : kVouchers)
        record.*voucher.field = firstNumber(query(QStringLiteral("SELECT Sum(i.Qty)") + join, c,
                                                  QStringLiteral(" AND i.ItemName = ? AND i.Price < 0"),
                                                  {QString::fromUtf8(voucher.itemName)}));
    // Lines at price 0 count neither here nor among the voided ones.
    record.InvItemQty = firstNumber(query(QStringLiteral("SELECT Sum(i.Qty)") + join, c, QStringLiteral(" AND i.Price > 0")));
    double voided = 0;
    // The bill's own DelMark decides, so a void mark in a remark on a bill that still stands adds
    // nothing.
    platform::AdoRecordset lines = query(QStringLiteral("SELECT i.Remark") + join, c,
                                         QStringLiteral(" AND c.DelMark = 'X' AND i.Price > 0"));
    // Added up here rather than by SQL, because the former quantity exists only inside the
    // remark's text.
    for (; !lines.eof(); lines.moveNext())
        voided += voidedQuantity(shiftText(lines.value(0)));
    record.InvDelItemQty = voided;
}

// The time the shift's row was written; with no shift id, the day's highest
// shift (by number) but the day row "D".
void addRowTime(const QVariant& opDate, const QVariant& shiftID, OShiftRec& record)
{
    QString sql = QStringLiteral("SELECT ShiftID, FileDate FROM OSHIFT WHERE OPDate = ? AND ShiftID <> 'D'");
    QVariantList parameters{back_office::dateValue(opDate)};
    // A blank shift id leaves the condition out, so the loop below picks among all the day's
    // shifts.
    if (!shiftText(shiftID).trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ShiftID = ?");
        parameters << back_office::textValue(shiftID);
    }
    platform::AdoRecordset rows = basADODB::gCnn.execute(sql, parameters);
    // Lies below shift number 0, so that shift can be picked too. With no row at all, FileDate
    // stays as it was.
    double highest = -1;
    for (; !rows.eof(); rows.moveNext()) {
        // Compared as numbers, shift 10 beats shift 9; as text, 9 would win.
        const double number = shiftNumber(rows.value(0));
        if (number > highest) {
            highest = number;
            record.FileDate = rows.value(1);
        }
    }
}

}  // namespace

// Fills the record in place, step by step. After an error the fields already set stay and the
// others keep their former values; the caller gets no return value to tell it.
void fdOSHIFT_CalcShiftData(const QVariant& opDate, const QVariant& shiftID, OShiftRec& record)
{
    try {
        const BillCondition c = billCondition(opDate, shiftID);
        addInvoices(c, record);
        addBillSums(c, record);
        addItems(c, record);
        record.ShiftCash = ShiftCashSetting();
        // Copies the cash sum, so it has to come after addBillSums.
        record.SendCash = record.CashAmt;
        addRowTime(opDate, shiftID, record);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdOSHIFT_CalcShiftData"));
    }
}

// Accepts eight digits, or ten characters of which the first two are the track: "AB12345678" is
// split into "AB" and "12345678". The message is set only on a refusal; an exception returns false
// and leaves it as it was.
bool fdVT_CheckInvNo(const QString& invoiceNumber, QString& message)
{
    try {
        QString number;
        if (invoiceNumber.size() == 10) {
            // A track that reads as a number, such as "12", is refused before the digits are
            // looked at.
            if (vb::IsNumeric(invoiceNumber.left(2))) {
                message = QStringLiteral("發票字軌錯誤");
                return false;
            }
            number = invoiceNumber.mid(2);
        } else if (invoiceNumber.size() == 8) {
            number = invoiceNumber;
        } else {
            message = QStringLiteral("發票號碼長度錯誤");
            return false;
        }
        if (vb::IsNumeric(number))
            return true;
        message = QStringLiteral("發票號碼錯誤");
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdVT_CheckInvNo"));
        return false;
    }
}

}  // namespace fdVT_OShift
