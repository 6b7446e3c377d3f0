// The item labels headed by the store or the table with the label count in
// large print beside it: the 40 mm HARNP40, the 50 mm WINP50A and the 35 mm
// WINP35A. They share one plan (ShopLabel) and differ by its rows: the first
// line, the rule and the table tag, where the price stands, the width of the
// note and the texts of the footer.
#include "ItemLabelLayouts.h"
#include "frmL90.h"

#include <PrintDocument.h>
#include <VbRuntime.h>
#include <basBase.h>

#include <vector>

namespace {

struct FooterText {
    enum What { SlipRemark, SlipRemarkOrTable, Origin, DateTime };
    What what;
    double x, y, size;
};

struct ShopLabel {
    bool blankAndTableFirst;    // else the store name
    bool smallerCountAbove99;   // the count line in 12 points above 99 labels
    double ruleUnderCount;      // 0: none
    bool tableTagAtRight;       // "[table]" at (2200, 50)
    double priceX;
    QString noteFormat;
    std::vector<FooterText> footer;
};

const ShopLabel kHarnp40{true, true, 0, false, 1670, QStringLiteral("<2050;"),
                         {{FooterText::SlipRemark, 0, 1150, 9}, {FooterText::DateTime, 1300, 1180, 7}}};
const ShopLabel kWinp50a{false, false, 0, true, 2050, QStringLiteral("<2050;"),
                         {{FooterText::Origin, 0, 1120, 9},
                          {FooterText::SlipRemark, 0, 1336, 9},
                          {FooterText::DateTime, 1800, 1336, 9}}};
const ShopLabel kWinp35a{false, false, 1950, false, 1670, QStringLiteral("<1950;"),
                         {{FooterText::SlipRemarkOrTable, 0, 1150, 9}, {FooterText::DateTime, 1300, 1180, 7}}};

QString footerText(ItemLabelRun& label, FooterText::What what)
{
    const QString& remark = label.form.SlipRemark1;
    switch (what) {
    case FooterText::SlipRemark:
        return remark;
    case FooterText::SlipRemarkOrTable:
        return remark.isEmpty() ? label.text(label.args.pvTblName) : remark;
    case FooterText::Origin:
        return QStringLiteral("產地:") + label.text(label.args.extraText);
    case FooterText::DateTime:
        return labelClock(QStringLiteral("MM/DD hh:mm"));
    }
    return QString();
}

void drawShopLabel(ItemLabelRun& label, const ShopLabel& row)
{
    platform::PrintDocument& vsp = label.vsp;
    label.at(0, 30);
    label.print(10, row.blankAndTableFirst ? u' ' + label.text(label.args.pvTblName) : basBase::gCustName);
    vsp.setCurrentX(1000);
    vsp.setFontBold(true);
    label.print(row.smallerCountAbove99 && vb::Val(label.args.pvTotalCount) > 99 ? 12 : 14, label.countLine());
    if (row.ruleUnderCount > 0) {
        label.rule(row.ruleUnderCount);
        vsp.setCurrentY(vsp.CurrentY() + 50);
    }
    if (row.tableTagAtRight) {
        vsp.setFontSize(10);
        vsp.setFontBold(false);
        label.at(2200, 50);
        label.print(10, label.tableText());
    }
    vsp.setFontBold(false);
    label.at(0, 350);
    label.print(11, label.nameText.left(8));
    vsp.setCurrentX(row.priceX);
    label.print(12, u'$' + label.text(label.args.pvPrice));
    vsp.setCurrentY(650);
    vsp.setFontSize(10);
    label.oneRowTable(row.noteFormat, label.cleanedNote + u';');
    for (const FooterText& footer : row.footer) {
        label.at(footer.x, footer.y);
        vsp.setFontBold(false);
        vsp.setTextAlign(platform::PrintDocument::taLeftBaseline);
        label.print(footer.size, footerText(label, footer.what));
    }
}

void drawHarnp40(ItemLabelRun& label)
{
    drawShopLabel(label, kHarnp40);
}

void drawWinp50a(ItemLabelRun& label)
{
    drawShopLabel(label, kWinp50a);
}

void drawWinp35a(ItemLabelRun& label)
{
    drawShopLabel(label, kWinp35a);
}

const QString kFineMing = QStringLiteral("新細明體");

const ItemLabelLayout kHarnp40Layout{.errorName = QStringLiteral("frmL90_HARNP40"), .alignsFirst = true,
                                     .fontName = kFineMing, .drawLabel = drawHarnp40};
// WINP50A prints the footer text the form holds, however old.
const ItemLabelLayout kWinp50aLayout{.errorName = QStringLiteral("frmL90_WINP50A"), .refreshesSlipRemark = false,
                                     .alignsFirst = true, .fontName = kFineMing, .drawLabel = drawWinp50a};
const ItemLabelLayout kWinp35aLayout{.errorName = QStringLiteral("frmL90_WINP35A"), .alignsFirst = true,
                                     .fontName = kFineMing, .drawLabel = drawWinp35a};

}  // namespace

bool frmL90::HARNP40(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kHarnp40Layout);
}

bool frmL90::WINP50A(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp50aLayout);
}

bool frmL90::WINP35A(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp35aLayout);
}
