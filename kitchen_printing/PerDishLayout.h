// The layouts of the per-dish kitchen slip. Every layout prints the same
// blocks (name decoration, quantity cases, modifier walk, red switch and
// reset, footer, bell and log); a layout is the list of the ways in which it
// departs from the standard one, and PerDishSlip reads it at each such place.
// A block only one layout has (the large remark block, the closing table) is
// a hook that the layout brings along.
#pragma once

#include <QString>

struct TMSlipSettings;
struct SlipRow;
class frmTMSlip;

struct PerDishLayout {
    QString procName;  // the name its failures are logged under

    // Opening and title.
    enum class Opening { RedMarkOrTopMargin, TableNameHead };
    enum class Title { StationLine, RedTableName, TableNameThenStation };
    Opening opening = Opening::RedMarkOrTopMargin;
    Title title = Title::StationLine;
    int openingAlign = 0;         // text alignment at the red mark or top margin (0 or 6)
    int topMarginFontSize = 16;   // Arial size set with the top margin
    bool passTitle = true;        // the station "菜口" gets the bold order-key title
    bool customerHeader = true;   // the HARVO and MBOLA headers
    bool takeAwayTableText = true;  // KPItemNoSeqIN: a take-away row shows its order key
    QString titleJoin = QStringLiteral(" ");  // between station name and slip number
    int titleDrop = 0;            // twips the title line starts lower

    // Ink. A layout with a red state switches back to black at the end (or,
    // with earlyInkReset, before the footer); the others only switch back
    // before the item line of a dish to cook and otherwise stay red.
    enum class RedSwitch { BlankLine, InkOnly, None };
    bool redState = true;
    RedSwitch redSwitch = RedSwitch::BlankLine;
    bool inkResetBeforeItem = false;  // red mark and Qty > 0: black before the item line
    bool earlyInkReset = false;       // black again before the footer, not after it

    // Forms the layout knows.
    bool has58mm = true;          // false: always the 80 mm form
    bool hasHarvoForms = true;    // false: HARVO prints the ordinary forms
    bool hasMbolaTimeLine = true;
    bool hasOrderTimeLine = true; // chkKPortItemTime: order time and guest count
    bool tableLine = false;       // "   桌: " and the table under the time line

    // Time line (default form).
    int timeFontSize = 9;
    QString printedLabel = QStringLiteral("印單時間:");

    // Names.
    bool menuRemarkLookup = true;     // KPPrintMenuRemark applies
    bool menuRemarkAppended = false;  // the menu remark, as stored, follows the name (else it replaces it)
    bool itemCodeByNameToo = true;    // a second code lookup by name alone
    bool modifierItemCodes = true;    // modifiers print their item code too

    // Item line.
    enum class RemarkRow { None, RedUnderItem, RedTail };
    QString itemFormat = QStringLiteral("<2750|^900;");
    QString capTailItemFormat = QStringLiteral("<2750|^900;");  // with KPPriceCapTail "Y"
    bool bracketRemark = true;        // the remark as " <remark>" (else as stored)
    bool remarkInItemRow = true;      // a dish to cook carries its remark in its row
    RemarkRow remarkRow = RemarkRow::None;
    bool quantityFirst = true;        // KPAlertQty applies
    bool returnRowCap = true;         // a return row carries the quantity-column caption

    // Modifiers.
    bool portionConsumesModifiers = true;  // a portion slip lists the modifiers too
    bool sameQuantityUnmarked = false;     // a modifier as many as its item gets a blank, not "*q"
    QString lineModifierPrefix{};          // before each entry of the one-per-line list
    bool cursorReturn = false;             // the cursor ends on the printed row, not its last modifier
    bool redModifierLine = false;          // the modifier line switches to red ink
    QString modifierFormat = QStringLiteral("150|3500;");
    bool modifierSpacerCell = true;        // an empty first cell before the list
    bool blackAfterModifiers = false;      // text colour 0 once the walk ran

    // End of the slip.
    bool minimumLength = true;
    bool footerLine = true;
    bool tableFooter = true;               // KPAddTblName applies
    bool blankLinesWithoutTableFooter = false;
    // The layout's own closing block, printed in place of the table footer.
    void (*closingBlock)(frmTMSlip& form, const SlipRow& row) = nullptr;

    // A VESNO store's rows of the VESNO station go to the VESNO slip.
    bool handsVesnoRows = true;
};

// The standard layout and the store layouts.
const PerDishLayout& standardPerDishLayout();
const PerDishLayout& perDishLayout2018();
const PerDishLayout& perDishLayoutV1IZ();
const PerDishLayout& perDishLayoutDRALT();
const PerDishLayout& perDishLayoutJX();
const PerDishLayout& vesnoSlipLayout();  // VesnoSlip.cpp
// The base of the layouts that join station and slip number by "-".
PerDishLayout hyphenTitleLayout(const QString& procName);

// The layout of a store: its customer code first, then the form's settings.
// The first rule that holds wins: KORVA, JX, the style DRALT, KP_V1IZ.
const PerDishLayout& choosePerDishLayout(const QString& custApp, const TMSlipSettings& settings);
