// The layouts of the pass list (菜口單), the sheet of an order batch for the
// kitchen pass. Every layout prints the same blocks (heading, head lines,
// caption, one table row per item with its modifier line, count, business
// date, buzzer); a layout is the list of the places where it departs from
// the standard sheet, and PassList reads it at each such place.
#pragma once

#include <QString>

struct PassListLayout {
    // Failures: the name the error log carries; the standard and 2018 sheets
    // add the last step reached, the standard one also the workstation.
    QString errorName;
    bool errorShowsMarker = true;
    bool errorShowsPOS = true;
    bool errorBox = false;       // a warning box besides the error log
    QString startLog = QStringLiteral("菜口單:");  // the start line's label; empty: none
    bool activityLog = true;     // no rows, number failure and done lines

    // Item rows.
    bool stationByType = false;    // the caller's station type (RefKPType LIKE type%) instead of the kitchen
    bool doubleDotSetting = true;  // PrintKListDoubleDot may keep names ending in ".."
    QString typeOrder = QStringLiteral(" Order By i.TypeNo, i.StoreID, i.ListNo");
    bool nameModes = true;         // the modes "II" and "NAME" exist
    bool itemCodeMode = true;      // mode "II" groups by item code first
    bool silentWhenEmpty = false;  // no log line for a batch without rows
    QString numberCode = QStringLiteral("KL");  // the day's counter

    // Heading and head lines.
    // Plain: the title line alone, never bold, at titleFontSize (0: the
    // setting KPListFontSizeH), with no customer branch.
    enum class Heading { Standard, TableName, English, Plain };
    Heading heading = Heading::Standard;
    double titleFontSize = 0;
    bool addOnNumber = true;       // PrintOrderAddNo may add "加點:"
    double remarkFontSize = 0;     // 0: the setting PrintKListFontSizeHR
    bool delayAndGuests = true;    // the delay line and the MIRSEN guest line
    double headFontSize = 12;
    int headLineSpacing = 110;
    bool captionRow = true;        // false: quantities only, no caption row

    // Rows.
    bool rowsBold = true;          // KPListFontBold applies to the rows
    bool storeHeadings = false;    // a "******" heading per StoreID group instead of a rule
    bool storeRuleEveryMode = false;  // a store rule at each StoreID change in every sort mode
    bool storeExtras = true;       // the store-specific row rules (numbering, menu remark, rule between items, free remark, stamp)
    QString setPartMark = QStringLiteral("-");
    QString redRowFont = QStringLiteral("細明體");
    enum class RemarkPlacement { InLine, RedRowRight, RedRowWide };
    RemarkPlacement remarkPlacement = RemarkPlacement::InLine;
    QString freeInLine = QStringLiteral("[招待]");  // after the name when no amounts show
    QString modifierFormat = QStringLiteral("<200|<3450;");
    bool redModifierLine = false;  // the modifier line stands on a red row
    enum class RowBlack { Strong, Short, English };
    RowBlack rowBlack = RowBlack::Strong;

    // End of the sheet.
    bool minLengthAndTotal = true;
    bool boldOffAtCount = false;
    bool tailRemark = true;        // KListRemark closes the sheet
    QString countOpen = QStringLiteral(" <共");
    QString countClose = QStringLiteral("項>");
    QString tailRemarkFont = QStringLiteral("細明體");
    bool tableBorderAfter = false;  // leaves the table border setting 4
};

const PassListLayout& standardPassList();
const PassListLayout& passList2018();
const PassListLayout& passListEnglish();
const PassListLayout& passListJX();
const PassListLayout& secondaryPassList();
