// Pre-order files: one small table-CSV file per pre-order, and the deposit
// take-back of a voided bill. The take-back runs for a voided bill only and
// only once (the bill is recorded in PODepositBack), in one transaction: a
// bill whose lines cannot all be read changes no pre-order. The files are
// written after the change is committed, each whole or not at all.
#include "BackupFile.h"
#include "MenuFileText.h"
#include "SqlValues.h"
#include "TableCsvSection.h"
#include "fdQM3.h"
#include "fdQM3_DayFiles.h"

#include <AppError.h>
#include <Clock.h>
#include <Paths.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QDir>
#include <QFile>

namespace fdQM3 {
namespace {

using back_office::textValue;

// Each of these two statements is both run and handed to writeCsvSection, so a column changed here
// changes the query and the text given to the section together. The one parameter is the order
// number.
const QString kHeadSelect = QStringLiteral(
    "Select SourceID , OrderType , OrderNo , OrderDate , AreaCode , CustName , VIPNo , Addr , TEL1 , TEL2 , UBNo , "
    "INVCustName , INVType , PayType  , ShipDate , ShipTime  , ShipCustName , ShipAddr , ShipTerm ,  ShipTEL1 ,ShipTEL2 , "
    "Discount , MiscAmt , PayedAmt , Amt  ,INVMark , ClearMark , Status , Remark ,POSID , UserID , UpdUserID ,StoreID , "
    "FileDate , UpdDate  From PO_H WHERE OrderNo = ?");
const QString kLineSelect = QStringLiteral(
    "Select SourceID , OrderType , OrderNo ,OrderDate , AreaCode , ShipDate , ShipTime , PayType , ListNo , TypeNo , "
    "TypeName , ItemName ,Price , PriceType , PriceCap , Qty , Amt , KPType ,ItemType , ItemCode , DelMark , Remark , "
    "POSID ,UserID , UpdUserID , StoreID , FileDate , UpdDate  From PO_I Where OrderNo = ? Order by Rno  ");
const QString kDepositItem = QStringLiteral("訂單訂金");
const QString kVoidAction = QStringLiteral("帳單作廢");

QString dataFolder()
{
    return platform::Paths::programFolder() + QStringLiteral("/../DAT");
}

// GenPOFile writes under this name, and genUpdPOFiles looks the file up by it again for the copy,
// so both must go on calling this function. Order 1024 in store S01 gives PO1024_S01.txt.
QString poFileName(const QString& orderNo)
{
    return QStringLiteral("PO") + orderNo + u'_' + gStoreID + QStringLiteral(".txt");
}

// A deposit taken back from one pre-order.
struct DepositBack {
    QString orderNo;
    double amount = 0;
};

// A voided bill's line keeps its former amount and remark in its remark
// ("作廢:" qty|amount|remark); a line without them is an error.
void readVoidedLine(const platform::AdoRecordset& line, double& amount, QString& remark)
{
    remark = vb::CStr(line.value(QStringLiteral("Remark")));
    // "作廢:2|500|abcA17" splits into "作廢:2", "500" and "abcA17": the amount becomes 500 and the
    // remark "abcA17". The first piece, with the quantity, is not used.
    const QStringList pieces = remark.split(u'|');
    if (pieces.size() < 3)
        throw platform::AppError(9, QStringLiteral("Subscript out of range: ") + remark);
    amount = vb::Val(pieces[1]);
    remark = pieces[2];
}

// Runs inside UpdatePO_RQT's transaction and needs an order that exists, which the caller has
// checked. The paid amount is read afresh on each call, so two deposits on one order add up: 800
// paid, with 300 and then 500 taken back, goes to 500 and then 0.
void takeBack(const DepositBack& back)
{
    platform::AdoRecordset order =
        basADODB::gCnn.execute(QStringLiteral("select * from po_h where orderno = ?"), {textValue(back.orderNo)});
    double paid = vb::Val(order.value(QStringLiteral("PayedAmt"))) - back.amount;
    QString status = vb::CStr(order.value(QStringLiteral("Status")));
    // The floor comes before the zero test, so taking back more than was paid also clears the
    // status: 300 paid less 500 gives -200, which becomes 0. With something still paid, the status
    // stays.
    if (paid < 0)
        paid = 0;
    if (paid == 0)
        status.clear();
    // Only a "Y" is cleared; another mark is written back as it was read.
    QString clearMark = vb::CStr(order.value(QStringLiteral("ClearMark")));
    if (clearMark == u"Y")
        clearMark.clear();
    const QString payType = gCustApp == u"RQT" ? QStringLiteral("A005") : QString();
    // Setting updDate to now also brings the order into the range genUpdPOFiles selects for today.
    basADODB::gCnn.execute(QStringLiteral("update po_h set clearmark = ? , payedamt = ? , status = ? , PayType = ? , "
                                          "updDate = ? , UpdUserID = ? where orderno = ?"),
                           {clearMark, paid, status, payType, platform::Clock::now(), textValue(basBase::gUserID),
                            textValue(back.orderNo)});
    basADODB::WriteAPLog(basADODB::detail::programID(), kVoidAction,
                         QStringLiteral("訂單訂金取消:") + back.orderNo + QStringLiteral(" 金額:") + vb::CStr(back.amount));
}

}  // namespace

// True means that a file with the order's head was committed. Errors are shown and turned into
// false here, so a caller's loop can go on with its next order.
bool GenPOFile(const QString& folder, const QString& orderNo)
{
    try {
        // The empty test matters because QDir takes an empty path as the current directory, which
        // exists.
        if (!QDir(folder).exists() || folder.isEmpty())
            return false;
        back_office::BackupFile file(QDir(folder).filePath(poFileName(orderNo)));
        platform::AdoRecordset head = basADODB::gCnn.execute(kHeadSelect, {textValue(orderNo)});
        // An order without a head still gets a file, holding just the delete line, but the result
        // is false as for a failure.
        if (head.eof()) {
            file.writeLine(QStringLiteral("TABLECSV_DELETE"));
            file.commit();
            return false;
        }
        back_office::writeCsvSection(file.device(), QStringLiteral("TABLECSV_PO_H"), head, kHeadSelect);
        platform::AdoRecordset lines = basADODB::gCnn.execute(kLineSelect, {textValue(orderNo)});
        // An order without lines gets no line section; its file holds the head alone and still
        // counts as written.
        if (!lines.eof()) {
            back_office::writeCsvSection(file.device(), QStringLiteral("TABLECSV_PO_I"), lines, kLineSelect);
        }
        file.commit();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("GenPOFile"));
        return false;
    }
}

void genUpdPOFiles(const QVariant& day, const QString& target)
{
    try {
        // The time of day is dropped and the range is half open: 5 March runs from 00:00 that day
        // up to, but not including, 00:00 on 6 March.
        const QDateTime from(vb::CDate(day).date(), QTime(0, 0));
        platform::AdoRecordset orders = basADODB::gCnn.execute(
            QStringLiteral("Select OrderNo from PO_H  Where UpdDate >= ?   And UpdDate < ? Order by orderno "),
            {from, from.addDays(1)});
        for (; !orders.eof(); orders.moveNext()) {
            const QString orderNo = vb::CStr(orders.value(0));
            if (!GenPOFile(dataFolder(), orderNo)) {
                basADODB::WriteAPLog(basADODB::detail::programID(), QStringLiteral("日結備份PO檔"),
                                     QStringLiteral("GenPOFile失敗:") + orderNo, dataFolder());
                continue;
            }
            // The hand-over copy; a copy that fails is tried again next run.
            const QString name = poFileName(orderNo);
            QDir().mkpath(target + QStringLiteral("/PO"));
            const QString copy = target + QStringLiteral("/PO/") + name;
            // QFile::copy does not overwrite, so an earlier copy has to go first.
            QFile::remove(copy);
            if (QFile::copy(dataFolder() + u'/' + name, copy))
                QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("genUpdPOFiles"));
    }
}

void UpdatePO_RQT(const QString& checkNo)
{
    QList<DepositBack> backs;
    try {
        platform::AdoRecordset bill =
            basADODB::gCnn.execute(QStringLiteral("select DelMark from ocheck where checkno = ?"), {textValue(checkNo)});
        if (bill.eof() || vb::CStr(bill.value(0)) != u"X")
            return;  // no bill, or a bill that is not void: its deposits stand
        if (!basADODB::gCnn
                 .execute(QStringLiteral("select CheckNo from PODepositBack where CheckNo = ?"), {textValue(checkNo)})
                 .eof())
            return;  // taken back before
        back_office::FileTransaction transaction(basADODB::gCnn);  // rolled back unless committed
        {
            platform::AdoRecordset lines =
                basADODB::gCnn.execute(QStringLiteral("select * from orderi where refcheckno = ? order by RNo"),
                                       {textValue(checkNo)});
            for (; !lines.eof(); lines.moveNext()) {
                double amount = 0;
                QString remark;
                // Read before the item name is tested, so a line with too few pieces stops the
                // whole take-back even when it is not a deposit.
                readVoidedLine(lines, amount, remark);
                if (vb::CStr(lines.value(QStringLiteral("ItemName"))) != kDepositItem)
                    continue;
                // The order number follows the first three characters: "abcA17" gives "A17". A
                // shorter remark gives an empty number and is skipped below.
                const QString orderNo = remark.mid(3);
                if (orderNo.isEmpty() ||
                    basADODB::gCnn.execute(QStringLiteral("select OrderNo from po_h where orderno = ?"), {textValue(orderNo)})
                        .eof())
                    continue;
                backs.append({orderNo, amount});
            }
            for (const DepositBack& back : backs)
                takeBack(back);
            // Written even when no deposit was found, so the bill is not gone through again. Being
            // in the same transaction, the record and the order changes stand or fall together.
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO PODepositBack (CheckNo, FileDate) VALUES (?, ?)"),
                                   {textValue(checkNo), platform::Clock::now()});
            transaction.commit();
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fdQM3_UpdatePO_RQT"));
        // Leaving here matters: backs may already be filled although its changes were rolled back.
        return;
    }
    for (const DepositBack& back : backs) {
        GenPOFile(dataFolder(), back.orderNo);
        basADODB::WriteAPLog(basADODB::detail::programID(), kVoidAction,
                             QStringLiteral("訂單訂金取消:") + poFileName(back.orderNo));
    }
}

}  // namespace fdQM3
