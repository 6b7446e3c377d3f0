// frmL90::PrintKPort, the kitchen-port label and slip batch: every open row
// of one port and order time gets a label (a label per portion), drawn by
// the renderer of the port's label type, under a slip number drawn per port
// and business day. Set-meal rows fold into the label of the row before
// them. Numbers are drawn inside the batch's transaction, and the rows are
// marked in it only after the printer took the document (KPortLabelBatch.h).
#include "KPortLabelBatch.h"

#include "KitchenLabelRowsData.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RawPrintJob.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <fdQM3_money.h>

#include <QCoreApplication>

#include <cmath>

namespace labelbatch {

void PendingMarks::write(frmL90& form) const
{
    for (const RowMark& row : rows)
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ?"
                                              "   AND (KSMark IS NULL OR KSMark = '')"),
                               {row.mark, row.rowNo});
    form.writePendingPartMarks();
    for (const QString& message : reprints)
        basADODB::WriteAPLog(QStringLiteral("QMKPortSrv"), reprintAction, message);
}

void ringBell(const QString& printer, const QString& procName)
{
    try {
        const QString kick = platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"),
                                                           QStringLiteral("chkBellKick"));
        if (kick.trimmed().toUpper() == u"Y") {
            fdQM3::OPENCASHDRAWER_WINDRV(printer);
            return;
        }
        if (!platform::Printers::isInstalled(printer))
            return;
        const platform::Printers::PrinterConfig config = platform::Printers::config(printer);
        if (config.backend == platform::Printers::Backend::Pdf ||
            config.backend == platform::Printers::Backend::Record) {
            basBase::WriteLog(u'[' + printer + QStringLiteral("] 蜂鳴器 x1: BEEP"));
            return;
        }
        QString error;
        if (!platform::RawPrintJob::send(printer, config.buzzer, QStringLiteral("BEEP"), &error))
            throw platform::AppError(482, error);
    } catch (...) {
        basBase::LogError(procName);
    }
}

void abandon(frmL90& form, bool rollBack)
{
    try {
        form.vsp->KillDoc();
    } catch (...) {
    }
    try {
        if (rollBack && basADODB::gCnn.inTransaction())
            basADODB::gCnn.rollbackTrans();
    } catch (...) {
    }
    form.pendingPartMarks.clear();
}

}  // namespace labelbatch

namespace {

using namespace labeltext;

// The port filter that the batch's three statements on ORDERI share; its
// values are the order key, the order time and the port.
const QString kPortFilter = QStringLiteral(
    " WHERE OrderPID = ?"
    "   AND OPDate Is Null"
    "   AND OrderTime = ?"
    "   AND KPort = ?"
    "   AND substr(ItemName, 1, 1) <> '^' "
    "   AND Qty > 0 ");
const QString kTakeOutClause = QStringLiteral("   AND ServType in ( '外帶', '外賣', '外送') ");

bool isTakeOutKey(const QString& orderPID)
{
    const QString start = orderPID.left(2);
    return start == u"外賣" || start == u"外帶" || start == u"外送";
}

bool isSeparator(const QString& itemName)
{
    return itemName == u"------" || itemName == u"---";
}

void positionAt(platform::AdoRecordset& rows, long index)
{
    rows.moveFirst();
    for (long i = 0; i < index; ++i)
        rows.moveNext();
}

// The set-meal rows that follow a row: their text for the label, their
// amount, and how many there are.
struct SetMeal {
    QString text;
    double amount = 0;
    long count = 0;
};

SetMeal setMealAfter(platform::AdoRecordset& rows, long index)
{
    SetMeal meal;
    positionAt(rows, index);
    for (rows.moveNext(); !rows.eof(); rows.moveNext()) {
        if (!isSetPart(text(rows.value(QStringLiteral("ItemType")))))
            break;
        const QString remark = text(rows.value(QStringLiteral("Remark")));
        const double qty = number(rows.value(QStringLiteral("Qty")));
        const double price = number(rows.value(QStringLiteral("Price")));
        meal.text += text(rows.value(QStringLiteral("ItemName")));
        if (!remark.isEmpty())
            meal.text += u'-' + remark;
        if (qty > 1)
            meal.text += u'*' + plain(qty);
        meal.text += u' ';
        if (price != 0)
            meal.amount += qty * price;
        ++meal.count;
    }
    return meal;
}

class KPortBatch {
public:
    KPortBatch(frmL90& form, const QString& orderPID, const QString& orderTime, const QString& kPort,
               const QString& printer, const QString& kPortType)
        : form_(form), orderPID_(orderPID), orderTime_(orderTime), kPort_(kPort), printer_(printer),
          kPortType_(kPortType)
    {
    }

    // Steps 3 to 6: false when the order has no open head.
    bool readHead()
    {
        platform::AdoRecordset head = basADODB::gCnn.execute(
            QStringLiteral(" SELECT * From ORDERH Where OPDate Is Null   AND OrderPID = ?"), {orderPID_.trimmed()});
        if (head.eof())
            return false;
        custTotal_ = head.value(QStringLiteral("CustTotal"));
        const double areaNo = vb::Val(text(head.value(QStringLiteral("AreaNo"))));
        takeOutOnly_ = form_.PrintLabelTakeOut == u"Y" && !orderPID_.isEmpty() && !isTakeOutKey(orderPID_) &&
                       areaNo < 90;
        return true;
    }

    void countLabels()
    {
        const QString takeOut = takeOutOnly_ ? kTakeOutClause : QString();
        platform::AdoRecordset sum = basADODB::gCnn.execute(
            QStringLiteral(" SELECT Sum(Qty) as SumQty  From ORDERI") + kPortFilter +
                QStringLiteral("   AND ItemType <> 'A1'    AND ItemType <> 'T1'    AND ItemType <> 'PT' ") + takeOut,
            filterValues());
        totalQty_ = sum.eof() ? 0 : number(sum.value(QStringLiteral("SumQty")));
        platform::AdoRecordset pt = basADODB::gCnn.execute(
            QStringLiteral(" SELECT Count(ItemName) as SumQty  From ORDERI") + kPortFilter +
                QStringLiteral("   AND ItemType = 'PT' ") + takeOut,
            filterValues());
        totalQty_ += pt.eof() ? 0 : number(pt.value(QStringLiteral("SumQty")));
    }

    // False when the port has nothing to print for the order time.
    bool openRows()
    {
        rows_ = basADODB::gCnn.execute(QStringLiteral(" SELECT * From ORDERI") + kPortFilter +
                                           (takeOutOnly_ ? kTakeOutClause : QString()) +
                                           QStringLiteral("   ORDER BY ListNO"),
                                       filterValues());
        return !rows_.eof();
    }

    // The port name for the document, and the batch number.
    void nameAndNumberBatch(const QString& kpMark)
    {
        const QString refKPType = text(rows_.value(QStringLiteral("RefKPType")));
        if (!basADODB::getCodeDscp(QStringLiteral("KPTYPE"), refKPType, portName_))
            portName_ = refKPType;
        const QString firstKPMark = text(rows_.value(QStringLiteral("KPMark")));
        if (kpMark.isEmpty() && firstKPMark.isEmpty()) {
            long drawn = 0;
            QString numberText;
            if (!basADODB::getXXNo(kPort_, fdQM3::gOPDateKey, drawn, numberText)) {
                basBase::WriteLog(QStringLiteral("編號程序錯誤-KPort:") + kPort_ + QStringLiteral("/NoBy:") +
                                  fdQM3::gOPDateKey);
                drawn = 0;
            }
            form_.KPortSlipNo = drawn;
        } else if (firstKPMark.isEmpty()) {
            form_.KPortSlipNo = long(vb::Val(kpMark));
        } else if (kpMark.isEmpty()) {
            form_.KPortSlipNo = long(vb::Val(firstKPMark));
        }
    }

    // Steps 10 to 12. The batch's transaction is open: the slip numbers are
    // drawn in it and the marks join it after EndDoc.
    void print()
    {
        platform::PrintDocument& vsp = *form_.vsp;
        vsp.setDevice(printer_);
        vsp.setPreview(false);
        vsp.setDocName(u'.' + portName_ + QStringLiteral("標籤: "));
        vsp.setMarginBottom(0);
        vsp.setMarginTop(0);
        vsp.setMarginLeft(0);
        vsp.setMarginRight(0);
        vsp.setFontName(QStringLiteral("細明體"));
        vsp.setFontBold(false);
        vsp.StartDoc();
        marks_.reprintAction = QStringLiteral("補印菜條");
        const long rowCount = rows_.recordCount();
        for (long index = 0; index < rowCount;)
            index = printRow(index);
        vsp.EndDoc();
        marks_.write(form_);
    }

private:
    QVariantList filterValues() const { return {orderPID_.trimmed(), orderTime_.trimmed(), kPort_.trimmed()}; }

    // The row's labels; answers the index of the row after its set meal.
    long printRow(long index)
    {
        positionAt(rows_, index);
        const QString itemName = text(rows_.value(QStringLiteral("ItemName")));
        if (isSeparator(itemName))
            return index + 1;
        const QString itemType = text(rows_.value(QStringLiteral("ItemType")));
        const QString rNo = text(rows_.value(QStringLiteral("RNo")));
        const QString ksMark = text(rows_.value(QStringLiteral("KSMark")));
        const double qty = number(rows_.value(QStringLiteral("Qty")));
        const QString slipNo = ksMark.isEmpty() ? newSlipNumber(itemName, rNo) : QStringLiteral("補") + ksMark;
        if (ksMark.isEmpty())
            marks_.rows.append({qint64(vb::Val(rNo)), slipNo});
        else
            marks_.reprints.append(text(rows_.value(QStringLiteral("OrderPID"))) + u':' + itemName + u'(' + rNo +
                                   u')');
        const SetMeal meal = setMealAfter(rows_, index);
        const long portions = qty > 1 && itemType != u"PT" ? long(std::floor(qty)) : 0;
        for (long portion = portions > 0 ? 1 : 0; portion <= portions; ++portion) {
            positionAt(rows_, index);
            printLabel(slipNo, portion, meal);
        }
        return index + 1 + meal.count;
    }

    // A row's slip number. A number that cannot be drawn fails the batch:
    // the label would carry no number and the row would be lost to "0000".
    QString newSlipNumber(const QString& itemName, const QString& rNo)
    {
        const QString code = u'S' + kPort_.mid(1);
        long drawn = 0;
        QString numberText;
        if (!basADODB::getXXNo(code, fdQM3::gOPDateKey, drawn, numberText))
            throw platform::AppError(-1, QStringLiteral("編號程序錯誤-NoCode:") + code + QStringLiteral("/NoBy:") +
                                             fdQM3::gOPDateKey + u' ' + orderPID_ + u':' + itemName + u'(' + rNo +
                                             u')');
        return zeroFilled(drawn, 4);
    }

    void printLabel(const QString& slipNo, long portion, const SetMeal& meal)
    {
        ++labelCounter_;
        if (labelCounter_ > 1)
            form_.vsp->NewPage();
        const QVariant split = qlonglong(portion), total = totalQty_, count = qlonglong(labelCounter_);
        bool drawn = true;
        if (kPortType_ == u"WINL35" || kPortType_ == u"WINL35X")
            drawn = form_.PrintItem_WINL35(rows_, slipNo, split, custTotal_, kPort_, total, count, kPortType_,
                                           meal.text, meal.amount);
        else if (kPortType_ == u"WINP35" || kPortType_ == u"WINP35X")
            drawn = form_.PrintItem_WINP35(rows_, slipNo, split, custTotal_, kPort_, total, count, kPortType_,
                                           meal.text, meal.amount);
        else if (kPortType_ == u"L90P35")
            drawn = form_.PrintItem_P35(rows_, slipNo, split, custTotal_, kPort_, total, count, kPortType_);
        else if (kPortType_ == u"WINP40")
            drawn = form_.PrintItem_P40(rows_, slipNo, split, custTotal_, kPort_, total, count, kPortType_);
        else if (kPortType_ == u"SAVO40")
            drawn = form_.PrintItem_SAVO40(rows_, slipNo, split, custTotal_, kPort_, total, count, kPortType_,
                                           meal.text, meal.amount);
        if (!drawn)
            throw platform::AppError(-1, QStringLiteral("標籤未能列印: ") + kPortType_ + u' ' + slipNo);
    }

    frmL90& form_;
    const QString orderPID_, orderTime_, kPort_, printer_, kPortType_;
    QVariant custTotal_;
    bool takeOutOnly_ = false;
    double totalQty_ = 0;
    long labelCounter_ = 0;
    QString portName_;
    platform::AdoRecordset rows_;
    labelbatch::PendingMarks marks_;
};

}  // namespace

bool frmL90::PrintKPort(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                        const QString& pvPrinter, const QString& pvKPMark, const QString& pvKPortType)
{
    const QString procName = QStringLiteral("PrintKPort");
    QCoreApplication::processEvents();
    const QString noBell =
        platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"));
    if (noBell != u"Y")
        labelbatch::ringBell(pvPrinter, procName);
    bool inBatchTransaction = false;
    try {
        KPortBatch batch(*this, pvOrderPID, pvOrderTime, pvKPort, pvPrinter, pvKPortType);
        if (!batch.readHead()) {
            basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + pvOrderPID);
            return false;
        }
        batch.countLabels();
        if (!batch.openRows())
            return true;
        batch.nameAndNumberBatch(pvKPMark);
        if (pvPrinter.isEmpty()) {
            basBase::WriteLog(QStringLiteral("標籤印表機設錯, 無法列印:") + pvPrinter);
            return false;
        }
        if (!IsPrinterInstalled(pvPrinter)) {
            basBase::WriteLog(QStringLiteral("標籤印表機未安裝, 無法列印:") + pvPrinter);
            return false;
        }
        basADODB::gCnn.beginTrans();
        inBatchTransaction = true;
        batch.print();
        basADODB::gCnn.commitTrans();
        return true;
    } catch (const platform::AppError& error) {
        basBase::LogError(procName);
        basBase::WriteLog(procName + QStringLiteral(": ") + error.description());
    } catch (...) {
        basBase::LogError(procName);
    }
    labelbatch::abandon(*this, inBatchTransaction);
    return false;
}
