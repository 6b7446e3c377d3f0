// The kitchen-port label and slip batch (frmL90::PrintKPort here, the older
// form's in ZANPrintBatch.cpp): every open row of one port and order time
// gets a label (a label per portion), drawn by the renderer of the port's
// label type, under a slip number drawn per port and business day. Numbers
// are drawn inside the batch's transaction, and the rows are marked in it
// only after the printer took the document (KPortLabelBatch.h).
#include "KPortLabelBatch.h"

#include "KitchenLabelRowsData.h"
#include "LabelPrintForm.h"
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
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

#include <cmath>

namespace labelbatch {

void PendingMarks::write() const
{
    for (const RowMark& row : rows)
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ?"
                                              "   AND (KSMark IS NULL OR KSMark = '')"),
                               {row.mark, row.rowNo});
    for (const RowMark& part : parts)
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ?"), {part.mark, part.rowNo});
    for (const QString& message : reprints)
        basADODB::WriteAPLog(QStringLiteral("QMKPortSrv"), reprintAction, message);
}

void ringBell(const QString& printer, const QString& procName)
{
    try {
        if (!platform::Printers::isInstalled(printer))
            return;
        const platform::Printers::PrinterConfig config = platform::Printers::config(printer);
        if (config.backend == platform::Printers::Backend::Pdf ||
            config.backend == platform::Printers::Backend::Record) {
            basBase::WriteLog(u'[' + printer + QStringLiteral("] 蜂鳴器 x1: BEEP"));
            return;
        }
        // The drawer routine's job, with its failure in the error log rather
        // than a box: the batch runs with nobody at the printer.
        QString error;
        if (!platform::RawPrintJob::send(printer, fdQM3::drawerKickBytes(), QStringLiteral("BEEP"), &error))
            throw platform::AppError(482, error);
    } catch (...) {
        basBase::LogError(procName);
    }
}

void abandon(LabelPrintForm& form, bool rollBack)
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
}

}  // namespace labelbatch

namespace {

using namespace labeltext;

// The port filter that the batch's three statements on ORDERI share; its
// values are the order key, the order time and the port. The batch total
// counts only rows above 0; the rows printed are those too unless the
// batch's rules print every quantity.
const QString kPortFilterBase = QStringLiteral(
    " WHERE OrderPID = ?"
    "   AND OPDate Is Null"
    "   AND OrderTime = ?"
    "   AND KPort = ?"
    "   AND substr(ItemName, 1, 1) <> '^' ");
const QString kAboveZero = QStringLiteral("   AND Qty > 0 ");
const QString kPortFilter = kPortFilterBase + kAboveZero;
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
    KPortBatch(LabelPrintForm& form, long& kPortSlipNo, const labelbatch::KPortBatchRules& rules,
               const labelbatch::KPortCall& call)
        : form_(form), kPortSlipNo_(kPortSlipNo), rules_(rules), call_(call)
    {
    }

    // Steps 3 to 6: false when the order has no open head.
    bool readHead()
    {
        platform::AdoRecordset head = basADODB::gCnn.execute(
            QStringLiteral(" SELECT * From ORDERH Where OPDate Is Null   AND OrderPID = ?"), {call_.orderPID.trimmed()});
        if (head.eof())
            return false;
        custTotal_ = head.value(QStringLiteral("CustTotal"));
        const double areaNo = vb::Val(text(head.value(QStringLiteral("AreaNo"))));
        takeOutOnly_ = rules_.takeOutOnlyForTables && !call_.orderPID.isEmpty() && !isTakeOutKey(call_.orderPID) &&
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
        const QString filter = rules_.slipsForEveryQuantity ? kPortFilterBase : kPortFilter;
        rows_ = basADODB::gCnn.execute(QStringLiteral(" SELECT * From ORDERI") + filter +
                                           (takeOutOnly_ ? kTakeOutClause : QString()) +
                                           QStringLiteral("   ORDER BY ListNO"),
                                       filterValues());
        return !rows_.eof();
    }

    // The port name for the document, and the batch number.
    void nameAndNumberBatch()
    {
        const QString refKPType = text(rows_.value(QStringLiteral("RefKPType")));
        if (!basADODB::getCodeDscp(QStringLiteral("KPTYPE"), refKPType, portName_))
            portName_ = refKPType;
        const QString firstKPMark = text(rows_.value(QStringLiteral("KPMark")));
        const QString& kpMark = call_.kpMark;
        if (kpMark.isEmpty() && firstKPMark.isEmpty()) {
            long drawn = 0;
            QString numberText;
            if (!basADODB::getXXNo(call_.kPort, fdQM3::gOPDateKey, drawn, numberText)) {
                basBase::WriteLog(QStringLiteral("編號程序錯誤-KPort:") + call_.kPort + QStringLiteral("/NoBy:") +
                                  fdQM3::gOPDateKey);
                drawn = 0;
            }
            kPortSlipNo_ = drawn;
        } else if (firstKPMark.isEmpty()) {
            kPortSlipNo_ = long(vb::Val(kpMark));
        } else if (kpMark.isEmpty()) {
            kPortSlipNo_ = long(vb::Val(firstKPMark));
        }
    }

    // Steps 10 to 12. The batch's transaction is open: the slip numbers are
    // drawn in it and the marks join it after EndDoc.
    void print()
    {
        platform::PrintDocument& vsp = *form_.vsp;
        vsp.setDevice(call_.printer);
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
        {
            LabelPrintForm::PartMarksOfBatch partMarks(form_, marks_.parts);
            const long rowCount = rows_.recordCount();
            for (long index = 0; index < rowCount;)
                index = printRow(index);
        }
        vsp.EndDoc();
        marks_.write();
    }

private:
    QVariantList filterValues() const
    {
        return {call_.orderPID.trimmed(), call_.orderTime.trimmed(), call_.kPort.trimmed()};
    }

    // The row's labels; answers the index of the row to print next.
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
        const SetMeal meal = rules_.batchGathersSetMeals ? setMealAfter(rows_, index) : SetMeal();
        const long portions = qty > 1 && itemType != u"PT" ? long(std::floor(qty)) : 0;
        for (long portion = portions > 0 ? 1 : 0; portion <= portions; ++portion) {
            positionAt(rows_, index);
            printLabel(slipNo, portion, meal);
        }
        if (rules_.batchGathersSetMeals)
            return index + 1 + meal.count;
        return indexOfCurrentRow(index) + 1;
    }

    // Where the slip left the record set: at or after the row at index. The
    // rows are found again by their RNo, which is unique.
    long indexOfCurrentRow(long from)
    {
        if (rows_.eof())
            return rows_.recordCount() - 1;
        const QString rNo = text(rows_.value(QStringLiteral("RNo")));
        positionAt(rows_, from);
        long index = from;
        while (!rows_.eof() && text(rows_.value(QStringLiteral("RNo"))) != rNo) {
            rows_.moveNext();
            ++index;
        }
        return index;
    }

    // A row's slip number. A number that cannot be drawn fails the batch:
    // the label would carry no number and the row would be lost to "0000".
    QString newSlipNumber(const QString& itemName, const QString& rNo)
    {
        const QString code = u'S' + call_.kPort.mid(1);
        long drawn = 0;
        QString numberText;
        if (!basADODB::getXXNo(code, fdQM3::gOPDateKey, drawn, numberText))
            throw platform::AppError(-1, QStringLiteral("編號程序錯誤-NoCode:") + code + QStringLiteral("/NoBy:") +
                                             fdQM3::gOPDateKey + u' ' + call_.orderPID + u':' + itemName + u'(' +
                                             rNo + u')');
        return zeroFilled(drawn, 4);
    }

    void printLabel(const QString& slipNo, long portion, const SetMeal& meal)
    {
        ++labelCounter_;
        if (labelCounter_ > 1)
            form_.vsp->NewPage();
        if (!rules_.drawSlip)
            return;
        const labelbatch::KPortSlip slip{slipNo,      portion,        custTotal_, call_.kPort, totalQty_,
                                         labelCounter_, call_.kPortType, meal.text,  meal.amount};
        if (!rules_.drawSlip(rows_, slip))
            throw platform::AppError(-1, QStringLiteral("標籤未能列印: ") + call_.kPortType + u' ' + slipNo);
    }

    LabelPrintForm& form_;
    long& kPortSlipNo_;
    const labelbatch::KPortBatchRules& rules_;
    const labelbatch::KPortCall& call_;
    QVariant custTotal_;
    bool takeOutOnly_ = false;
    double totalQty_ = 0;
    long labelCounter_ = 0;
    QString portName_;
    platform::AdoRecordset rows_;
    labelbatch::PendingMarks marks_;
};

// The renderer of the label form for a label type; none for a type it does
// not know. Three of them take the set meal the batch gathered.
labelbatch::KPortSlipDrawer labelFormRenderer(frmL90& form, const QString& kPortType)
{
    using Slip = labelbatch::KPortSlip;
    using Rows = platform::AdoRecordset;
    if (kPortType == u"WINL35" || kPortType == u"WINL35X")
        return [&form](Rows& rows, const Slip& s) {
            return form.PrintItem_WINL35(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                         qlonglong(s.printQty), s.kPortType, s.setMealText, s.setMealAmount);
        };
    if (kPortType == u"WINP35" || kPortType == u"WINP35X")
        return [&form](Rows& rows, const Slip& s) {
            return form.PrintItem_WINP35(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                         qlonglong(s.printQty), s.kPortType, s.setMealText, s.setMealAmount);
        };
    if (kPortType == u"SAVO40")
        return [&form](Rows& rows, const Slip& s) {
            return form.PrintItem_SAVO40(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                         qlonglong(s.printQty), s.kPortType, s.setMealText, s.setMealAmount);
        };
    if (kPortType == u"L90P35")
        return [&form](Rows& rows, const Slip& s) {
            return form.PrintItem_P35(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                      qlonglong(s.printQty), s.kPortType);
        };
    if (kPortType == u"WINP40")
        return [&form](Rows& rows, const Slip& s) {
            return form.PrintItem_P40(rows, s.slipNo, qlonglong(s.portion), s.custTotal, s.kPort, s.totalQty,
                                      qlonglong(s.printQty), s.kPortType);
        };
    return {};
}

}  // namespace

namespace labelbatch {

bool printKPortBatch(LabelPrintForm& form, long& kPortSlipNo, const KPortBatchRules& rules, const KPortCall& call)
{
    const QString procName = QStringLiteral("PrintKPort");
    QCoreApplication::processEvents();
    const QString noBell =
        platform::SettingsStore::read(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"));
    if (noBell != u"Y")
        ringBell(call.printer, procName);
    bool inBatchTransaction = false;
    try {
        KPortBatch batch(form, kPortSlipNo, rules, call);
        if (!batch.readHead()) {
            basBase::WriteLog(QStringLiteral("無法讀取點單主檔:") + call.orderPID);
            return false;
        }
        batch.countLabels();
        if (!batch.openRows())
            return true;
        batch.nameAndNumberBatch();
        if (call.printer.isEmpty()) {
            basBase::WriteLog(QStringLiteral("標籤印表機設錯, 無法列印:") + call.printer);
            return false;
        }
        if (!form.IsPrinterInstalled(call.printer)) {
            basBase::WriteLog(QStringLiteral("標籤印表機未安裝, 無法列印:") + call.printer);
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
    abandon(form, inBatchTransaction);
    return false;
}

}  // namespace labelbatch

bool frmL90::PrintKPort(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                        const QString& pvPrinter, const QString& pvKPMark, const QString& pvKPortType)
{
    labelbatch::KPortBatchRules rules;
    rules.takeOutOnlyForTables = PrintLabelTakeOut == u"Y";
    rules.drawSlip = labelFormRenderer(*this, pvKPortType);
    return labelbatch::printKPortBatch(*this, KPortSlipNo, rules,
                                       {pvOrderPID, pvOrderTime, pvKPort, pvPrinter, pvKPMark, pvKPortType});
}
