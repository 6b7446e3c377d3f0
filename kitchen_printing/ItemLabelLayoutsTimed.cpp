// The item labels headed by the print time: the 35 mm labels WINP35 (one per
// portion) and WINP35_NSP (one per row, with its portions), the 40 mm ZO40,
// which is WINP35 set lower with a smaller item line, and the 40 mm WINP40.
#include "ItemLabelLayouts.h"
#include "frmL90.h"

#include <PrintDocument.h>
#include <PrintFonts.h>
#include <basBase.h>
#include <fdQM3_kitchen.h>

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Where ZO40 and the older form's WINP35 depart from WINP35.
struct TimedLabel {
    double top;              // the header's line
    double afterRule;        // moves the item line down (+) or up (-)
    int longLine;            // an item line longer than this many characters is printed smaller
    double smaller;          // by this many points
    bool honoursNoPriceRule; // a production store's date style hides the price
    int remarkBytes;         // width of the store's footer text
    bool tuloTable = true;   // under CustApp "TULO" the header ends with two table characters
    double footerRise = 300; // the table footer's distance above the page's foot
    bool footerCheckNo = true;  // the table footer shows the check number
};
const TimedLabel kWinp35{0, 50, 22, 1, true, 20};
const TimedLabel kZo40{300, -50, -1, 2, false, 22};
const TimedLabel kOlderWinp35{0, 50, 22, 1, true, 20, false, 250, false};

// A production store that writes its dates with "-" prints no prices.
bool noPriceRule()
{
    return fdQM3::gProdAPP == u"Y" && basBase::gDateSep == u"-";
}

QString timedHeader(ItemLabelRun& label, const TimedLabel& row)
{
    QString header = labelClock(QStringLiteral("hh:mm")) + u'-';
    const QString checkNo = label.text(label.args.pvCheckNo);
    if (!checkNo.isEmpty())
        header += checkNo + QStringLiteral(" 數.") + label.countText();
    if (row.tuloTable && fdQM3::gCustApp == u"TULO")
        header += label.text(label.args.pvTblName).left(2);
    return header;
}

void drawTimedLabel(ItemLabelRun& label, const TimedLabel& row)
{
    platform::PrintDocument& vsp = label.vsp;
    const LabelSettings& form = label.form;
    label.at(0, row.top);
    vsp.setFontBold(form.KPLabelFontSKT == u"Y");
    label.marker = QStringLiteral(".12");
    const QString header = timedHeader(label, row);
    label.marker = QStringLiteral(".14");
    label.printLine(8, header);
    label.rule(1600);
    vsp.setCurrentY(vsp.CurrentY() + row.afterRule);
    label.marker = QStringLiteral(".15");
    QString itemLine = label.nameText;
    if (!label.cleanedNote.isEmpty())
        itemLine += QStringLiteral(" [") + label.cleanedNote + u']';
    const double size = form.PrintLabelFontSize - (itemLine.size() > row.longLine ? row.smaller : 0);
    const bool noPrice = row.honoursNoPriceRule && noPriceRule();
    label.marker = noPrice ? QStringLiteral(".16") : QStringLiteral(".16A");
    if (!noPrice && form.KPLabelNoPrice != u"Y")
        itemLine += QStringLiteral(" $") + label.text(label.args.pvPrice);
    label.printLine(size, itemLine);
    label.marker = noPrice ? QStringLiteral(".17") : QStringLiteral(".17A");
    if (form.SlipRemark1.isEmpty()) {
        label.marker = QStringLiteral(".18");
        // A footer nearer the foot than its own line would spill onto a
        // label of its own: it rises at least one line of its size.
        const double footerLine = platform::PrintFonts::lineHeight(11) * vsp.LineSpacing() / 100.0;
        vsp.setCurrentY(vsp.PageHeight() - std::max(row.footerRise, footerLine));
        const QString checkNo = row.footerCheckNo ? label.text(label.args.pvCheckNo) : QString();
        const QString table = label.text(label.args.pvTblName);
        label.print(11, checkNo.isEmpty() ? u'[' + table + u']'
                                          : u'[' + table + u'-' + label.checkNoText(QStringLiteral("000")) + u']');
        label.marker = QStringLiteral(".18A");
    } else {
        label.marker = QStringLiteral(".19");
        vsp.setCurrentY(vsp.PageHeight() - 220);
        label.print(8, padRightWholeChars(form.SlipRemark1, row.remarkBytes));
        label.marker = QStringLiteral(".19A");
    }
}

void drawWinp35(ItemLabelRun& label)
{
    drawTimedLabel(label, kWinp35);
}

void drawOlderWinp35(ItemLabelRun& label)
{
    drawTimedLabel(label, kOlderWinp35);
}

void drawZo40(ItemLabelRun& label)
{
    drawTimedLabel(label, kZo40);
}

// One label for the whole row; a short item line leaves room for the portions.
void drawWinp35Single(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    const LabelSettings& form = label.form;
    label.at(0, 0);
    vsp.setFontBold(false);
    QString header = u'[' + labelClock(QStringLiteral("hh:mm")) + QStringLiteral("] ");
    const QString checkNo = label.text(label.args.pvCheckNo);
    if (!checkNo.isEmpty())
        header += checkNo + QStringLiteral("  數.") + label.countText();
    label.printLine(8, header);
    label.rule(1700);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    QString itemLine = label.nameText;
    const QString note = label.text(label.args.pvItemNote);
    if (!note.isEmpty())
        itemLine += QStringLiteral(" [") + note + u']';
    const bool longLine = itemLine.size() > 22;
    if (noPriceRule()) {
        label.printLine(longLine ? 10 : 11, itemLine);
    } else if (longLine) {
        label.printLine(10, itemLine + QStringLiteral(" $") + label.text(label.args.pvPrice));
    } else {
        label.printLine(11, itemLine);
        vsp.setCurrentY(800);
        label.printLine(11, QStringLiteral("份數:") + basBase::PadLeftB(label.args.pvCount, 12));
    }
    vsp.setCurrentY(1100);
    label.print(8, form.SlipRemark1.isEmpty() ? label.tableText() : padRightWholeChars(form.SlipRemark1, 20));
}

void drawWinp40(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    const LabelSettings& form = label.form;
    label.at(0, 50);
    vsp.setFontBold(form.KPLabelFontSKT == u"Y");
    QString header = label.text(label.args.pvTblName) + u' ' + labelClock(QStringLiteral("MM/DD hh:mm")) + u'-';
    const QString checkNo = label.text(label.args.pvCheckNo);
    if (!checkNo.isEmpty())
        header += checkNo + QStringLiteral(" 數") + label.countText();
    label.printLine(7, header);
    label.rule(2050);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    vsp.setCurrentX(50);
    label.printLine(form.PrintLabelFontSize, label.nameText.left(8));
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    vsp.setCurrentY(567);
    vsp.setFontSize(form.PrintLabelFontSize);
    if (form.KPLabelNoPrice == u"Y")
        label.oneRowTable(QStringLiteral("<2000|50;"), label.cleanedNote + QStringLiteral("|;"));
    else
        label.oneRowTable(QStringLiteral("<1450|>600;"),
                          label.cleanedNote + QStringLiteral("|$") + label.text(label.args.pvPrice) + u';');
    label.at(0, 1100);
    vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
    label.print(11, form.SlipRemark1.isEmpty() ? label.tableText() : form.SlipRemark1);
}

const ItemLabelLayout kWinp35Layout{.errorName = QStringLiteral("frmL90_WINP35"), .reportsStep = true,
                                    .drawLabel = drawWinp35};
const ItemLabelLayout kOlderWinp35Layout{.errorName = QStringLiteral("fmZANPrint_WINP35"), .drawLabel = drawOlderWinp35};
const ItemLabelLayout kWinp35SingleLayout{.errorName = QStringLiteral("frmL90_WINP35_NSP"),
                                          .newPage = ItemLabelLayout::NewPage::SingleLabel,
                                          .drawLabel = drawWinp35Single};
const ItemLabelLayout kZo40Layout{.errorName = QStringLiteral("frmL90_ZO40"), .reportsStep = true,
                                  .drawLabel = drawZo40};
const ItemLabelLayout kWinp40Layout{.errorName = QStringLiteral("frmL90_WINP40"), .alignsFirst = true,
                                    .drawLabel = drawWinp40};

}  // namespace

bool frmL90::WINP35(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp35Layout);
}

bool runOlderWinp35(ItemLabelRun& label)
{
    return label.run(kOlderWinp35Layout);
}

bool frmL90::WINP35_NSP(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp35SingleLayout);
}

bool frmL90::ZO40(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kZo40Layout);
}

bool frmL90::WINP40(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp40Layout);
}
