// fdQM3: voiding a closed bill and restoring it. Nothing is deleted: each
// changed row keeps its former amounts as a "|"-separated backup at the front
// of its own remark, and the restore reads them back:
//   OCHECK.Remark  "作廢" + 14 amounts (zeros left empty but for the order,
//                  bill and pre-pay amounts), at most 80 characters;
//                  OCHECK.StoreID keeps the former remark (20 characters)
//   ORDERH.Remark  "作廢:" OrderAmt "|" CustTotal "|" former remark (40)
//   ORDERI.Remark  "作廢:" Qty "|" Amt "|" former remark (emptied above 24)
//   VCardLog.Remark "作廢:" TxnAmt "|" TxnPoint "|" former remark
// The backups are built here, never by SQL arithmetic on the engine, and each
// is read back before any amount is zeroed; a cut only ever shortens the
// former remark, never an amount. The whole void (and the whole restore) is
// one transaction: a failure part-way leaves the bill as it was, and every
// row it stamps gets the same UpdDate, the program's clock at its start.
#include "OkBox.h"
#include "SqlValues.h"
#include "fdQM3_money.h"

#include <functional>

#include <AdoRecordset.h>
#include <AdoTransaction.h>
#include <AppError.h>
#include <Clock.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

namespace fdQM3 {

namespace {

const QString kVoidMark = QStringLiteral("作廢");
const QString kRowMark = QStringLiteral("作廢:");

// Card rows that a void never touches: gift-card deductions and their
// reversals, and the payments of other systems.
const QString kKeptCardTypes = QStringLiteral(
    "   AND TxnType <> '禮物卡抵扣'   AND TxnType <> '禮物卡抵扣X'   AND TxnType <> '禮物卡沖正'"
    "   AND TxnType <> 'Payment'   AND TxnType <> 'MPAY' ");

const char* const kBillAmounts[] = {"OrderAmt", "Service",  "Discount", "Tax",     "CheckAmt",
                                    "CustTotal", "CashAmt",  "PayAmt1",  "PayAmt2", "PayAmt3",
                                    "PayAmt4",  "DeductAmt", "MiscAmt",  "PrePayAmt"};
constexpr int kBillAmountCount = 14;

void log(const QString& action, const QString& message)
{
    basADODB::WriteAPLog(basADODB::detail::programID(), action, message);
}

QString amountText(const QVariant& value)
{
    return vb::CStr(vb::Val(value));
}

// The bill's backup: every amount but the order, bill and pre-pay amounts
// is left empty when it is 0.
QString billBackup(const platform::AdoRecordset& bill)
{
    QStringList parts;
    for (int i = 0; i < kBillAmountCount; ++i) {
        const QString column = QString::fromLatin1(kBillAmounts[i]);
        const double value = vb::Val(bill.value(column));
        const bool alwaysWritten = i == 0 || i == 4 || i == 13;
        parts << (value == 0 && !alwaysWritten ? QString() : vb::CStr(value));
    }
    return kVoidMark + parts.join(u'|');
}

// The 14 amounts of a bill backup ("作廢..."); false when it holds fewer
// than 13 parts. The pre-pay amount came later and may be missing.
bool readBillBackup(const QString& backup, QList<double>& amounts)
{
    const QStringList parts = backup.mid(2).split(u'|');
    if (parts.size() < 13)
        return false;
    amounts.clear();
    for (int i = 0; i < kBillAmountCount; ++i)
        amounts << (i < parts.size() ? vb::Val(parts[i]) : 0.0);
    return true;
}

// A row backup "作廢:" first "|" second "|" remark, split at its first two
// bars so that a remark holding "|" comes back whole.
struct RowBackup {
    double first = 0;
    double second = 0;
    QString remark;
};

bool readRowBackup(const QString& text, RowBackup& backup)
{
    const int bar1 = text.indexOf(u'|');
    const int bar2 = bar1 < 0 ? -1 : text.indexOf(u'|', bar1 + 1);
    if (bar2 < 0)
        return false;
    backup.first = vb::Val(text.left(bar1).mid(3));
    backup.second = vb::Val(text.mid(bar1 + 1, bar2 - bar1 - 1));
    backup.remark = text.mid(bar2 + 1);
    return true;
}

QString rowBackup(const QVariant& first, const QVariant& second, const QString& remark)
{
    return kRowMark + amountText(first) + u'|' + amountText(second) + u'|' + remark;
}

// Throws unless the backup reads back as the amounts it was made of: an
// amount must never be lost to a cut or a stray bar.
void checkRowBackup(const QString& text, const QVariant& first, const QVariant& second, const QString& what)
{
    RowBackup read;
    if (!readRowBackup(text, read) || read.first != vb::Val(first) || read.second != vb::Val(second))
        throw platform::AppError(5, QStringLiteral("備份欄位錯誤.無法作廢:") + what + QStringLiteral(" ") + text);
}

void showMessage(const QString& text)
{
    back_office::showOkBox(text, QString(), QStringLiteral("確定"));
}

void voidOrderHeads(const QVariant& checkNo, const QDateTime& stamp)
{
    platform::AdoRecordset heads =
        basADODB::gCnn.execute(QStringLiteral("Select * From ORDERH  WHERE CheckNo = ?"), {checkNo});
    for (; !heads.eof(); heads.moveNext()) {
        const QVariant orderAmt = heads.value(QStringLiteral("OrderAmt"));
        const QVariant custTotal = heads.value(QStringLiteral("CustTotal"));
        QString backup = rowBackup(orderAmt, custTotal, vb::CStr(heads.value(QStringLiteral("Remark"))));
        if (backup.size() > 40) {
            backup = backup.left(40);
            log(QStringLiteral("點單作廢"),
                QStringLiteral("備份欄位(") + backup + QStringLiteral(")過長, 已縮小為40碼") + checkNo.toString());
        }
        const QString orderPID = vb::CStr(heads.value(QStringLiteral("OrderPID")));
        checkRowBackup(backup, orderAmt, custTotal, orderPID);
        basADODB::gCnn.execute(
            QStringLiteral("UPDATE ORDERH SET OrderAmt = 0, CustTotal = 0 "
                           " , CustCount01 = 0, CustCount02 = 0, CustCount03 = 0, CustCount04 = 0 "
                           " , Remark = ?, UserID = ?, UpdDate = ? WHERE RNo = ?"),
            {backup, back_office::textValue(basBase::gUserID), stamp, heads.value(QStringLiteral("RNo"))});
        log(QStringLiteral("點單作廢"), QStringLiteral("點單桌次:") + orderPID);
    }
}

void voidOrderLines(const QVariant& checkNo, const QDateTime& stamp)
{
    platform::AdoRecordset lines =
        basADODB::gCnn.execute(QStringLiteral("Select * From ORDERI  WHERE RefCheckNo = ?"), {checkNo});
    for (; !lines.eof(); lines.moveNext()) {
        QString remark = vb::CStr(lines.value(QStringLiteral("Remark")));
        if (remark.size() > 24)
            remark.clear();
        const QVariant qty = lines.value(QStringLiteral("Qty"));
        const QVariant amt = lines.value(QStringLiteral("Amt"));
        const QString backup = rowBackup(qty, amt, remark);
        checkRowBackup(backup, qty, amt, vb::CStr(lines.value(QStringLiteral("ItemName"))));
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET Amt = 0, Qty = 0, Remark = ?, UpdDate = ? WHERE RNo = ?"),
                               {backup, stamp, lines.value(QStringLiteral("RNo"))});
    }
    log(QStringLiteral("點單明細作廢"), QStringLiteral("帳單號碼:") + checkNo.toString());
}

void voidCardRows(const QVariant& checkNo)
{
    platform::AdoRecordset cards = basADODB::gCnn.execute(
        QStringLiteral("Select * From VCardLog  WHERE RefCheckNo = ?") + kKeptCardTypes, {checkNo});
    for (; !cards.eof(); cards.moveNext()) {
        const QVariant amount = cards.value(QStringLiteral("TxnAmt"));
        const QVariant points = cards.value(QStringLiteral("TxnPoint"));
        const QString backup = rowBackup(amount, points, vb::CStr(cards.value(QStringLiteral("Remark"))));
        checkRowBackup(backup, amount, points, vb::CStr(cards.value(QStringLiteral("CardNo"))));
        basADODB::gCnn.execute(QStringLiteral("UPDATE VCardLog SET TxnAmt = 0, TxnPoint = 0, Remark = ? WHERE RNo = ?"),
                               {backup, cards.value(QStringLiteral("RNo"))});
    }
    log(QStringLiteral("VCardLog作廢"), QStringLiteral("帳單號碼:") + checkNo.toString());
}

// Thrown inside the restore's transaction when a backup cannot be read: the
// message is shown after the rollback.
struct RestoreRefused {
    QString message;
};

void restoreRows(const QString& select, const QVariantList& values, const QString& update,
                 const std::function<QVariantList(const RowBackup&)>& bind,
                 const std::function<void(const platform::AdoRecordset&)>& afterRow = {})
{
    platform::AdoRecordset rows = basADODB::gCnn.execute(select, values);
    for (; !rows.eof(); rows.moveNext()) {
        const QString remark = vb::CStr(rows.value(QStringLiteral("Remark")));
        RowBackup backup;
        if (!readRowBackup(remark, backup))
            throw RestoreRefused{QStringLiteral("備份欄位錯誤.無法復原\r\n") + remark};
        QVariantList bound = bind(backup);
        bound << rows.value(QStringLiteral("RNo"));
        basADODB::gCnn.execute(update, bound);
        if (afterRow)
            afterRow(rows);
    }
}

}  // namespace

bool CheckVoid(const QVariant& checkNoArgument)
{
    const QVariant checkNo = back_office::textValue(checkNoArgument);
    const QDateTime stamp = platform::Clock::now();
    try {
        bool done = false;
        bool missing = false;
        platform::inOneTransaction(basADODB::gCnn, [&] {
            platform::AdoRecordset bill =
                basADODB::gCnn.execute(QStringLiteral("Select * From OCHECK  WHERE CheckNo = ?"), {checkNo});
            if (bill.eof()) {
                // Nothing to void: the order heads and lines of an unknown
                // number stay as they are.
                missing = true;
                return;
            }
            QString formerRemark = vb::CStr(bill.value(QStringLiteral("Remark")));
            if (formerRemark.startsWith(kVoidMark)) {
                log(QStringLiteral("帳單作廢"), checkNo.toString() + QStringLiteral("本筆帳單已作廢, 不需重覆備份"));
                return;
            }
            const QString backup = billBackup(bill);
            // The amounts alone never exceed the column's 80 characters in
            // practice; if they did, a cut would lose an amount.
            if (backup.size() > 80)
                throw platform::AppError(5, QStringLiteral("備份欄位(") + backup + QStringLiteral(")過長"));
            QList<double> check;
            if (!readBillBackup(backup, check))
                throw platform::AppError(5, QStringLiteral("備份欄位錯誤:") + backup);
            if (formerRemark.size() > 20) {
                log(QStringLiteral("帳單作廢"), QStringLiteral("備份欄位(") + formerRemark +
                                                    QStringLiteral(")過長, 已縮小為20碼") + checkNo.toString());
                formerRemark = formerRemark.left(20);
            }
            basADODB::gCnn.execute(
                QStringLiteral("UPDATE OCHECK SET DelMark = 'X' , OrderAmt = 0, Service = 0, Discount = 0, Tax = 0 "
                               " , CheckAmt = 0, CustTotal = 0 , CashAmt = 0"
                               " , PayAmt1 = 0, PayAmt2 = 0, PayAmt3 = 0, PayAmt4 = 0 "
                               " , DeductAmt = 0 , MiscAmt = 0 , PrePayAmt = 0 "
                               " , StoreID = ?, Remark = ?, UserID = ?, UpdDate = ? WHERE CheckNo = ?"),
                {formerRemark, backup, back_office::textValue(basBase::gUserID), stamp, checkNo});
            log(QStringLiteral("帳單作廢"), QStringLiteral("已備份:") + checkNo.toString());
            voidOrderHeads(checkNo, stamp);
            voidOrderLines(checkNo, stamp);
            if (gCustApp != u"MBOLA")
                voidCardRows(checkNo);
            done = true;
        });
        // Shown after the commit: a box must not hold the store's write lock.
        if (missing)
            showMessage(QStringLiteral("奇怪?找不到這張帳單?") + checkNo.toString());
        return done;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_CheckVoid"));
        return false;
    }
}

bool CheckUnVoid(const QVariant& checkNoArgument)
{
    const QVariant checkNo = back_office::textValue(checkNoArgument);
    const QVariant userID = back_office::textValue(basBase::gUserID);
    try {
        platform::inOneTransaction(basADODB::gCnn, [&] {
            platform::AdoRecordset bill =
                basADODB::gCnn.execute(QStringLiteral("Select * From OCHECK  WHERE CheckNo = ?"), {checkNo});
            if (bill.eof())
                throw RestoreRefused{QStringLiteral("查詢交易帳單檔(OCHECK)錯誤.無法復原:\r\n") + checkNo.toString()};
            const QString formerRemark = vb::CStr(bill.value(QStringLiteral("StoreID")));
            const QString backup = vb::CStr(bill.value(QStringLiteral("Remark")));
            if (!backup.startsWith(kVoidMark))
                throw RestoreRefused{QStringLiteral("備份欄位前兩碼不是作廢, 格式錯誤")};
            QList<double> amounts;
            if (!readBillBackup(backup, amounts))
                throw RestoreRefused{QStringLiteral("備份欄位錯誤.無法復原\r\n") + backup};

            QString sql = QStringLiteral("UPDATE OCHECK SET DelMark = '' ");
            QVariantList values;
            for (int i = 0; i < kBillAmountCount; ++i) {
                sql += QStringLiteral(" , ") + QString::fromLatin1(kBillAmounts[i]) + QStringLiteral(" = ?");
                values << amounts[i];
            }
            sql += QStringLiteral(" , Remark = ?, StoreID = ?, UserID = ?, UpdDate = ? WHERE CheckNo = ?");
            values << formerRemark << back_office::textValue(gStoreID) << userID << platform::Clock::now() << checkNo;
            basADODB::gCnn.execute(sql, values);
            log(QStringLiteral("帳單復原"), QStringLiteral("單號:") + checkNo.toString());

            restoreRows(
                QStringLiteral("Select * From ORDERH  WHERE CheckNo = ?"), {checkNo},
                QStringLiteral("UPDATE ORDERH SET OrderAmt = ?, CustTotal = ?, Remark = ?, UserID = ? WHERE RNo = ?"),
                [&](const RowBackup& b) { return QVariantList{b.first, b.second, b.remark, userID}; },
                [](const platform::AdoRecordset& head) {
                    log(QStringLiteral("點單復原"), QStringLiteral("單號:") + vb::CStr(head.value(QStringLiteral("OrderPID"))));
                });
            restoreRows(QStringLiteral("Select * From ORDERI  WHERE RefCheckNo = ?"),
                        {checkNo}, QStringLiteral("UPDATE ORDERI SET Amt = ?, Qty = ?, Remark = ? WHERE RNo = ?"),
                        [](const RowBackup& b) { return QVariantList{b.second, b.first, b.remark}; });
            log(QStringLiteral("點單明細復原"), QStringLiteral("單號:") + checkNo.toString());
            if (gCustApp == u"MBOLA")
                return;
            restoreRows(QStringLiteral("Select * From VCardLog  WHERE RefCheckNo = ?") + kKeptCardTypes, {checkNo},
                        QStringLiteral("UPDATE VCardLog SET TxnAmt = ?, TxnPoint = ?, Remark = ? WHERE RNo = ?"),
                        [](const RowBackup& b) { return QVariantList{b.first, b.second, b.remark}; });
            log(QStringLiteral("VCardLog資料復原"), QStringLiteral("單號:") + checkNo.toString());
        });
        return true;
    } catch (const RestoreRefused& refused) {
        showMessage(refused.message);
        return false;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_CheckUnVoid"));
        return false;
    }
}

}  // namespace fdQM3
