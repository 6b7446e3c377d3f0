// The kitchen item slips on 40 mm (P40) and 35 mm (P35) labels: a header,
// a short rule, the item in one or two lines and, for a main item printed
// whole, the line of the set parts that follow it. The slip moves the
// record set over those parts and marks them with its number: inside a
// batch the marks wait for the batch's document, a slip drawn on its own
// marks them at once (LabelPrintForm::markSetPart).
#include "ItemLabelSlips.h"

#include "KitchenLabelRowsData.h"
#include "LabelSettings.h"
#include "frmL90.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <cmath>

// The two constants hold the points on which the forms' slips differ, and the drawing functions
// read them instead of asking which form they serve. A tableLineSizeP35 of 0 means that the size
// comes from the settings.
const ItemSlipGeneration kLabelFormSlips{.boldP40 = true, .setsLeftMarginP40 = true, .tableNumberRunsTo60 = true,
                                         .alwaysTimesQuantity = false, .tableLineSizeP35 = 0};
const ItemSlipGeneration kOlderFormSlips{.boldP40 = false, .setsLeftMarginP40 = false, .tableNumberRunsTo60 = false,
                                         .alwaysTimesQuantity = true, .tableLineSizeP35 = 10};

namespace {

using namespace labeltext;

using Size = ItemSlipSize;

// The form a slip draws on, with its settings and its generation's rules.
struct SlipForm {
    // These are references for the length of one call; nothing here is owned. The host is needed
    // besides the document because it decides when a set part's mark is written.
    LabelPrintForm& host;
    const LabelSettings& settings;
    const ItemSlipGeneration& generation;
    platform::PrintDocument& vsp;
};

// The caller's variants, converted once by slipCall, which fills the fields by position: a field
// added or moved here must be moved there too. A splitCount above 0 means the slip is for a single
// portion, not the whole row.
struct SlipCall {
    QString printSNo;
    double splitCount = 0;
    QString kpName;
    QString totalQty, printQty;  // plain decimal
    QString kPortType;
};

// The table number: with HideTimeMark "A" it runs 1 to 60.
double tableNumber(const SlipForm& form, double tblSeq)
{
    if (!form.generation.tableNumberRunsTo60 || fdQM3::gHideTimeMark != u"A")
        return tblSeq;
    // The remainder runs from 0 to 59, so 0 is turned into 60: 59 stays 59, 60 stays 60, 61
    // becomes 1 and 125 becomes 5.
    const qint64 seq = qint64(std::floor(tblSeq)) % 60;
    return seq == 0 ? 60 : double(seq);
}

void drawRule(platform::PrintDocument& vsp, double length)
{
    // The start is read before drawing, and the line runs right from there at the same height. The
    // 30 added afterwards keeps the next text clear of the rule.
    const double x = vsp.CurrentX(), y = vsp.CurrentY();
    vsp.DrawLine(x, y, x + length, y);
    vsp.setCurrentY(vsp.CurrentY() + 30);
}

// Moves over the set parts that follow the main row and adds their line;
// the record set ends on the last part (or the row itself).
void gatherSetParts(SlipForm& form, platform::AdoRecordset& rows, const QString& printSNo)
{
    QString parts;
    // On a reprint the parts are still printed, but they are not marked again, so the marks they
    // already have stay as they are.
    const bool reprint = printSNo.startsWith(u'補');
    for (;;) {
        rows.moveNext();
        if (rows.eof()) {
            // Past the end there is no current row. Going back to the last one leaves the caller
            // on a valid row, from which its next move reaches the end again.
            rows.moveLast();
            break;
        }
        const QString type = text(rows.value(QStringLiteral("ItemType")));
        if (!isSetPart(type)) {
            // The loop has to step onto a row to learn that it is not a part. Stepping back keeps
            // that row for the caller's next move; otherwise the next main item would be skipped.
            rows.movePrevious();
            break;
        }
        // The parts become one text: two of "Fries" with the remark "no salt", then one "Cola",
        // give "/Fries*2-no salt/Cola". A quantity of 1 is not shown.
        parts += u'/' + text(rows.value(QStringLiteral("ItemName")));
        const double qty = number(rows.value(QStringLiteral("Qty")));
        if (qty > 1)
            parts += u'*' + plain(qty);
        const QString remark = text(rows.value(QStringLiteral("Remark")));
        if (!remark.isEmpty())
            parts += u'-' + remark;
        // The row number is read from the current row, so the mark must be made before the loop
        // moves on.
        if (!reprint)
            form.host.markSetPart({qint64(number(rows.value(QStringLiteral("RNo")))), printSNo.trimmed()});
    }
    if (!parts.isEmpty())
        form.vsp.Paragraph(parts);
}

void printHeaderP40(SlipForm& form, const LabelItemRow& row, const SlipCall& call)
{
    platform::PrintDocument& vsp = form.vsp;
    vsp.setTextAlign(6);
    vsp.setFontBold(form.generation.boldP40);
    // Only the newer generation resets the margin and the position; the older one starts from
    // wherever the document stands.
    if (form.generation.setsLeftMarginP40) {
        vsp.setMarginLeft(0);
        vsp.setCurrentX(0);
    }
    vsp.setFontSize(form.settings.KPLabelFontSize);
    // The line break is part of the text: without it the next Text call would go on in the same
    // line.
    vsp.Text(u' ' + row.tblName + QStringLiteral(" N") + zeroFilled(tableNumber(form, row.tblSeq), 4) +
             QStringLiteral("\r\n"));
    vsp.setCurrentY(vsp.CurrentY() + 10);
    vsp.setFontSize(10);
    vsp.Text(platform::Clock::now().toString(QStringLiteral("MM/dd HH:mm")) + QStringLiteral("  Q:") + call.printQty +
             u'/' + call.totalQty + QStringLiteral("\r\n"));
    drawRule(vsp, 2000);
}

void printHeaderP35(SlipForm& form, const LabelItemRow& row, const SlipCall& call)
{
    platform::PrintDocument& vsp = form.vsp;
    const LabelSettings& settings = form.settings;
    vsp.setTextAlign(6);
    vsp.setFontBold(settings.KPLabelFontSKT == u"Y");
    const QString time = platform::Clock::now().toString(QStringLiteral("HH:mm"));
    // This port type heads the slip with the table or the store's text and a number for the order.
    // Other types show the printer name, the slip number and the order key instead.
    if (call.kPortType == u"WINP35") {
        // The store's text takes the place of the whole first line, so with SlipRemark1 set this
        // header shows neither the table name nor the time of printing.
        if (settings.SlipRemark1.isEmpty()) {
            vsp.setFontSize(settings.KPLabelFontSize);
            vsp.Text(u'[' + row.tblName + QStringLiteral("] ") + time + QStringLiteral("\r\n"));
        } else {
            vsp.setFontSize(8);
            vsp.Text(basBase::PadRightB(settings.SlipRemark1, 20) + QStringLiteral("\r\n"));
        }
        vsp.setCurrentY(vsp.CurrentY() + 20);
        QString second;
        // With the check number hidden, a number is made from the order's time and the last
        // character of its key: 12:34 and "A0017" give "12347".
        if (fdQM3::gHideCheckNo == u"Y")
            second = QStringLiteral("號:") + vb::Format(row.orderTime, QStringLiteral("hhmm")) + row.orderPID.right(1) +
                     QStringLiteral("  數.");
        else
            second = QStringLiteral("番號:") + zeroFilled(tableNumber(form, row.tblSeq), 4) + QStringLiteral(" 數.");
        vsp.setFontSize(10);
        vsp.Text(second + call.printQty + u'/' + call.totalQty + QStringLiteral("\r\n"));
    } else {
        // A portion carries its split number: "K-5-2 12:30". A whole row prints "K-5 [12:30]".
        const QString first = call.splitCount > 0
                                  ? call.kpName + u'-' + call.printSNo + u'-' + plain(call.splitCount) + u' ' + time
                                  : call.kpName + u'-' + call.printSNo + QStringLiteral(" [") + time + u']';
        vsp.setFontSize(8);
        vsp.Text(first + QStringLiteral("\r\n"));
        vsp.setCurrentY(vsp.CurrentY() + 20);
        const double tableLineSize = form.generation.tableLineSizeP35;
        vsp.setFontSize(tableLineSize > 0 ? tableLineSize : settings.KPLabelFontSize);
        vsp.Text(QStringLiteral("桌: ") + row.orderPID + QStringLiteral("\r\n"));
    }
    drawRule(vsp, 1600);
}

// The item lines; true when the slip goes on to its set parts.
bool printItemLines(SlipForm& form, Size size, const LabelItemRow& row, const SlipCall& call)
{
    platform::PrintDocument& vsp = form.vsp;
    const QString remark = row.remark.isEmpty() ? QString() : u'[' + row.remark + u']';
    vsp.setFontSize(form.settings.KPLabelFontSize);
    const QString item = itemText(row);
    const bool withPrice = form.settings.KPLabelNoPrice != u"Y";
    const double q = row.qty;
    // The sign is tested before the portion, so a returned row prints its full quantity even when
    // splitCount is set: -2 gives "2份" behind the return tag. No price is shown, and its set parts
    // still follow.
    if (q < 0) {
        vsp.Paragraph(QStringLiteral("[退]") + item + u' ' + plain(-q) + QStringLiteral("份") + remark);
        return true;
    }
    // A zero quantity prints only the tag, the item and the remark. The false result leaves the
    // set parts ungathered and unmarked.
    if (q == 0) {
        vsp.Paragraph(QStringLiteral("[快]") + item + remark);
        return false;
    }
    // A portion shows the unit price, a whole row the amount. Portions also return false, so
    // splitting a row does not gather or mark its parts once per portion.
    const bool portion = call.splitCount > 0;
    if (size == Size::P40) {
        if (portion) {
            vsp.Paragraph(item + remark + (withPrice ? QStringLiteral(" $") + plain(row.price) : QString()));
            return false;
        }
        // For a quantity of 1 the newer form prints two spaces and the older one "x1"; from 2 on
        // both print the number.
        const bool timesShown = q > 1 || form.generation.alwaysTimesQuantity;
        vsp.Paragraph(item + (timesShown ? u'x' + plain(q) : QStringLiteral("  ")) + remark +
                      (withPrice ? QStringLiteral(" $") + plain(row.amt) : QString()));
        return true;
    }
    const QString priceText = withPrice ? u'$' + plain(row.price) : QString();
    const QString amountText = withPrice ? u'$' + plain(row.amt) : QString();
    if (portion) {
        // An item of up to 7 characters gets a line to itself, with the remark and the price
        // below. A longer one runs on with them in one paragraph, which wraps by itself.
        if (item.size() <= 7) {
            vsp.Paragraph(item);
            vsp.Paragraph(remark + u' ' + priceText);
        } else {
            vsp.Paragraph(item + remark + u' ' + priceText);
        }
        return false;
    }
    // The limit is one lower than for a portion because "x" and the quantity share the item's
    // line.
    if (item.size() <= 6) {
        vsp.Paragraph(item + u'x' + plain(q));
        // Without a remark and with prices turned off the joined text is empty, and the second
        // line is left out.
        if ((remark + amountText).size() > 1)
            vsp.Paragraph(remark + u' ' + amountText);
    } else {
        vsp.Paragraph(item + u'x' + plain(q) + remark + u' ' + amountText);
    }
    return true;
}

bool printItemSlip(SlipForm& form, Size size, platform::AdoRecordset& rows, const SlipCall& call)
{
    // The row is read before anything is drawn, because gatherSetParts moves the record set away
    // from it.
    const LabelItemRow row = LabelItemRow::read(rows, false);
    if (size == Size::P40)
        printHeaderP40(form, row, call);
    else
        printHeaderP35(form, row, call);
    // The item lines must be printed first, as their result decides whether parts follow. A set
    // part printed on its own slip does not gather the parts after it.
    if (printItemLines(form, size, row, call) && !isSetPart(row.itemType))
        gatherSetParts(form, rows, call.printSNo);
    return true;
}

SlipCall slipCall(const QVariant& printSNo, const QVariant& splitCount, const QVariant& kpName,
                  const QVariant& totalQty, const QVariant& printQty, const QVariant& kPortType)
{
    return {text(printSNo), number(splitCount), text(kpName), plain(number(totalQty)), plain(number(printQty)),
            text(kPortType)};
}

}  // namespace

bool printKitchenItemSlip(LabelPrintForm& form, const LabelSettings& settings, const ItemSlipGeneration& generation,
                          ItemSlipSize size, platform::AdoRecordset& rows, const QVariant& printSNo,
                          const QVariant& splitCount, const QVariant& kpName, const QVariant& totalQty,
                          const QVariant& printQty, const QVariant& kPortType)
{
    try {
        SlipForm slipForm{form, settings, generation, *form.vsp};
        // The arguments are converted inside the try block, so a value that cannot be converted
        // also ends in the log and a false result and does not reach the caller as an exception.
        return printItemSlip(slipForm, size, rows, slipCall(printSNo, splitCount, kpName, totalQty, printQty, kPortType));
    } catch (...) {
        basBase::LogError(size == Size::P40 ? QStringLiteral("PrintItem_P40") : QStringLiteral("PrintItem_P35"));
        return false;
    }
}

bool frmL90::PrintItem_P40(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                           const QVariant&, const QVariant& pvKPName, const QVariant& pvTotalQty,
                           const QVariant& pvPrintQty, const QVariant& pvKPortType)
{
    // The form is passed twice because it serves both as the host that draws and marks and as the
    // source of the label settings.
    return printKitchenItemSlip(*this, *this, kLabelFormSlips, Size::P40, pRST, pvPrintSNo, pvSplitCount, pvKPName,
                                pvTotalQty, pvPrintQty, pvKPortType);
}

bool frmL90::PrintItem_P35(platform::AdoRecordset& pRST, const QVariant& pvPrintSNo, const QVariant& pvSplitCount,
                           const QVariant&, const QVariant& pvKPName, const QVariant& pvTotalQty,
                           const QVariant& pvPrintQty, const QVariant& pvKPortType)
{
    return printKitchenItemSlip(*this, *this, kLabelFormSlips, Size::P35, pRST, pvPrintSNo, pvSplitCount, pvKPName,
                                pvTotalQty, pvPrintQty, pvKPortType);
}

void LabelPrintForm::markSetPart(const RowMark& part)
{
    // While a batch's list is set, the mark is only collected and the database is not touched;
    // writing it is then up to the owner of the list. Without a list the row is updated at once.
    if (batchPartMarks_) {
        batchPartMarks_->append(part);
        return;
    }
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ? WHERE RNo = ?"), {part.mark, part.rowNo});
}

// The previous list is remembered, so batches can be nested. Only the address of marks is kept:
// the list must outlive this object.
LabelPrintForm::PartMarksOfBatch::PartMarksOfBatch(LabelPrintForm& form, QList<RowMark>& marks)
    : form_(form), outer_(form.batchPartMarks_)
{
    form_.batchPartMarks_ = &marks;
}

// The previous list comes back, not simply null, so an outer batch goes on collecting. This also
// happens when an exception leaves the scope, and nested objects must end in the reverse order of
// their creation.
LabelPrintForm::PartMarksOfBatch::~PartMarksOfBatch()
{
    form_.batchPartMarks_ = outer_;
}
