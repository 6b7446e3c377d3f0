// The blocks that the per-dish slips built on their own (the served-later
// slip) share with the standard layout: head, table text, red for a return,
// dish text, the modifier walk and the footer.
#include "PerDishSlip.h"
#include "InkSpacer.h"
#include "SlipRow.h"
#include "frmTMSlip.h"

#include <AdoRecordset.h>
#include <Clock.h>
#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

namespace {
// Holds the building blocks a slip calls in order: startDishSlip, openHead, redForReturn,
// dishText, nextModifierRow with addModifier, then printFooter. They draw on the form's one vsp,
// whose font, ink and position carry over from block to block, so a block's settings last until
// another changes them. The redOn flag belongs to the caller and is handed through, so that red is
// switched on once. Blocks that take a procName log their own errors under it and return normally.
const QString kCrLf = QStringLiteral("\r\n");
}

namespace slipSteps {

QString dishSlipName(const frmTMSlip& form, const QString& station, const QString& orderPID, const QString& slipNo)
{
    return QStringLiteral("[出單機_") + form.vsp->Device() + QStringLiteral("][部門_") + station +
           QStringLiteral("][桌次_") + orderPID + QStringLiteral("] 菜條號: ") + slipNo;
}

void startDishSlip(frmTMSlip& form, const QString& docName)
{
    form.startDocument(docName);
    form.vsp->setSpaceAfter(30);
    form.vsp->setLineSpacing(110);
}

// Steps to the next row and returns true if it is a modifier. On false the cursor is back on the
// last row of the dish's group: with rows dish, modifier, modifier, dish, the third call returns
// false and stands on the second modifier. A caller that then uses moveNext reaches the next dish
// instead of skipping it.
bool nextModifierRow(platform::AdoRecordset& rows, const QString& procName)
{
    try {
        if (rows.eof())
            return false;
        rows.moveNext();
        if (rows.eof()) {
            // Past the end there is no current row to read, so the cursor returns to the last one.
            rows.moveLast();
            return false;
        }
        if (!slipText::isModifierType(basADODB::FieldText(rows, QStringLiteral("ItemType")))) {
            rows.movePrevious();
            return false;
        }
        return true;
    } catch (...) {
        // An error counts as the end of the modifiers, which also keeps a caller's loop from
        // running on.
        basBase::LogError(procName);
        return false;
    }
}

// Sets alignment, font and start position for the title. redOn is only ever raised here, so the
// caller must start it at false. The red branch uses size 16 whatever fontSize says and leaves
// lblSlipTopMargin unapplied.
void openHead(frmTMSlip& form, int align, double fontSize, bool& redOn, const QString& procName)
{
    platform::PrintDocument& vsp = *form.vsp;
    try {
        const auto alignment = static_cast<platform::PrintDocument::TextAlignment>(align);
        if (form.settings.chkPrintKPItemRED == u"Y") {
            vsp.setTextAlign(alignment);
            vsp.setTextColor(255);
            // Raised right after the colour is set, so the caller knows about the red even if a
            // later line throws.
            redOn = true;
            vsp.setFontBold(false);
            vsp.setFontName(QStringLiteral("8 cpi (RED)"));
            vsp.setFontSize(7);
            vsp.Paragraph(QStringLiteral("<RED>"));
            vsp.setFontName(QStringLiteral("Arial"));
            vsp.setFontSize(16);
            vsp.setCurrentX(0);
        } else {
            vsp.setFontName(QStringLiteral("Arial"));
            vsp.setTextAlign(alignment);
            vsp.setFontBold(false);
            vsp.setFontSize(fontSize);
            vsp.setCurrentX(0);
            vsp.setCurrentY(form.settings.lblSlipTopMargin);
        }
    } catch (...) {
        basBase::LogError(procName);
    }
}

// The table name wins when time marks are hidden or chkNoSeqNo is on. Otherwise, with takeAwayRule
// and KPItemNoSeqIN both on, a table starting with "外帶" shows its OrderPID and other tables show
// their name; in the remaining cases it is the OrderPID.
QString tableText(const frmTMSlip& form, const SlipRow& row, bool takeAwayRule)
{
    const TMSlipSettings& settings = form.settings;
    if (fdQM3::gHideTimeMark == u"Y" || fdQM3::gHideTimeMark == u"P" || settings.chkNoSeqNo == u"Y")
        return row.TblName;
    if (takeAwayRule && settings.KPItemNoSeqIN == u"Y")
        return row.TblName.left(2) == u"外帶" ? row.OrderPID : row.TblName;
    return row.OrderPID;
}

void switchToRed(frmTMSlip& form, bool blankParagraph)
{
    platform::PrintDocument& vsp = *form.vsp;
    vsp.setTextColor(255);
    vsp.setFontName(QStringLiteral("8 cpi (RED)"));
    vsp.setFontSize(8);
    if (blankParagraph)
        vsp.Paragraph(QStringLiteral("  "));
    inkSpacerLine(vsp, QStringLiteral(" \r\n"), 200);
}

void redForReturn(frmTMSlip& form, double qty, bool& redOn, const QString& procName)
{
    // Zero counts as a return too, and a Qty that could not be read is 0, so such a slip also
    // turns red.
    if (qty > 0 || redOn)
        return;
    try {
        switchToRed(form, false);
        // switchToRed selects the printer's red font, so Arial is put back for the text that
        // follows.
        form.vsp->setFontName(QStringLiteral("Arial"));
        redOn = true;
    } catch (...) {
        basBase::LogError(procName);
    }
}

// Sets up vsp for the dish table and builds the name. Item "牛肉麵" with category "小" and price 120
// gives "牛肉麵-小(120)" when prices print; with KPPriceCapTail on, "小" goes to priceCapCell and the
// name is "牛肉麵(120)".
QString dishText(frmTMSlip& form, const SlipRow& row, const QString& menuRemark, QString& priceCapCell)
{
    platform::PrintDocument& vsp = *form.vsp;
    const TMSlipSettings& settings = form.settings;
    vsp.setFontBold(true);
    vsp.setFontSize(settings.KPItemFontSize);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setTableBorder(3);
    vsp.setSpaceAfter(30);
    vsp.setLineSpacing(110);
    QString name = row.ItemName;
    priceCapCell.clear();
    if (settings.KPPriceCapTail == u"Y")
        priceCapCell = row.PriceCap;
    else if (!row.PriceCap.isEmpty())
        name += u'-' + row.PriceCap;
    // A dish at "時價" (market price) shows its price even when prices are otherwise off.
    if (fdQM3::gKPPrintPrice == u"Y" || row.PriceCap == u"時價")
        name += u'(' + slipText::number(row.Price) + u')';
    name += menuRemark;
    // The mark alone is not enough: the amount must also be 0 for the dish to be labelled as on
    // the house.
    if (row.DelMark.toUpper() == u"F" && row.Amt == 0)
        name += QStringLiteral("[招待]");
    return name;
}

namespace {
template <typename Work>
void logged(const QString& procName, const Work& work)
{
    try {
        work();
    } catch (...) {
        basBase::LogError(procName);
    }
}
}  // namespace

// Appends one modifier to list. For "加蛋", quantity 2 and remark "少鹽", the one-line form gives
// "加蛋*2 -少鹽" and the running form "/加蛋*2-少鹽". A quantity of 1 or less shows no number. linePrefix
// matters only in the one-line form, sameQuantityBlank only in the running form, where it puts a
// blank in place of the number.
void addModifier(QString& list, bool oneLineEach, const QString& linePrefix, const QString& name, double quantity,
                 const QString& remark, bool sameQuantityBlank)
{
    const QString remarkText = remark.isEmpty() ? QString() : u'-' + remark;
    if (oneLineEach) {
        if (!list.isEmpty())
            list += kCrLf;
        const QString times = quantity > 1 ? u'*' + slipText::number(quantity) : QString();
        list += linePrefix + name + times + u' ' + remarkText;
    } else {
        const QString times = quantity <= 1       ? QString()
                              : sameQuantityBlank ? QStringLiteral(" ")
                                                  : u'*' + slipText::number(quantity);
        list += u'/' + name + times + remarkText;
    }
}

void footerStart(frmTMSlip& form, bool minimumLength, const QString& procName)
{
    platform::PrintDocument& vsp = *form.vsp;
    logged(procName, [&] {
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontBold(false);
        // Only ever moves down: with a minimum of 4000 a slip at 2500 jumps to 4000, one at 4500
        // stays. The default minimum of 0 adds no length to a slip that has printed below the top.
        if (minimumLength && vsp.CurrentY() <= form.settings.KPSlipMinLen)
            vsp.setCurrentY(form.settings.KPSlipMinLen);
    });
}

void footerLine(frmTMSlip& form, const QString& who, const QString& procName)
{
    platform::PrintDocument& vsp = *form.vsp;
    logged(procName, [&] {
        vsp.setFontSize(10);
        vsp.Text(QStringLiteral(" (") + fdQM3::gOPDATE + QStringLiteral(")  ") + who);
    });
}

// The result tells whether the table line is switched on, not whether it printed; a logged failure
// still returns true.
bool tableFooter(frmTMSlip& form, const QString& tblName, const QString& procName)
{
    if (form.settings.KPAddTblName != u"Y")
        return false;
    platform::PrintDocument& vsp = *form.vsp;
    logged(procName, [&] {
        vsp.setFontSize(form.settings.KPItemFontSize + 2);
        vsp.setFontBold(true);
        vsp.Paragraph(QString());
        vsp.setCurrentY(vsp.CurrentY() + 300);
        vsp.Paragraph(QStringLiteral("   桌: ") + tblName);
    });
    return true;
}

// The order matters: footerStart sets the position and plain font that footerLine relies on, and
// tableFooter changes to large bold type, so it comes last.
void printFooter(frmTMSlip& form, const QString& who, const QString& tblName, const QString& procName)
{
    footerStart(form, true, procName);
    footerLine(form, who, procName);
    tableFooter(form, tblName, procName);
}

}  // namespace slipSteps
