// frmL90::PrintP35, the 35 mm item-label batch of one port and order time:
// a label per row on the label printer, each row and the set parts that
// follow it marked "0909" (a row printed before is recorded as a reprint
// and keeps its mark). No bell. The marks wait for the document: they are
// written in one transaction once the printer took it (KPortLabelBatch.h).
#include "KPortLabelBatch.h"
#include "KitchenLabelRowsData.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <AdoTransaction.h>
#include <Paths.h>
#include <PrintDocument.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <QCoreApplication>

namespace {

using namespace labeltext;

const QString kItemLabelMark = QStringLiteral("0909");
const QString kReprintMark = QStringLiteral("補印");

// What the batch holds for the whole order.
struct OrderHead {
    QString checkNo;  // CheckNo from its eighth character on
    QString tblName;
    double totalQty = 0;
};

// One row of the walk as its label shows it: the row, its remark with the
// set parts, and its number in the batch.
struct ItemLabel {
    LabelItemRow row;
    QString remark;
    long labelNo = 0;
};

QString itemLine(const LabelItemRow& row)
{
    const QString item = itemText(row);
    if (row.qty < 0)
        return QStringLiteral("[退]") + item + u' ' + plain(-row.qty) + QStringLiteral("份");
    if (row.qty == 0)
        return QStringLiteral("[快]") + item;
    return item + u'x' + plain(row.qty);
}

// One 35 mm label: the table, check number and count, a rule, the item,
// its remark with the set parts, and the price unless the store hides it.
void drawItemLabel(frmL90& form, const OrderHead& head, const ItemLabel& item)
{
    platform::PrintDocument& vsp = *form.vsp;
    if (item.labelNo > 1)
        vsp.NewPage();
    vsp.setFontBold(false);
    vsp.setFontSize(9);
    vsp.Paragraph(u'[' + head.tblName + QStringLiteral("] ") + head.checkNo + QStringLiteral("  ") +
                  QString::number(item.labelNo) + u'/' + plain(head.totalQty));
    const double y = vsp.CurrentY();
    vsp.DrawLine(0, y, 1600, y);
    vsp.setCurrentY(y + 30);
    vsp.setFontSize(form.KPLabelFontSize);
    vsp.Paragraph(itemLine(item.row));
    vsp.setFontSize(9);
    if (!item.remark.isEmpty())
        vsp.Paragraph(item.remark);
    if (form.KPLabelNoPrice != u"Y")
        vsp.Paragraph(u'$' + plain(item.row.price));
}

QString itemFilter()
{
    return QStringLiteral(" From ORDERI"
                          " WHERE OrderPID = ?"
                          "   AND OPDate Is Null"
                          "   AND OrderTime = ?"
                          "   AND KPort = ?"
                          "   AND substr(ItemName, 1, 1) <> '^' ");
}

}  // namespace

QString frmL90::GetA1items(platform::AdoRecordset& pRST, const QString& pvPrintSNo)
{
    QString parts;
    try {
        while (!pRST.eof()) {
            pRST.moveNext();
            if (pRST.eof()) {
                pRST.moveLast();
                break;
            }
            if (!isSetPart(text(pRST.value(QStringLiteral("ItemType"))))) {
                pRST.movePrevious();
                break;
            }
            const double qty = number(pRST.value(QStringLiteral("Qty")));
            QString remark = text(pRST.value(QStringLiteral("Remark")));
            if (!remark.isEmpty())
                remark.prepend(u'-');
            parts += u'/' + text(pRST.value(QStringLiteral("ItemName"))) + (qty > 1 ? u'*' + plain(qty) : QString()) +
                     remark;
            if (!pvPrintSNo.startsWith(u'補'))
                markSetPart({qint64(number(pRST.value(QStringLiteral("RNo")))), pvPrintSNo});
        }
    } catch (...) {
        basBase::LogError(QStringLiteral("GetA1items"));
    }
    return parts;
}

bool frmL90::PrintP35(const QString& pvOrderPID, const QString& pvOrderTime, const QString& pvKPort,
                      const QString& pvPrinter)
{
    vsp->setPreview(false);
    if (pvPrinter.isEmpty()) {
        basBase::WriteLog(QStringLiteral("標籤印表機設定錯誤, 無法列印:") + pvPrinter);
        return false;
    }
    if (!IsPrinterInstalled(pvPrinter)) {
        basBase::WriteLog(QStringLiteral("標籤印表機尚未安裝, 無法列印:") + pvPrinter);
        return false;
    }
    vsp->setDevice(pvPrinter);
    QCoreApplication::processEvents();
    try {
        platform::AdoRecordset headRow = basADODB::gCnn.execute(
            QStringLiteral(" SELECT * From ORDERH Where OPDate Is Null   AND OrderPID = ?"), {pvOrderPID.trimmed()});
        if (headRow.eof()) {
            basADODB::WriteAPLog(platform::Paths::programName(), QStringLiteral("PrintP35"),
                                 QStringLiteral("無法讀取點單主檔:") + pvOrderPID);
            return false;
        }
        OrderHead head;
        head.checkNo = text(headRow.value(QStringLiteral("CheckNo"))).mid(7);
        head.tblName = text(headRow.value(QStringLiteral("TblName")));
        const QVariantList keys{pvOrderPID.trimmed(), pvOrderTime.trimmed(), pvKPort.trimmed()};
        platform::AdoRecordset sum = basADODB::gCnn.execute(
            QStringLiteral(" SELECT Sum(Qty) as SumQty ") + itemFilter() +
                QStringLiteral("   AND Qty > 0    AND ItemType <> 'A1'    AND ItemType <> 'T1' "),
            keys);
        head.totalQty = sum.eof() ? 0 : number(sum.value(QStringLiteral("SumQTy")));
        // The customer code is stored upper-cased; its own order is by
        // price caption, item code and remark.
        const QString order = fdQM3::gCustApp.toUpper() == u"TOVREL"
                                  ? QStringLiteral("   ORDER BY PriceCap, ItemCode, Remark")
                                  : QStringLiteral("   ORDER BY ListNO");
        platform::AdoRecordset rows = basADODB::gCnn.execute(QStringLiteral(" SELECT * ") + itemFilter() + order, keys);
        if (rows.eof())
            return true;
        vsp->setDocName(QStringLiteral(".出菜單號: ") + zeroFilled(KPortSlipNo, 4) + QStringLiteral(" ->") + pvOrderPID);
        vsp->setMarginBottom(0);
        vsp->setMarginTop(0);
        vsp->setMarginLeft(0);
        vsp->setMarginRight(0);
        vsp->setFontBold(false);
        vsp->StartDoc();
        labelbatch::PendingMarks marks;
        marks.reprintAction = QStringLiteral("補印標籤");
        PartMarksOfBatch partMarks(*this, marks.parts);
        long labelNo = 0;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            ItemLabel item;
            item.row = LabelItemRow::read(rows, false);
            item.remark = item.row.remark;
            item.labelNo = ++labelNo;
            const QString rNo = text(item.row.rNo);
            QString mark = kItemLabelMark;
            if (text(rows.value(QStringLiteral("KSMark"))).isEmpty()) {
                marks.rows.append({qint64(number(rNo)), mark});
            } else {
                mark = kReprintMark;
                marks.reprints.append(item.row.orderPID + u':' + item.row.itemName + u'(' + rNo + u')');
            }
            const QString parts = GetA1items(rows, mark);
            if (!parts.isEmpty())
                item.remark += u'-' + parts;
            drawItemLabel(*this, head, item);
        }
        vsp->EndDoc();
        platform::inOneTransaction(basADODB::gCnn, [&] { marks.write(); });
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("PrintP35"));
    }
    labelbatch::abandon(*this, false);
    return false;
}
