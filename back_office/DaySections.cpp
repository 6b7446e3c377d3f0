/*
 * Builds and runs the SELECT statements behind the day files. A fixed table describes each section
 * by its select list, condition, order and the kinds of value it binds. daySection() hands out one
 * description by title, BackupDay::of() prepares the store and the day, and queryDaySection() puts
 * the two together and runs the statement on the shared connection gCnn. Binding is by position,
 * so a section's list of value kinds must follow the "?" marks of its text, those of the select
 * list before those of the condition.
 */
#include "DaySections.h"

#include "SqlValues.h"

#include <AppError.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QHash>

namespace back_office {
namespace {

// The store and the day's text as constant columns of a select list.
const QString kStoreConst = QStringLiteral("CAST(? AS VARCHAR(40)) as StoreID, ");
// Both constants end in a comma and a blank because dated() sets them directly before the next
// column. The alias gives the bound text the column name that the exported title line needs.
const QString kOPDateConst = QStringLiteral("CAST(? AS VARCHAR(40)) as OPDate, ");

// Describes a table filtered on one date column. With both flags set, M_CHECK selects "CAST(? AS
// VARCHAR(40)) as StoreID, CAST(? AS VARCHAR(40)) as OPDate, UserID, ..." where "OPDate = ?", and
// its values are Store, DayText, Day. Leaving orderBy out sorts by RNo; passing an empty QString()
// leaves the rows unsorted.
DaySection dated(const QString& table, bool storeConst, bool opDateConst, const QString& columns,
                 const QString& dateColumn, const QString& orderBy = QStringLiteral("RNo"))
{
    // The condition is set here, but its value is appended last, after those of the constants.
    DaySection section{QStringLiteral("TABLECSV_") + table, table, QString(), dateColumn + QStringLiteral(" = ?"), {}, orderBy};
    // Each constant adds its text and its value kind together. StoreID comes before OPDate in both
    // lists; swapping only one of them would bind the store as the date.
    if (storeConst) {
        section.select += kStoreConst;
        section.values.append(DayValue::Store);
    }
    if (opDateConst) {
        section.select += kOPDateConst;
        section.values.append(DayValue::DayText);
    }
    section.select += columns;
    // The day closes the list because the WHERE clause follows the select list in the finished
    // statement.
    section.values.append(DayValue::Day);
    return section;
}

// Shared by UCardLog and UCardLog2. StoreID and OPDate are read from the rows themselves here,
// which is why those two sections pass false for both flags.
const QString kCardLogColumns = QStringLiteral(
    "StoreID, OPDate, TxnType, CardID, DeviceID, TxnSeq, TxnAmt, BalanceAmt, TxnDateTime, RefNo, LogData, POSID, "
    "UserID, Remark, FileDate, AddAmtLog");

// Builds the lookup table of sections. The key is the title without its prefix, not the table
// name, as two sections can query the same table under different titles.
QHash<QString, DaySection> makeSections()
{
    // Sections whose condition is more than one date comparison are written out in full, and their
    // value lists need the same care. VESNO_I has four "?" in its condition, so Day and Store are
    // each listed twice. VIPPointI has its constant in the select list, so Store comes before Day.
    // InvE binds DayText, since its OPDate is compared as text. The order of entries in this list
    // has no effect, but the order of the columns within an entry is the order in the file.
    QList<DaySection> list{
        dated(QStringLiteral("M_CHECK"), true, true,
              QStringLiteral("UserID, CustTotal, OrderAmt, Service, Tax, Discount, CheckAmt, CashAmt, CardAmt, SignAmt, "
                             "PPayAmt, OtherAmt, POSID, Remark, FileDate, UpdDate"),
              QStringLiteral("OPDate"), QString()),
        dated(QStringLiteral("OCHECK"), true, true,
              QStringLiteral("CheckDate, ShiftID, ShiftName, CheckNo, BillTime, OrderAmt, Service, Discount, Tax, CheckAmt, "
                             "CashAmt, PayType, PayAmt1, PayAmt2, PayAmt3, PayAmt4, CustNo, VIPNo, CustTotal, CustCount01, "
                             "CustCount02, CustCount03, CustCount04, ServID, UserID, POSID, DeductAmt, MiscAmt, DelMark, "
                             "Remark, FileDate, UpdDate"),
              QStringLiteral("OPDate"), QStringLiteral("CheckNo")),
        dated(QStringLiteral("ORDERH"), true, true,
              QStringLiteral("OrderPID, OrderDate, AreaNo, TblNo, TblName, TblSeq, OrderAmt, CheckNo, BillTime, CustTotal, "
                             "CustCount01, CustCount02, CustCount03, CustCount04, ServID, UserID, Remark, POSID, FileDate, "
                             "UpdDate"),
              QStringLiteral("OPDate")),
        dated(QStringLiteral("ORDERI"), true, true,
              QStringLiteral("OrderDate, OrderPID, OrderTime, TblName, TblSeq, TypeNo, ListNo, ItemName, ItemType, Price, "
                             "Qty, Amt, PriceType, PriceCap, KPort, POSID, DelMark, KPMark, Remark, RefCheckNo, "
                             "OrderUserID, ItemCode, KSMark, ServType, RefKPType, FileDate, UpdDate"),
              QStringLiteral("OPDate")),
        dated(QStringLiteral("INVOICE"), true, true,
              QStringLiteral("CheckNo, InvMonth, InvDate, InvType, InvNo, BNo, SCharge, InvAmt, DelMark, UserID, POSID, "
                             "Remark, CardType, FileDate, UpdDate"),
              QStringLiteral("OPDate")),
        dated(QStringLiteral("MATRPT"), true, false,
              QStringLiteral("SCDate, SCFlag, MatName, BBDate, BBQty, InQty, SInQty, SOutQty, ScrapQty, SaleQty, SCQty, "
                             "Remark, AdjustQty, SOQty, FileDate, UpdDate"),
              QStringLiteral("SCDate")),
        dated(QStringLiteral("MATORDER"), true, false,
              QStringLiteral("OrderDate, OrderNo, MatName, Qty, Remark, FileDate, UpdDate"), QStringLiteral("OrderDate")),
        dated(QStringLiteral("M_SLIP"), true, false,
              QStringLiteral("SlipDate, SlipType, SlipNo, SlipItem, SlipCode, Amt, UserID, UPdUserID, Remark, FileDate, "
                             "UpdDate"),
              QStringLiteral("SlipDate")),
        dated(QStringLiteral("PRODRPT"), true, false,
              QStringLiteral("ProdDate, ItemName, BBQty, Qty, InQty, OutQty, TQty, ODQty, GQty, SaleQty, PCQty, PCAmt, "
                             "Remark, AdjustQty, Price, SaleAmt, FileDate, UpdDate"),
              QStringLiteral("ProdDate")),
        dated(QStringLiteral("MATIO"), true, false,
              QStringLiteral("OPDate, MatIONo, MatNo, MatType, MatUnit, MatPrice, MatName, InQty, SInQty, SOutQty, "
                             "ScrapQty, Remark, FileDate, UpdDate"),
              QStringLiteral("OPDate")),
        dated(QStringLiteral("PRODH"), true, false,
              QStringLiteral("OPDate, ProdID, ProdTime, Remark, UserID, POSID, FileDate, UpdDate"), QStringLiteral("OPDate")),
        dated(QStringLiteral("PRODI"), true, false,
              QStringLiteral("OPDate, ProdID, ProdTime, ListNo, ItemName, TypeNo, ItemCode, ItemType, Price, Qty, Amt, "
                             "PriceType, PriceCap, Remark, POSID, FileDate, UpdDate"),
              QStringLiteral("OPDate")),
        // RNo is selected first and, as the table export leaves it out, is
        // not in the file.
        dated(QStringLiteral("VCardLog"), false, false,
              QStringLiteral("RNo, TxnDept, TxnType, CardNo, TxnDate, TxnAmt, TxnPoint, RefCheckNo, POSID, UserID, Remark, "
                             "FileDate"),
              QStringLiteral("TxnDate"), QString()),
        {QStringLiteral("TABLECSV_VESNO_H_X"), QStringLiteral("VESNO_H"),
         QStringLiteral("CSNO, TKBatch, TKType, StoreID, TKDateS, TKValidDate, FileDate, UpdDate"),
         QStringLiteral("TKValidDate = ? and StoreID = ? and Remark = 'X'"), {DayValue::Day, DayValue::Store}, QString()},
        {QStringLiteral("TABLECSV_VESNO_H"), QStringLiteral("VESNO_H"),
         QStringLiteral("CSNO, TKBatch, TKType, TKDscp, TKNoB, TKNoE, TKDateS, StoreID, TKValidDate, TKCount, TKPrice, "
                        "TKAmt, TKCust, TEL1, TEL2, Mobile, Zip, ADDR1, ADDR2, Remark, FileDate, UpdDate"),
         QStringLiteral("TKDateS = ? and StoreID = ?"), {DayValue::Day, DayValue::Store}, QString()},
        {QStringLiteral("TABLECSV_VESNO_I"), QStringLiteral("VESNO_I"),
         QStringLiteral("TKNo, CSNO, TKBatch, TKType, TKDateS, StoreID, TKDateU, UStoreID, TKPrice, CheckNo, DelMark, "
                        "TKDateE, EStoreID, TKRemark"),
         QStringLiteral("( TKDateS = ? and StoreID = ? ) or ( TKDateU = ? and UStoreID = ? )"),
         {DayValue::Day, DayValue::Store, DayValue::Day, DayValue::Store}, QString()},
        dated(QStringLiteral("UCardLog2"), false, false, kCardLogColumns, QStringLiteral("OPDate")),
        dated(QStringLiteral("UCardLog"), false, false, kCardLogColumns, QStringLiteral("OPDate")),
        // The point lines carry the store in place of their own remark.
        {QStringLiteral("TABLECSV_VIPPointI"), QStringLiteral("VIPPointI"),
         QStringLiteral("vipno, vipname, itemtype, transdate, point, CAST(? AS VARCHAR(40)) as Remark, FileDate, UpdDate"),
         QStringLiteral("TransDate = ?"), {DayValue::Store, DayValue::Day}, QStringLiteral("RNo")},
        dated(QStringLiteral("OSHIFT"), false, false,
              QStringLiteral("StoreID, OPDate, ShiftID, ShiftName, UserID, TimeB, TimeE, InvNoB, InvNoE, U_CashAmt, "
                             "U_CardAmt, U_CardTxnCount, U_T100, U_T200, U_T210, U_S01, U_S02, U_S03, U_F100, U_F50, "
                             "U_AddCashAmt, U_AddCardAmt, U_AddCount, U_TxnAmt, U_TxnCount, InvAmt, InvCount, InvDelCount, "
                             "UCardAmt, CheckAmt, CashAmt, PayAmt1, PayAmt2, PayAmt3, PayAmt4, T100, T200, T210, S01, S02, "
                             "S03, F100, F50, ShiftCash, ExpCash, SendCash, Reward, InvItemQty, InvDelItemQty, CustTotal, "
                             "CustPrice, PayType2Count, ServiceCount, ServiceAmt, Discount, DiscountAmt, SaveAnt, "
                             "PayType1Count, TAX, InvDelAmt, POSID, Remark, FileDate, UpdDate"),
              QStringLiteral("OPDate")),
        // The e-invoice lines keep the business date as its text.
        {QStringLiteral("TABLECSV_InvE"), QStringLiteral("InvE"),
         QStringLiteral("OPDate, InvNo, ListNo, LineType, LineText, Remark, POSID, StoreID, FileDate"),
         QStringLiteral("OPDate = ?"), {DayValue::DayText}, QStringLiteral("RNo")},
    };
    // "TABLECSV_" is nine characters long, so mid(9) turns "TABLECSV_VESNO_H_X" into "VESNO_H_X"
    // and keeps it apart from "VESNO_H". Titles must be unique: a second section with the same
    // title would replace the first without a message.
    QHash<QString, DaySection> sections;
    for (const DaySection& section : list)
        sections.insert(section.title.mid(9), section);
    return sections;
}

}  // namespace

QString DaySection::sql() const
{
    // For VIPPointI this gives "SELECT vipno, ... From VIPPointI WHERE TransDate = ? ORDER BY
    // RNo". The parts are joined as they stand, so they must come from the fixed table above and
    // never from input; values go in through the "?" marks.
    QString text = QStringLiteral("SELECT ") + select + QStringLiteral(" From ") + table + QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        text += QStringLiteral(" ORDER BY ") + orderBy;
    return text;
}

// Keeps the same day in two forms, because date columns are compared with a date while the OPDate
// constants and the InvE lines use text.
BackupDay BackupDay::of(const QVariant& dayArgument, const QString& store)
{
    BackupDay day;
    // A text argument is only trimmed, not reformatted: " 2024/05/01 " becomes "2024/05/01", but
    // "2024/5/1" stays as it is. A caller passing text must therefore already use the form the
    // files are to carry. A date argument is formatted to the padded form.
    day.day = dateValue(dayArgument);
    // A date stands in the files as the business date's text.
    day.dayText = dayArgument.typeId() == QMetaType::QString ? vb::CStr(dayArgument).trimmed()
                                                            : vb::Format(dayArgument, QStringLiteral("YYYY/MM/DD"));
    // The store is both written into the files and compared with StoreID columns, so surrounding
    // blanks are removed once for both uses.
    day.store = store.trimmed();
    return day;
}

platform::AdoRecordset queryDaySection(const DaySection& section, const BackupDay& day)
{
    // Translates the section's value kinds one for one into values. A kind that occurs twice is
    // bound twice: VESNO_I gets day, store, day, store for its four marks.
    QVariantList values;
    for (DayValue value : section.values) {
        switch (value) {
        case DayValue::Day: values.append(day.day); break;
        case DayValue::DayText: values.append(day.dayText); break;
        case DayValue::Store: values.append(day.store); break;
        }
    }
    // The statement runs on the global connection, which must be open by then. An exception from
    // it is passed on to the caller.
    return basADODB::gCnn.execute(section.sql(), values);
}

// Returns a copy, so a caller may change its section without altering the table that later calls
// read.
DaySection daySection(const QString& name)
{
    // The table is built on the first call and then kept for the rest of the run.
    static const QHash<QString, DaySection> sections = makeSections();
    // The lookup is exact, including case: "VCardLog" is found, while "VCARDLOG" ends in AppError
    // 5.
    auto found = sections.find(name);
    if (found == sections.end())
        throw platform::AppError(5, QStringLiteral("No day section ") + name);
    return *found;
}

}  // namespace back_office
