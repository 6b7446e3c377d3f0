// How the rows of one page fill the order screen's panels: each order starts
// in the next panel with its table and time buttons; an order whose rows
// reach the bottom of a grid goes on in the next panel, which shows its grid
// only; a page is full when a ninth panel would be needed, and the row that
// did not fit starts the next page. Also each grid row's texts and look, and
// the colour of each table button (light yellow dine-in, pink otherwise, red
// once the order has waited AlertTime minutes).
#pragma once

#include "OrderRows.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace kitchen_display {

// One row of an order grid: the five columns the window shows and touches
// (quantity, display text, item name, UpdDate text, RNo) and its look.
struct GridLine {
    enum class Look { Plain, Prepared, Beverage, SetHead, Modifier, Remark };
    QString quantity;
    QString text;
    QString itemName;
    QString updateText;
    QString rowNumber;  // "" on remark rows
    Look look = Look::Plain;

    QString tabText() const;  // the five columns joined by tabs, as AddItem takes them
    bool operator==(const GridLine&) const = default;
};

// The colours of the rows that have one of their own.
struct LineColours {
    QColor back;   // invalid: the grid's own
    QColor fore;   // invalid: the grid's own
    bool bold = false;
    int foreColumns = 5;  // how many columns, from 0, the text colour covers
};
struct ScreenColours {
    QColor mark;      // ColorMark, prepared rows
    QColor beverage;  // ColorBev
};
LineColours lineColours(GridLine::Look look, const ScreenColours& colours);

enum class TableButtonColour { DineIn, Other, Waiting };
QColor tableButtonColour(TableButtonColour colour);  // &H00C0FFFF, &H00FF80FF, &H000000FF

struct PanelContent {
    bool showsButtons = true;  // false on a panel that continues an order
    QString tableName;
    QString orderKey;
    QString orderTime;         // the whole "hh:mm:ss"; the button shows "hh:mm"
    TableButtonColour colour = TableButtonColour::DineIn;
    QVector<GridLine> lines;
    bool operator==(const PanelContent&) const = default;
};

struct PageContent {
    QVector<PanelContent> panels;             // the used panels, in order
    std::optional<OrderRow::Place> nextPage;  // where the next page starts; none on the last page
    long lastRowNumber = 0;                   // the row the page ended at (the first that did not fit)
};

struct PanelLayout {
    int panels = 8;
    int rowHeightTwips = 360;
    int gridHeightTwips = 4100;  // the reference height every panel is measured against
    // An order goes on in the next panel when the top of the last row plus
    // this reaches the reference height.
    int bottomRoomTwips = 900;
};

// The lines one row of ORDERI gives: the item line, then its remark lines.
QVector<GridLine> linesOfRow(const OrderRow& row);

// Whether an order waiting since its order date and time has waited at least
// alertMinutes by now (never when alertMinutes is 0 or less).
bool waitedTooLong(const OrderRow& row, double alertMinutes, const QDateTime& now);

PageContent fillPage(const QVector<OrderRow>& pageRows, const PanelLayout& layout, double alertMinutes,
                     const QDateTime& now);

}  // namespace kitchen_display
