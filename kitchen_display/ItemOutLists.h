// ItemOutLists: what the dish-out screen lists for one menu item at the pass.
// The waiting list holds the open kitchen rows of the item not yet served
// (oldest first, fully voided rows left out), each with its order head's
// remark; the served list the rows of the item served within the last two
// hours (newest first, fully voided ones too, as the pass handed them out);
// the take-away list every open row of one order, served or not; the
// other-items list every waiting kitchen row of one area, of any item.
//
// "Kitchen rows" are rows of a station whose code begins with K, outside
// the reprint group "補單", with a quantity above 0. Values are bound; the
// rows come back as plain values that the window puts into its grids.
#pragma once

#include <AdoConnection.h>

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace ZAN {

struct ItemOutRow {
    long rno = 0;
    QString table;        // the order key for a take-away table, else the table name
    QString itemName;
    QString quantity;     // net quantity (Qty - DelMark), shortest decimal text
    QString flavour;      // "[PriceCap]Remark", or Remark alone
    QString remark;
    QString orderTime;    // hh:mm
    QString servedTime;   // hh:mm, "" when not served
    QString orderKey;
    QString headRemark;   // the order head's remark (waiting list only)
};

class ItemOutLists {
public:
    explicit ItemOutLists(platform::AdoConnection connection);

    std::vector<ItemOutRow> waiting(const QString& itemName);
    // Served after now minus two hours by the PC's clock.
    std::vector<ItemOutRow> served(const QString& itemName, const QDateTime& now);
    std::vector<ItemOutRow> takeAwayOrder(const QString& orderKey);
    // The area of a table of TBLINFO; nothing when no table has that name.
    std::optional<long> areaOfTable(const QString& tableName);
    // Every waiting kitchen row of the area's open orders. The quantity is
    // Qty as stored: the list shows what the kitchen was asked for.
    std::vector<ItemOutRow> otherItemsOfArea(long areaNo);
    // Whether the row is still a waiting kitchen row of the order: the
    // line a list showed, found again in a store that came back.
    bool waits(long rno, const QString& orderKey);

    // A table text whose first two characters are "外帶" or "外賣".
    static bool IsTakeAway(const QString& tableText);
    // The leading number of a text as its shortest decimal text ("" is 0).
    static QString NumberText(const QVariant& value);
    static QString FlavourText(const QString& priceCap, const QString& remark);
    // The one form the lists give a time of day in: "hh:mm" ("" for Null
    // or an empty text).
    static QString ClockTime(const QVariant& value);

private:
    platform::AdoConnection connection_;
};

}  // namespace ZAN
