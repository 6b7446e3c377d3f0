// The 35 mm kitchen labels of the kitchen-port batches: header with time,
// table sequence and the label's number in the batch, a short rule, the
// item line and the table line. WINP35 and WINL35 differ only in the item
// line's quantity and price and in where the table line goes.
#include "KitchenLabelRowsData.h"
#include "LabelPorts.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <basBase.h>

namespace {

using namespace labeltext;

enum class Kind { WINP35, WINL35 };

// Draws one label from the row the set stands on and does not move the set. The row is read before
// the first drawing call, so a missing column throws before anything is on the label; the two
// public methods below catch it.
bool printKitchenLabel(frmL90& form, Kind kind, platform::AdoRecordset& rows, const QVariant& splitCount,
                       const QVariant& totalQty, const QVariant& printQty, const QVariant& partsText,
                       const QVariant& partsAmt)
{
    platform::PrintDocument& vsp = *form.vsp;
    const LabelItemRow row = LabelItemRow::read(rows, true);
    const QString parts = text(partsText);
    // The parts' amount goes into the shown price: a dish at 120 with parts for 15 shows 135. An
    // empty or NULL amount adds 0.
    const double price = row.price + number(partsAmt);
    const QString name = row.itemName + row.priceCap;

    if (kind == Kind::WINP35)
        vsp.setMarginRight(30);
    vsp.setCurrentY(0);
    vsp.setCurrentX(0);
    vsp.setFontBold(false);
    LabelPorts::yield();

    const QString sequence = zeroFilled(row.tblSeq, 3);
    vsp.setFontSize(8);
    vsp.Text(platform::Clock::now().toString(QStringLiteral("HH:mm")) + u'-' + sequence + QStringLiteral(" 數.") +
             plain(number(printQty)) + u'/' + plain(number(totalQty)) + QStringLiteral("\r\n"));
    const double x = vsp.CurrentX(), y = vsp.CurrentY();
    vsp.DrawLine(x, y, x + 1600, y);
    vsp.setCurrentY(vsp.CurrentY() + 50);

    // One leading slash goes, the parts follow after a space, and the brackets come only when
    // something is left after trimming, so a row with neither remark nor parts prints no empty
    // pair. "/少冰" with the parts "加蛋" gives "[少冰 加蛋]".
    QString remark = row.remark.startsWith(u'/') ? row.remark.mid(1) : row.remark;
    if (!parts.isEmpty())
        remark += u' ' + parts;
    remark = remark.trimmed();
    if (!remark.isEmpty())
        remark = u'[' + remark + u']';

    vsp.setFontSize(form.KPLabelFontSize);
    const bool withPrice = form.KPLabelNoPrice != u"Y";
    const double q = row.qty;
    QString item;
    // The sign of the quantity decides before the split count does: a negative or zero quantity
    // keeps its own form even on a split label, and neither form shows a price. A quantity of -2
    // prints as 2 behind its mark.
    if (q < 0) {
        item = QStringLiteral("[退]") + name + u' ' + plain(-q) + QStringLiteral("份") + remark;
    } else if (q == 0) {
        item = QStringLiteral("[快]") + name + remark;
    } else if (number(splitCount) > 0) {
        // A split label carries no quantity, and its price is the unit price with the parts, not
        // the row's amount.
        item = name + (kind == Kind::WINP35 ? QStringLiteral(" ") : QString()) + remark;
        if (withPrice)
            item += QStringLiteral(" $") + plain(price);
    } else {
        // For a quantity of 1 WINP35 prints no count, WINL35 prints "x1". For 3 at a price of 50
        // without parts WINP35 shows $50, WINL35 the row's Amt.
        if (kind == Kind::WINL35 || q > 1)
            item = name + u'x' + plain(q) + remark;
        else
            item = name + QStringLiteral("  ") + remark;
        if (withPrice)
            item += QStringLiteral(" $") + plain(kind == Kind::WINP35 ? price : row.amt);
    }
    vsp.Paragraph(item);

    const QString tableLine = u'[' + row.tblName + u'-' + sequence + u']';
    // WINL35 puts the table line below the point where the item paragraph ended, so a long item
    // pushes it down. WINP35 measures from the bottom of the page, whatever the item's length.
    if (kind == Kind::WINL35) {
        vsp.setCurrentX(50);
        vsp.setCurrentY(vsp.CurrentY() + 20);
        vsp.setFontSize(12);
        vsp.Text(tableLine);
    } else if (form.SlipRemark1.isEmpty()) {
        vsp.setCurrentX(50);
        vsp.setCurrentY(vsp.PageHeight() - 300);
        vsp.setFontSize(10);
        vsp.Text(tableLine);
    } else {
        // The slip remark takes the place at the bottom, so the table name moves up to make room.
        // Its sequence is left out here; the header already shows it.
        vsp.setCurrentX(50);
        vsp.setCurrentY(vsp.PageHeight() - 450);
        vsp.setFontSize(8);
        vsp.Text(u'[' + row.tblName + QStringLiteral("]\r\n"));
        vsp.setCurrentY(vsp.PageHeight() - 220);
        vsp.setFontSize(8);
        vsp.Text(basBase::PadRightB(form.SlipRemark1, 20));
    }
    return true;
}

}  // namespace

bool frmL90::PrintItem_WINP35(platform::AdoRecordset& pRST, const QVariant&, const QVariant& pvSplitCount,
                              const QVariant&, const QVariant&, const QVariant& pvTotalQty, const QVariant& pvPrintQty,
                              const QVariant&, const QVariant& pvA1T1, const QVariant& pvA1Amt)
{
    // No error leaves this method: it is logged under the label's name and the caller gets false.
    try {
        return printKitchenLabel(*this, Kind::WINP35, pRST, pvSplitCount, pvTotalQty, pvPrintQty, pvA1T1, pvA1Amt);
    } catch (...) {
        basBase::LogError(QStringLiteral("PrintItem_WINP35"));
        return false;
    }
}

bool frmL90::PrintItem_WINL35(platform::AdoRecordset& pRST, const QVariant&, const QVariant& pvSplitCount,
                              const QVariant&, const QVariant&, const QVariant& pvTotalQty, const QVariant& pvPrintQty,
                              const QVariant&, const QVariant& pvA1T1, const QVariant& pvA1Amt)
{
    try {
        return printKitchenLabel(*this, Kind::WINL35, pRST, pvSplitCount, pvTotalQty, pvPrintQty, pvA1T1, pvA1Amt);
    } catch (...) {
        basBase::LogError(QStringLiteral("PrintItem_WINL35"));
        return false;
    }
}
