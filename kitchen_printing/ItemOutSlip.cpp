// The item-out slip frmL90::KDSItemOut_P35: one dish leaving the kitchen, a
// small document of its own on the printer the form last selected. It prints
// the time of the call (not the order's), the table, the dish with its marks
// and its remark.
//
// A slip whose step fails is dropped, not sent half printed, and answers
// False; the error log names the slip.
#include "ItemLabelLayouts.h"
#include "PerDishSlip.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace {

// The columns the slip reads; a record set without one of them is refused
// before anything is printed.
const QStringList kSlipColumns = {
    QStringLiteral("RNo"),    QStringLiteral("OrderPID"), QStringLiteral("TblName"), QStringLiteral("OrderTime"),
    QStringLiteral("ListNo"), QStringLiteral("ItemName"), QStringLiteral("ItemType"), QStringLiteral("Qty"),
    QStringLiteral("PriceCap"), QStringLiteral("Remark"), QStringLiteral("Amt"),     QStringLiteral("TypeNo"),
    QStringLiteral("DelMark"), QStringLiteral("Price"),   QStringLiteral("TblSeq"),  QStringLiteral("OrderUserID")};

struct ItemOutRow {
    QString tblName, itemName, priceCap, remark, delMark;
    double qty = 0, price = 0, amt = 0;
};

ItemOutRow readItemOutRow(platform::AdoRecordset& rows)
{
    for (const QString& column : kSlipColumns) {
        if (!rows.hasField(column))
            throw platform::AppError(3265, QStringLiteral("Item cannot be found in the collection: ") + column);
    }
    ItemOutRow row;
    row.tblName = basADODB::FieldText(rows, QStringLiteral("TblName"));
    row.itemName = basADODB::FieldText(rows, QStringLiteral("ItemName"));
    row.priceCap = basADODB::FieldText(rows, QStringLiteral("PriceCap"));
    row.remark = basADODB::FieldText(rows, QStringLiteral("Remark"));
    row.delMark = basADODB::FieldText(rows, QStringLiteral("DelMark"));
    row.qty = vb::Val(basADODB::FieldText(rows, QStringLiteral("Qty")));
    row.price = vb::Val(basADODB::FieldText(rows, QStringLiteral("Price")));
    row.amt = vb::Val(basADODB::FieldText(rows, QStringLiteral("Amt")));
    return row;
}

QString itemOutText(const ItemOutRow& row)
{
    QString item = slipText::dishName(row.itemName, row.priceCap, row.price, row.delMark, row.amt);
    if (row.qty > 1)
        item += QStringLiteral(" x") + slipText::number(row.qty);
    return item;
}

}  // namespace

bool frmL90::KDSItemOut_P35(platform::AdoRecordset& pRST)
{
    try {
        const ItemOutRow row = readItemOutRow(pRST);
        vsp->setMarginBottom(0);
        vsp->setMarginTop(0);
        vsp->setMarginLeft(0);
        vsp->setMarginRight(0);
        vsp->StartDoc();
        vsp->setTextAlign(platform::PrintDocument::taLeftBaseline);
        vsp->setFontBold(false);
        vsp->setFontSize(10);
        vsp->Text(vb::Format(platform::Clock::now(), QStringLiteral("YYYY/MM/DD hh:mm")) + QStringLiteral("\r\n"));
        vsp->setFontSize(12);
        vsp->Text(u'[' + row.tblName + QStringLiteral("] \r\n"));
        vsp->setCurrentY(vsp->CurrentY() + 30);
        const QString remark = row.remark.isEmpty() ? QString() : u'[' + row.remark + u']';
        vsp->setFontSize(KPLabelFontSize);
        vsp->Paragraph(itemOutText(row));
        vsp->setFontSize(10);
        vsp->Paragraph(remark);
        vsp->EndDoc();
        return true;
    } catch (...) {
        basBase::LogError(QStringLiteral("KDSItemOut_P35"));
        dropLabelDocument(*vsp);
        return false;
    }
}
