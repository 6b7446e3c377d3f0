/*
 * Supplies the layouts that say how the per-dish kitchen slip of a store departs from the standard
 * one, and picks the one that applies. Each layout is a constant built on the first call of its
 * function and handed out by reference, so callers share one object and may keep the reference.
 * Whatever a layout doesn't set comes from the member defaults in the header, so changing a
 * default there changes each layout that leaves it alone. The V1IZ and DRALT layouts start instead
 * from a common base and override parts of it.
 */
#include "PerDishLayout.h"

#include "SlipRow.h"
#include "TMSlipSettings.h"
#include "frmTMSlip.h"

#include <PrintDocument.h>
#include <VbRuntime.h>

namespace {

// The item remark in very large type at the end of the slip, for the cook
// at the far end of the kitchen: each "."-part on its own, a number larger
// still, a list cut at "、" one entry a line.
void printLargeRemark(frmTMSlip& form, const SlipRow& row)
{
    // Splitting an empty string still yields one empty part, which would change the font and move
    // the cursor down 300 for nothing.
    if (row.Remark.isEmpty())
        return;
    platform::PrintDocument& vsp = *form.vsp;
    for (const QString& rawPart : row.Remark.split(u'.')) {
        const QString part = rawPart.trimmed();
        // A numeric part skips the bold reset and the gap below. The remark "3.辣、酸" prints "3" at
        // size 64, then "辣、" and "酸" on separate lines at 48, then the gap. As the split is at
        // every ".", "1.5" comes out as two numbers, "1" and "5".
        if (!part.isEmpty() && vb::IsNumeric(part)) {
            vsp.setFontSize(64);
            vsp.Text(part + QStringLiteral("\r\n"));
            continue;
        }
        vsp.setFontSize(48);
        vsp.setFontBold(false);
        if (!part.isEmpty()) {
            const QStringList pieces = part.split(u'、');
            for (qsizetype i = 0; i < pieces.size(); ++i)
                vsp.Text(pieces[i] + (i + 1 < pieces.size() ? QStringLiteral("、") : QString()) +
                         QStringLiteral("\r\n"));
        }
        // An empty part, as between the dots of "A..B", prints no text but still adds this gap.
        vsp.setCurrentY(vsp.CurrentY() + 300);
    }
}

}  // namespace

const PerDishLayout& standardPerDishLayout()
{
    static const PerDishLayout layout{.procName = QStringLiteral("PrintKPortShortSize")};
    return layout;
}

const PerDishLayout& perDishLayout2018()
{
    // Designated initializers must follow the order in which the header declares the members, so a
    // new entry belongs at its declared place, not at the end.
    static const PerDishLayout layout{
        .procName = QStringLiteral("PrintKPortItem_2018"),
        .title = PerDishLayout::Title::RedTableName,
        .openingAlign = 6,
        .topMarginFontSize = 20,
        .passTitle = false,
        .customerHeader = false,
        .takeAwayTableText = false,
        .redSwitch = PerDishLayout::RedSwitch::None,
        .earlyInkReset = true,
        .has58mm = false,
        .hasHarvoForms = false,
        .timeFontSize = 10,
        .printedLabel = QStringLiteral("  印單:"),
        .menuRemarkAppended = true,
        .itemCodeByNameToo = false,
        .modifierItemCodes = false,
        .bracketRemark = false,
        .remarkInItemRow = false,
        .remarkRow = PerDishLayout::RemarkRow::RedUnderItem,
        .sameQuantityUnmarked = true,
        .cursorReturn = true,
        .redModifierLine = true,
        .modifierFormat = QStringLiteral("300|3300;"),
    };
    return layout;
}

// What the V1IZ, DRALT and VESNO slips share: the station and slip number
// joined by "-", no customer or 58 mm forms, no pass title, item codes for
// the item only, and no red state: a return or rush turns the rest of the
// slip red, a red mark is undone before the item of a dish to cook.
PerDishLayout hyphenTitleLayout(const QString& procName)
{
    // Returned by value, so each caller alters its own copy before it becomes constant.
    return PerDishLayout{
        .procName = procName,
        .passTitle = false,
        .customerHeader = false,
        .takeAwayTableText = false,
        .titleJoin = QStringLiteral("-"),
        .redState = false,
        .redSwitch = PerDishLayout::RedSwitch::InkOnly,
        .inkResetBeforeItem = true,
        .has58mm = false,
        .hasHarvoForms = false,
        .itemCodeByNameToo = false,
        .modifierItemCodes = false,
    };
}

const PerDishLayout& perDishLayoutV1IZ()
{
    static const PerDishLayout layout = [] {
        PerDishLayout v1iz = hyphenTitleLayout(QStringLiteral("PrintKPortItem_V1IZ"));
        v1iz.menuRemarkAppended = true;
        v1iz.sameQuantityUnmarked = true;
        v1iz.cursorReturn = true;
        return v1iz;
    }();
    return layout;
}

const PerDishLayout& perDishLayoutDRALT()
{
    static const PerDishLayout layout = [] {
        PerDishLayout dralt = hyphenTitleLayout(QStringLiteral("PrintKPortItem_DRALT"));
        dralt.titleDrop = 600;
        dralt.hasMbolaTimeLine = false;
        dralt.hasOrderTimeLine = false;
        dralt.tableLine = true;
        dralt.menuRemarkAppended = true;
        dralt.bracketRemark = false;
        dralt.remarkInItemRow = false;
        dralt.quantityFirst = false;
        dralt.portionConsumesModifiers = false;
        dralt.minimumLength = false;
        dralt.footerLine = false;
        dralt.tableFooter = false;
        // With remarkInItemRow off and remarkRow left at None, the remark of a dish to cook
        // depends on this hook.
        dralt.closingBlock = printLargeRemark;
        dralt.handsVesnoRows = false;
        return dralt;
    }();
    return layout;
}

const PerDishLayout& perDishLayoutJX()
{
    // The single modifier column of 3650 is as wide as the default 150 and 3500 together. It goes
    // with modifierSpacerCell false: an empty first cell would take the only column.
    static const PerDishLayout layout{
        .procName = QStringLiteral("PrintKPortItem_JX"),
        .opening = PerDishLayout::Opening::TableNameHead,
        .title = PerDishLayout::Title::TableNameThenStation,
        .openingAlign = 6,
        .passTitle = false,
        .customerHeader = false,
        .takeAwayTableText = false,
        .redState = false,
        .redSwitch = PerDishLayout::RedSwitch::None,
        .has58mm = false,
        .hasHarvoForms = false,
        .hasMbolaTimeLine = false,
        .hasOrderTimeLine = false,
        .timeFontSize = 10,
        .menuRemarkAppended = true,
        .itemCodeByNameToo = false,
        .modifierItemCodes = false,
        .remarkInItemRow = false,
        .remarkRow = PerDishLayout::RemarkRow::RedTail,
        .portionConsumesModifiers = false,
        .modifierFormat = QStringLiteral("3650;"),
        .modifierSpacerCell = false,
        .blackAfterModifiers = true,
        .blankLinesWithoutTableFooter = true,
        .handsVesnoRows = false,
    };
    return layout;
}

const PerDishLayout& choosePerDishLayout(const QString& custApp, const TMSlipSettings& settings)
{
    // The customer code outranks the settings: a KORVA store with the style DRALT still gets the
    // 2018 layout. The comparisons are case-sensitive, and a code not named here falls through to
    // the settings.
    if (custApp == u"KORVA")
        return perDishLayout2018();
    if (custApp == u"JX")
        return perDishLayoutJX();
    if (settings.KPCustStyle == u"DRALT")
        return perDishLayoutDRALT();
    if (settings.KP_V1IZ == u"Y")
        return perDishLayoutV1IZ();
    return standardPerDishLayout();
}
