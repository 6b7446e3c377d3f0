// The layouts of the per-dish kitchen slip. Every layout prints the same
// blocks (name decoration, quantity cases, modifier walk, red switch and
// reset, footer, bell and log); a layout is the list of the ways in which it
// departs from the standard one, and PerDishSlip reads it at each such place.
#pragma once

#include <QString>

struct TMSlipSettings;

struct PerDishLayout {
    QString procName;  // the name its failures are logged under

    // Opening and title.
    int openingAlign = 0;         // text alignment at the red mark or top margin (0 or 6)
    int topMarginFontSize = 16;   // Arial size set with the top margin
    bool tableTitle = false;      // the table name alone, red Arial 20 bold, instead of the title line
    bool passTitle = true;        // the station "菜口" gets the bold order-key title

    // Forms the layout knows.
    bool has58mm = true;          // false: always the 80 mm form
    bool hasHarvoForms = true;    // false: HARVO prints the ordinary forms

    // Time line (default form).
    int timeFontSize = 9;
    QString printedLabel = QStringLiteral("印單時間:");

    // Names.
    bool menuRemarkAppended = false;  // the menu remark, as stored, follows the name (else it replaces it)
    bool itemCodeByNameToo = true;    // a second code lookup by name alone
    bool modifierItemCodes = true;    // modifiers print their item code too

    // Item and modifiers.
    bool remarkRow = false;               // the item remark on a red row of its own (else " <remark>")
    bool sameQuantityUnmarked = false;    // a modifier as many as its item gets a blank, not "*q"
    bool cursorReturn = false;            // the cursor ends on the printed row, not its last modifier
    bool redModifierLine = false;         // the modifier line switches to red ink
    QString modifierFormat = QStringLiteral("150|3500;");
    bool earlyInkReset = false;           // black again before the footer, not after it
};

// The standard layout and the store layouts.
const PerDishLayout& standardPerDishLayout();
const PerDishLayout& perDishLayout2018();

// The layout of a store: its customer code first, then the form's settings.
const PerDishLayout& choosePerDishLayout(const QString& custApp, const TMSlipSettings& settings);
