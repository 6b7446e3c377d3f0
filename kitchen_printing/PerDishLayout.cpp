#include "PerDishLayout.h"

#include "TMSlipSettings.h"

const PerDishLayout& standardPerDishLayout()
{
    static const PerDishLayout layout{.procName = QStringLiteral("PrintKPortShortSize")};
    return layout;
}

const PerDishLayout& perDishLayout2018()
{
    static const PerDishLayout layout{
        .procName = QStringLiteral("PrintKPortItem_2018"),
        .openingAlign = 6,
        .topMarginFontSize = 20,
        .tableTitle = true,
        .passTitle = false,
        .has58mm = false,
        .hasHarvoForms = false,
        .timeFontSize = 10,
        .printedLabel = QStringLiteral("  印單:"),
        .menuRemarkAppended = true,
        .itemCodeByNameToo = false,
        .modifierItemCodes = false,
        .remarkRow = true,
        .sameQuantityUnmarked = true,
        .cursorReturn = true,
        .redModifierLine = true,
        .modifierFormat = QStringLiteral("300|3300;"),
        .earlyInkReset = true,
    };
    return layout;
}

const PerDishLayout& choosePerDishLayout(const QString& custApp, const TMSlipSettings& settings)
{
    Q_UNUSED(settings);
    if (custApp == u"KORVA")
        return perDishLayout2018();
    return standardPerDishLayout();
}
