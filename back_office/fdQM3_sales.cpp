// fdQM3: the sales summaries. Four slices of the bills (a business day, a
// POS, a bill date's time window, a kind of table) share one net-sales figure:
//   net = check amount - NI sales - tax + expenses + other negatives + deductions
// where expenses are item lines named "支出...", other negatives are
// negative lines without a station (discounts), and NI sales are lines of
// the non-income station. Each slice chooses its bills with its own condition
// (a bill-table alias c), and the three line sums reuse it. The SQL is
// portable (substr in place of left) with bound values.
#include "SqlValues.h"
#include "fdQM3_money.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {

namespace {

// Left in gMsg when a slice finds no bill row. A thrown error takes the other path, through
// ShowError, and also returns false, so false alone does not tell the caller that gMsg was set.
const QString kNoBill = QStringLiteral("沒有當日交易資料");

// A bill condition: its SQL text and the values it binds, in order.
struct Condition {
    // Opens with Where and is extended by plain AND texts, here and in sumLines, so an OR inside
    // it needs its own parentheses.
    QString sql;
    // One value for each ? in sql, in the same order. Whoever appends a placeholder must append
    // its value too.
    QVariantList values;
};

// Throws error 13 for anything that is not a date. The calling slice catches it, reports it
// through ShowError and returns false before a query has run.
QVariant dateArgument(const QVariant& date)
{
    if (!vb::IsDate(date))
        throw platform::AppError(13, QStringLiteral("Type mismatch"));
    return back_office::dateValue(date);
}

double number(const platform::AdoRecordset& row, const QString& field)
{
    return vb::Val(row.value(field));
}

// Reads the first column of the first row, so the statement must select its one figure first. No
// row counts as 0. CalcTblSales also uses it for a count.
double sumOf(const QString& sql, const QVariantList& values)
{
    platform::AdoRecordset row = basADODB::gCnn.execute(sql, values);
    return row.eof() ? 0.0 : vb::Val(row.value(0));
}

// How a member sums its item lines.
struct LineRules {
    // Must define the aliases that the bill condition and the line tests use: i and c, and also ti
    // for CalcTblSales. It holds no placeholder, so the condition's values stay in step.
    QString join;                   // "FROM ORDERI i ... OCHECK c ..."
    bool expenseNeedsNegativePrice; // only the daily summary asks Price < 0
    // Appended straight after another test, so it has to begin with AND.
    QString niMark;                 // the member's NI condition
};

// The first two sums are held with their sign turned: lines adding up to -300 are kept as 300.
// niSales keeps the sign of its lines.
struct LineSums {
    double expense = 0;
    double otherNegative = 0;
    double niSales = 0;
};

// Runs three queries over the same bills. They differ only in literal tests added at the end,
// which bind nothing, so each can reuse bills.values unchanged.
LineSums sumLines(const LineRules& rules, const Condition& bills)
{
    const QString head = QStringLiteral("SELECT Sum(i.Amt) as SumAmt ") + rules.join + bills.sql;
    LineSums sums;
    sums.expense = -sumOf(head + QStringLiteral("  AND substr(i.ItemName, 1, 2) = '支出' ") +
                              (rules.expenseNeedsNegativePrice ? QStringLiteral("   AND i.Price < 0 ") : QString()),
                          bills.values);
    // The last test keeps expense lines out of this sum. A negatively priced expense line without
    // a station would otherwise be added to the net twice, here and as an expense.
    sums.otherNegative = -sumOf(head + QStringLiteral("   AND i.Price < 0 "
                                                      "   AND (i.RefKPType is NULL or i.RefKPType = '' ) "
                                                      "   AND substr(i.ItemName, 1, 2) <> '支出' "),
                                bills.values);
    // Asking for a positive price keeps this sum apart from the other negatives, which ask for a
    // price below 0.
    sums.niSales = sumOf(head + QStringLiteral("   AND i.Price > 0 ") + rules.niMark, bills.values);
    return sums;
}

// Expenses and other negatives arrive as positive figures and are added back. A check amount of
// 1000 with NI sales 100, tax 50, expenses 200, other negatives 30 and deductions 20 gives 1000 -
// 100 - 50 + 200 + 30 + 20 = 1100.
double netSales(double checkAmt, double niSales, double taxAmt, double expense, double otherNegative,
                double deductAmt)
{
    return checkAmt - niSales - taxAmt + expense + otherNegative + deductAmt;
}

// The line figures of the chosen bills and the net sales they give.
void fillLineFigures(const LineRules& rules, const Condition& bills, double checkAmt, double taxAmt,
                     double deductAmt, double& niSales, double& expenseAmt, double& otherNegativeAmt,
                     double& netSalesOut)
{
    // All three queries finish before an output is written, so an error in one of them leaves the
    // caller's line figures and net at the 0 they were reset to.
    const LineSums sums = sumLines(rules, bills);
    expenseAmt = sums.expense;
    otherNegativeAmt = sums.otherNegative;
    niSales = sums.niSales;
    netSalesOut = netSales(checkAmt, niSales, taxAmt, expenseAmt, otherNegativeAmt, deductAmt);
}

// The bill sums of CalcPOSSales and CalcTimeSales: one row, ungrouped.
platform::AdoRecordset billSums(const Condition& bills)
{
    // The alias c is needed although only one table is read, because the condition appended here
    // is the same text that the line sums use against their join.
    return basADODB::gCnn.execute(
        QStringLiteral("SELECT Sum(OrderAmt) as OrderAmt, Sum(Service) as ServiceAmt, Sum(Discount) as DiscountAmt"
                       "   , Sum(Tax) as TaxAmt, Sum(DeductAmt) as DeductAmt, Sum(CheckAmt) as CheckAmt"
                       "   , Sum(CustTotal) as CustTotal, Count(CheckNo) as CountCheck  From OCHECK c") +
            bills.sql,
        bills.values);
}

// The bill conditions test columns of c, so a line without a matching bill drops out in spite of
// the LEFT JOIN.
const QString kOrderiJoin = QStringLiteral("  FROM ORDERI i LEFT JOIN OCHECK c     ON i.RefCheckNo = c.CheckNo ");
// The parentheses hold the OR together; without them, lines of type NI from outside the chosen
// bills would be summed too. A line carrying both marks still counts once.
const QString kNIEitherMark = QStringLiteral("   AND (i.RefKPType = 'NI' or i.ItemType = 'NI' )");
const QString kNIStationMark = QStringLiteral("   AND i.RefKPType = 'NI' ");

}  // namespace

// Sums the day's bills, optionally for one shift, then the lines, and derives the net and the
// average per guest. An empty shiftID means all shifts. The figures are complete only when it
// returns true; taxAmt may be null and is written only once a bill row was found.
bool CalcDailySales(const QVariant& opDate, const QString& shiftID, double& checkAmt, double& expenseAmt,
                    double& otherNegativeAmt, double& niSales, double& deductAmt, double& netSalesOut, double& guests,
                    double& amtPerGuest, double* taxAmt)
{
    try {
        checkAmt = expenseAmt = otherNegativeAmt = niSales = deductAmt = netSalesOut = guests = amtPerGuest = 0;
        QString noCheckCount;
        // Upper-cased so that "y" works like "Y". A parameter that is not set leaves the text
        // empty, which allows the bill count to stand in for guests below.
        if (basADODB::getParamValue(QStringLiteral("ReportNoCheckCount"), noCheckCount))
            noCheckCount = noCheckCount.toUpper();
        else
            noCheckCount.clear();

        const QVariant date = dateArgument(opDate);
        const bool byShift = !shiftID.isEmpty();
        // Shared by the bill query and the line condition, so both must place the date's ? before
        // the shift's.
        QVariantList values{date};
        if (byShift)
            values << back_office::textValue(shiftID);
        const QString shiftCondition = byShift ? QStringLiteral("   AND ShiftID = ? ") : QString();
        // The grouping is what makes an empty day detectable: with GROUP BY no matching bill gives
        // no row, while a bare Sum would still return one. The date is fixed by the condition, so
        // at most one group comes back.
        platform::AdoRecordset bill = basADODB::gCnn.execute(
            QStringLiteral("SELECT OPDate, Sum(OrderAmt) as OrderAmt, Sum(Service) as ServiceAmt"
                           "   , Sum(Discount) as DiscountAmt, Sum(DeductAmt) as DeductAmt, Sum(Tax) as TaxAmt"
                           "   , Sum(CheckAmt) as CheckAmt, Sum(CustTotal) as CustTotal, Count(CheckNo) as CountCheck "
                           " From OCHECK Where OPDate = ?   AND BillTime <> ''    AND DelMark <> 'X' ") +
                shiftCondition + QStringLiteral(" GROUP By OPDate"),
            values);
        if (bill.eof()) {
            basBase::gMsg = kNoBill;
            return false;
        }
        deductAmt = number(bill, QStringLiteral("DeductAmt"));
        checkAmt = number(bill, QStringLiteral("CheckAmt"));
        const double custTotal = number(bill, QStringLiteral("CustTotal"));
        // When no guests were recorded, each bill counts as one guest: 12 bills with a guest total
        // of 0 give 12. With the parameter at Y the result stays 0, and so does the average.
        if (noCheckCount == u"Y" || custTotal > 0)
            guests = custTotal;
        else
            guests = number(bill, QStringLiteral("CountCheck"));
        const double tax = number(bill, QStringLiteral("TaxAmt"));
        if (taxAmt)
            *taxAmt = tax;

        // Void bills stay in the line sums, as the day's reports have always
        // counted them.
        const Condition lines{QStringLiteral(" Where c.OPDate = ?   AND c.BillTime <> '' ") +
                                  (byShift ? QStringLiteral("   AND c.ShiftID = ? ") : QString()),
                              values};
        fillLineFigures({kOrderiJoin, true, kNIEitherMark}, lines, checkAmt, tax, deductAmt, niSales, expenseAmt,
                        otherNegativeAmt, netSalesOut);
        // The test avoids dividing by 0. A quotient halfway between two results goes to the even
        // one.
        amtPerGuest = guests > 0 ? vb::RoundHalfEven(netSalesOut / guests) : 0;
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CalcDailySales"));
        return false;
    }
}

// One condition serves both the bills and their lines. It does not look at DelMark, unlike the
// time and table slices, and NI lines are recognised by station only. taxAmt and guests are not
// reset at the start, so they mean something only after a true return.
bool CalcPOSSales(const QVariant& opDate, const QString& posID, double& checkAmt, double& taxAmt, double& niSales,
                  double& expenseAmt, double& otherNegativeAmt, double& deductAmt, double& netSalesOut,
                  double* guests)
{
    try {
        checkAmt = niSales = expenseAmt = otherNegativeAmt = deductAmt = netSalesOut = 0;
        const Condition bills{QStringLiteral(" Where c.OPDate = ? AND c.BillTIme <> ''   AND c.POSID = ? "),
                              {dateArgument(opDate), back_office::textValue(posID)}};
        platform::AdoRecordset bill = billSums(bills);
        if (bill.eof()) {
            basBase::gMsg = kNoBill;
            return false;
        }
        checkAmt = number(bill, QStringLiteral("CheckAmt"));
        deductAmt = number(bill, QStringLiteral("DeductAmt"));
        taxAmt = number(bill, QStringLiteral("TaxAmt"));
        if (guests)
            *guests = number(bill, QStringLiteral("CustTotal"));
        fillLineFigures({kOrderiJoin, false, kNIStationMark}, bills, checkAmt, taxAmt, deductAmt, niSales, expenseAmt,
                        otherNegativeAmt, netSalesOut);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CalcPOSSales"));
        return false;
    }
}

// Selects by CheckDate, not by the business date, and includes both ends of the window. The two
// times are compared as text, so they need the same zero-padded form as BillTime: "9:00" sorts
// after "10:00" and would be taken for a window past midnight.
bool CalcTimeSales(const QVariant& checkDate, const QString& fromTime, const QString& toTime, double& checkAmt,
                   double& taxAmt, double& niSales, double& expenseAmt, double& otherNegativeAmt, double& deductAmt,
                   double& netSalesOut, double* guests, double* checkCount)
{
    try {
        niSales = expenseAmt = otherNegativeAmt = deductAmt = netSalesOut = 0;
        // A window that passes midnight (22:00 to 02:00) takes both ends of
        // the one bill date.
        const QString window = fromTime > toTime
                                   ? QStringLiteral(" AND ( c.BillTIme >= ?  OR c.BillTime <= ?)")
                                   : QStringLiteral(" AND c.BillTIme >= ? AND c.BillTime <= ?");
        // Both forms of the window bind the start before the end, so one value list fits either.
        const Condition bills{QStringLiteral(" Where c.CheckDate = ? AND c.DelMark <> 'X' ") + window,
                              {dateArgument(checkDate), back_office::textValue(fromTime),
                               back_office::textValue(toTime)}};
        platform::AdoRecordset bill = billSums(bills);
        if (bill.eof()) {
            basBase::gMsg = kNoBill;
            return false;
        }
        deductAmt = number(bill, QStringLiteral("DeductAmt"));
        taxAmt = number(bill, QStringLiteral("TaxAmt"));
        checkAmt = number(bill, QStringLiteral("CheckAmt"));
        if (guests)
            *guests = number(bill, QStringLiteral("CustTotal"));
        if (checkCount)
            *checkCount = number(bill, QStringLiteral("CountCheck"));
        fillLineFigures({kOrderiJoin, false, kNIEitherMark}, bills, checkAmt, taxAmt, deductAmt, niSales, expenseAmt,
                        otherNegativeAmt, netSalesOut);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CalcTimeSales"));
        return false;
    }
}

// Builds its condition step by step, adds up the matching bills row by row, then runs the line
// sums and the optional order count on that same condition. orderCount and serviceAmt are written
// only when bills were found.
bool CalcTblSales(const QVariant& opDate, const QString& shiftID, const QString& tblType, double& checkAmt,
                  double& taxAmt, double& niSales, double& expenseAmt, double& otherNegativeAmt, double& deductAmt,
                  double& netSalesOut, double* guests, double* orderCount, double* serviceAmt, const QVariant& posID)
{
    try {
        // The reset is required, not just tidy: the loop below adds to checkAmt, deductAmt and
        // taxAmt.
        checkAmt = taxAmt = niSales = expenseAmt = otherNegativeAmt = deductAmt = netSalesOut = 0;
        if (guests)
            *guests = 0;
        const QVariant date = dateArgument(opDate);
        // Bills not yet given a business date belong to the current one.
        const bool currentDay = vb::IsDate(gOPDATE) && vb::CDate(gOPDATE).date() == vb::CDate(opDate).date();
        // The parentheses keep the undated bills subject to the shift, table kind and POS tests
        // appended below.
        Condition bills{currentDay ? QStringLiteral(" Where (c.OPDate = ?        OR c.OPDate is NULL ) ")
                                   : QStringLiteral(" Where c.OPDate = ? "),
                        {date}};
        bills.sql += QStringLiteral(" AND c.BillTIme <> ''   AND c.delmark <> 'X' ");
        if (!shiftID.isEmpty()) {
            bills.sql += QStringLiteral(" AND c.ShiftID = ? ");
            bills.values << back_office::textValue(shiftID);
        }
        // Relies on ti, which both joins below supply. Rows whose table is not in TblInfo have no
        // kind and fail this test, whatever the Left Join keeps.
        bills.sql += QStringLiteral(" AND ti.TblType =  ? ");
        bills.values << back_office::textValue(tblType);
        // Only an invalid variant means every POS. A valid but empty one still filters.
        if (posID.isValid()) {
            bills.sql += QStringLiteral(" AND c.POSID = ? ");
            bills.values << back_office::textValue(posID);
        }

        // A bill counts once however many of its order heads sit at tables
        // of the kind.
        const QString billJoin = QStringLiteral(" From ( Orderh h inner Join Ocheck c on h.CheckNo = c.CheckNo )"
                                                "       Left Join TblInfo ti    ON h.TblName = ti.TblName ");
        // A bill of 500 with three order heads at such tables would come back three times and add
        // 1500; distinct reduces it to one row. RNo is selected so that different bills with equal
        // amounts are not merged.
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT distinct c.RNo, c.CheckAmt, c.CustTotal, c.DeductAmt, c.Tax, c.Service ") + billJoin +
                bills.sql,
            bills.values);
        if (rows.eof()) {
            basBase::gMsg = kNoBill;
            return false;
        }
        double custTotal = 0, service = 0;
        for (; !rows.eof(); rows.moveNext()) {
            checkAmt += number(rows, QStringLiteral("CheckAmt"));
            custTotal += number(rows, QStringLiteral("CustTotal"));
            deductAmt += number(rows, QStringLiteral("DeductAmt"));
            taxAmt += number(rows, QStringLiteral("Tax"));
            service += number(rows, QStringLiteral("Service"));
        }
        if (guests)
            *guests = custTotal;
        if (serviceAmt)
            *serviceAmt = service;

        // A line's table kind is that of the line's own table.
        const QString lineJoin = QStringLiteral("  FROM (ORDERI i inner JOIN OCHECK c ON i.RefCheckNo = c.CheckNo ) "
                                                "       Left Join TblInfo ti    ON i.TblName = ti.TblName ");
        // A bill with orders at two kinds of table brings its whole check amount into both slices,
        // while its lines are divided between them by their own tables.
        fillLineFigures({lineJoin, false, kNIStationMark}, bills, checkAmt, taxAmt, deductAmt, niSales, expenseAmt,
                        otherNegativeAmt, netSalesOut);
        // Counts order heads without distinct, so a bill with three matching heads adds 3 here but
        // only one bill to the sums above.
        if (orderCount)
            *orderCount = sumOf(QStringLiteral("SELECT count(h.orderpid) as CountH ") + billJoin + bills.sql,
                                bills.values);
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("CalcTblSales"));
        return false;
    }
}

}  // namespace fdQM3
