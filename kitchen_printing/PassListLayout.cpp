// The pass-list layouts as differences from the standard sheet.
#include "PassListLayout.h"

const PassListLayout& standardPassList()
{
    static const PassListLayout layout = [] {
        PassListLayout l;
        l.errorName = QStringLiteral("Print_KList");
        return l;
    }();
    return layout;
}

// KORVA: the table name large and red, remarks and modifiers on red rows,
// set parts under a full-width tilde; none of the store-specific extras.
const PassListLayout& passList2018()
{
    static const PassListLayout layout = [] {
        PassListLayout l;
        l.errorName = QStringLiteral("Print_KList_2018");
        l.errorShowsPOS = false;
        l.errorBox = true;
        l.startLog.clear();
        l.activityLog = false;
        l.silentWhenEmpty = true;
        l.doubleDotSetting = false;
        l.typeOrder = QStringLiteral(" Order By i.TypeNo, i.ListNo");
        l.itemCodeMode = false;
        l.heading = PassListLayout::Heading::TableName;
        l.addOnNumber = false;
        l.remarkFontSize = 11;
        l.delayAndGuests = false;
        l.headFontSize = 10;
        l.headLineSpacing = 120;
        l.storeExtras = false;
        l.setPartMark = QStringLiteral("～");
        l.remarkPlacement = PassListLayout::RemarkPlacement::RedRowRight;
        l.modifierFormat = QStringLiteral("<200|<3300;");
        l.redModifierLine = true;
        l.rowBlack = PassListLayout::RowBlack::Short;
        l.minLengthAndTotal = false;
        l.tableBorderAfter = true;
        return l;
    }();
    return layout;
}

// English captions: the 2018 sheet's plainness with quantities only, fixed
// sizes, "Arial" throughout and a heading per store group.
const PassListLayout& passListEnglish()
{
    static const PassListLayout layout = [] {
        PassListLayout l = passList2018();
        l.errorName = QStringLiteral("frmTMSlip_Print_KListENG");
        l.errorShowsMarker = false;
        l.nameModes = false;
        l.heading = PassListLayout::Heading::English;
        l.captionRow = false;
        l.rowsBold = false;
        l.storeHeadings = true;
        l.setPartMark = QStringLiteral("-");
        l.redRowFont = QStringLiteral("Arial");
        l.remarkPlacement = PassListLayout::RemarkPlacement::RedRowWide;
        l.freeInLine = QStringLiteral("[Free]");
        l.modifierFormat = QStringLiteral("<200|<3450;");
        l.redModifierLine = false;
        l.rowBlack = PassListLayout::RowBlack::English;
        l.boldOffAtCount = true;
        l.countOpen = QStringLiteral(" <Items :");
        l.countClose = QStringLiteral(">");
        l.tailRemarkFont = QStringLiteral("Arial");
        return l;
    }();
    return layout;
}

// JX: the standard sheet without the customer branches and optional lines,
// fixed sizes, never bold, "Arial" as its only text font.
const PassListLayout& passListJX()
{
    static const PassListLayout layout = [] {
        PassListLayout l = passList2018();
        l.errorName = QStringLiteral("Print_KList_JX");
        l.errorShowsMarker = false;
        l.nameModes = false;
        l.heading = PassListLayout::Heading::Plain;
        l.titleFontSize = 17;
        l.headLineSpacing = 110;
        l.rowsBold = false;
        l.setPartMark = QStringLiteral("-");
        l.redRowFont = QStringLiteral("Arial");
        l.remarkPlacement = PassListLayout::RemarkPlacement::InLine;
        l.modifierFormat = QStringLiteral("<200|<3450;");
        l.redModifierLine = false;
        l.rowBlack = PassListLayout::RowBlack::Strong;
        l.boldOffAtCount = true;
        l.tailRemarkFont = QStringLiteral("Arial");
        return l;
    }();
    return layout;
}

// The secondary pass list: one station type on a second pass printer,
// numbered by its own counter "KL2".
const PassListLayout& secondaryPassList()
{
    static const PassListLayout layout = [] {
        PassListLayout l = passListJX();
        l.errorName = QStringLiteral("Print_KList2");
        l.startLog = QStringLiteral("菜口KList2:");
        l.stationByType = true;
        l.numberCode = QStringLiteral("KL2");
        l.titleFontSize = 0;
        l.storeRuleEveryMode = true;
        l.redRowFont = QStringLiteral("細明體");
        l.tailRemark = false;
        return l;
    }();
    return layout;
}
