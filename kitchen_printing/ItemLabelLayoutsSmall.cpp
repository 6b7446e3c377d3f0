// The small item labels: the 25 mm WINP25D with the check number and the
// store, and WIN_PELDOR_P35, a title over a body its caller composes.
#include "ItemLabelLayouts.h"
#include "frmL90.h"

#include <PrintDocument.h>
#include <fdQM3_kitchen.h>

namespace {

// The label is built downwards from 780. Each printLine moves to the next line, and X is set back
// to 20 before the following text, so the order of the calls decides the layout.
void drawWinp25d(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    label.at(20, 780);
    vsp.setFontBold(false);
    label.print(9, QStringLiteral("單號: "));
    label.printLine(8, label.checkNoText(QStringLiteral("0000")));
    vsp.setCurrentX(20);
    label.printLine(9, fdQM3::gStoreID);
    vsp.setCurrentX(20);
    label.printLine(10, label.nameText);
    // This label keeps "外帶" in its note; only a leading "/" goes.
    QString note = label.text(label.args.pvItemNote);
    // Just one slash is removed: "/hot" becomes "hot", while "//hot" keeps its second slash.
    if (note.startsWith(u'/'))
        note.remove(0, 1);
    if (!note.isEmpty()) {
        // The note is drawn 30 closer to the item name, and the same 30 is added back afterwards,
        // so the price line keeps its normal distance. Without a note neither shift takes place.
        vsp.setCurrentY(vsp.CurrentY() - 30);
        vsp.setCurrentX(20);
        label.printLine(7, note);
        vsp.setCurrentY(vsp.CurrentY() + 30);
    }
    vsp.setCurrentX(20);
    label.print(9, u'$' + label.text(label.args.pvPrice) + QStringLiteral("元"));
}

void drawTitledLabel(ItemLabelRun& label)
{
    platform::PrintDocument& vsp = label.vsp;
    label.at(0, 0);
    vsp.setFontBold(false);
    vsp.setFontSize(10);
    vsp.Paragraph(u' ' + label.text(label.args.pvItemName));
    // The rule and the body are placed from the current position, so a title that wraps pushes
    // them down.
    label.rule(1700);
    vsp.setFontSize(12);
    vsp.setCurrentY(vsp.CurrentY() + 50);
    vsp.AddTable(QStringLiteral("<1700;"), QString(), label.text(label.args.extraText));
}

const ItemLabelLayout kWinp25dLayout{.errorName = QStringLiteral("frmL90_WINP25D"), .drawLabel = drawWinp25d};
// The drawing does not use SlipRemark1, so there is no need to refresh it for this label.
const ItemLabelLayout kTitledLayout{.errorName = QStringLiteral("frmL90_WIN_PELDOR_P35"),
                                    .newPage = ItemLabelLayout::NewPage::AfterFirstOfCall,
                                    .refreshesSlipRemark = false, .drawLabel = drawTitledLabel};

}  // namespace

bool frmL90::WINP25D(const ItemLabelArgs& args)
{
    return ItemLabelRun(*this, args).run(kWinp25dLayout);
}

// Only the count, the title and the body are filled in; the other arguments keep their defaults.
// If drawTitledLabel is to read another one, it must be set here too.
bool frmL90::WIN_PELDOR_P35(const QVariant& pvCount, const QVariant& pvItemName, const QVariant& pvLine1)
{
    ItemLabelArgs args;
    args.pvCount = pvCount;
    args.pvItemName = pvItemName;
    args.extraText = pvLine1;
    return ItemLabelRun(*this, args).run(kTitledLayout);
}
