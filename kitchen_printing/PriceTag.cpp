// The price tag WIN_30S: the item code over "NT" and the price, in the
// form's item-slip size. It takes no place in a batch: every call starts on
// the page it finds.
#include "ItemLabelLayouts.h"
#include "frmL90.h"

#include <PrintDocument.h>

namespace {

void drawPriceTag(ItemLabelRun& label)
{
    label.at(0, 0);
    label.vsp.setFontBold(false);
    const double size = label.form.KPLabelFontSize;
    label.printLine(size, u' ' + label.text(label.args.extraText));
    label.print(size, QStringLiteral("NT ") + label.text(label.args.pvPrice) + QStringLiteral("元"));
}

const ItemLabelLayout kPriceTagLayout{.errorName = QStringLiteral("frmL90_WIN_30S"),
                                      .newPage = ItemLabelLayout::NewPage::AfterFirstOfCall,
                                      .refreshesSlipRemark = false, .drawLabel = drawPriceTag};
const ItemLabelLayout kOlderPriceTagLayout{.errorName = QStringLiteral("fmZANPrint_WIN_30S"),
                                           .newPage = ItemLabelLayout::NewPage::AfterFirstOfCall,
                                           .refreshesSlipRemark = false, .drawLabel = drawPriceTag};

}  // namespace

bool frmL90::WIN_30S(const QVariant& pvCount, const QVariant& pvItemCode, const QVariant& pvPrice)
{
    ItemLabelArgs args;
    args.pvCount = pvCount;
    args.pvPrice = pvPrice;
    args.extraText = pvItemCode;
    return ItemLabelRun(*this, args).run(kPriceTagLayout);
}

bool runOlderPriceTag(ItemLabelRun& label)
{
    return label.run(kOlderPriceTagLayout);
}
