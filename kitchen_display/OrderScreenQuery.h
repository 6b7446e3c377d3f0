// Which ORDERI rows the kitchen order screen shows, and the statements that
// read them. Every value that comes from outside (the POS ids of the ini, the
// clock, an item name) is bound, never joined into the text.
//
// A row is shown while its business day is open (OPDate NULL), it is open or
// prepared (UpdDate NULL, or the prepared mark 2001/01/01 that lies before its
// insert time FileDate; served rows carry the server's time and are hidden),
// it is no quick-checkout, refund or supplement row, it has a quantity, it
// passes the screen's filters (kitchen rows only in kitchen prep mode, the
// "99" tables unless NoSkip99, the POS list) and its time has come: an order
// of an earlier day at once, an order of today once the current minute has
// reached its order time. An order dated tomorrow or later never shows today,
// whatever its order time.
#pragma once

#include "Statement.h"

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kitchen_display {

// The screen's filters, from ZAN.INI.
struct ScreenFilter {
    bool kitchenOnly = false;  // MarkOnly = "Y": only RefKPType 'K'
    bool showTable99 = false;  // NoSkip99 = "Y": the "99" tables are shown too
    QStringList posIDs;        // empty: every POS

    bool operator==(const ScreenFilter&) const = default;
};

// POSList as the ini holds it, upper-cased and split at the commas when a
// comma stands after its first character (the parts are not trimmed);
// otherwise the whole text is one POS id. An empty text gives no ids.
QStringList posIDsFromSetting(const QString& posList);
// The same ids written as the quoted SQL list the screen keeps as POSFilter
// ('POS1','POS3'), quotes inside doubled.
QString posFilterText(const QStringList& posIDs);

// Every shown row, the columns the panels need, in row-number order. The screen puts them in
// its display order itself (OrderedRows), the same on both engines.
Statement displayQuery(const ScreenFilter& filter, const QDateTime& now);
// The highest row number of the rows that would show, over every POS (a new
// row of a POS this screen does not show counts as new too): MaxRNo.
Statement newRowQuery(const ScreenFilter& filter, const QDateTime& now);
// The open (not yet prepared) quantity of one item over every open order
// whose time has come: SumQty. takeAwayOnly counts the take-away rows only.
Statement itemTotalQuery(const ScreenFilter& filter, const QString& itemName, bool takeAwayOnly,
                         const QDateTime& now);

// The screen's two statements as its poll asks for them every second: built
// again only when the filters change or the minute turns, since their texts
// follow the filters and their values the day and the minute.
class ScreenStatements {
public:
    const Statement& display(const ScreenFilter& filter, const QDateTime& now);
    const Statement& newRows(const ScreenFilter& filter, const QDateTime& now);

private:
    struct Built {
        ScreenFilter filter;
        qint64 minute = -1;  // the minute it was built for, counted from day 0
        Statement statement;
    };
    using Builder = Statement (*)(const ScreenFilter&, const QDateTime&);
    static const Statement& current(Built& built, Builder build, const ScreenFilter& filter, const QDateTime& now);

    Built display_, newRows_;
};

// Runs the new-row query (newRowQuery): the highest row number, 0 when there
// is none. Throws AppError when the store does not answer.
long highestShownRowNumber(platform::AdoConnection& connection, const Statement& newRows);

}  // namespace kitchen_display
