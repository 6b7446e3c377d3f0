// The queries of the kitchen control screen's lists (see KitchenControlLists.h).
#include "KitchenControlLists.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>

namespace ZAN {
namespace {

// The station condition of the open and served lists, with its values.
QString stationCondition(const QStringList& stations, QVariantList& parameters)
{
    // Adds nothing to parameters here, as this condition has no placeholder.
    if (stations.isEmpty())
        return QStringLiteral(" AND SUBSTR(RefKPType, 1, 1) = 'K'");
    QStringList marks;
    // One mark and one value are added per station, in step: K1 and K2 give "IN (?, ?)" with both
    // values in that order.
    for (const QString& station : stations) {
        marks << QStringLiteral("?");
        parameters << station;
    }
    return QStringLiteral(" AND RefKPType IN (") + marks.join(QStringLiteral(", ")) + u')';
}

// The columns every list reads, in the order of LineColumn: read by place,
// as a list of hundreds of lines reads eleven values of each.
const QString kLineColumns = QStringLiteral(
    "SELECT RNo, TblName, ItemName, Qty, Remark, FileDate, UpdDate, DelMark, KSMark, KPort, PriceCap FROM ORDERI ");
// The enumerators serve as column indexes, so a column added, removed or moved in the SELECT must
// change here at the same place.
enum LineColumn { RNo, TblName, ItemName, Qty, Remark, FileDate, UpdDate, DelMark, KSMark, KPort, PriceCap };

// Qty 3 with DelMark "1" gives 2.
double shownQuantity(const platform::AdoRecordset& set)
{
    // A void line's "D" reads as 0, as every numeric reader of DelMark takes it.
    return vb::Val(set.value(Qty)) - vb::Val(set.value(DelMark));
}

// A time the line cannot give (NULL, or a text that is no date in an SQLite
// store) is shown empty: one unreadable value must not hide every line.
QDateTime timeOf(const platform::AdoRecordset& set, LineColumn column)
{
    const QVariant value = set.value(column);
    return vb::IsDate(value) ? vb::CDate(value) : QDateTime();
}

// Fills what the lists have in common. slipMark, port and late keep their defaults until the
// caller sets them.
ControlLine lineOf(const platform::AdoRecordset& set)
{
    ControlLine line;
    line.rowNumber = qint64(vb::Val(set.value(RNo)));
    line.table = vb::CStr(set.value(TblName));
    line.item = vb::CStr(set.value(ItemName));
    line.shownQty = shownQuantity(set);
    line.remark = vb::CStr(set.value(Remark));
    line.ordered = timeOf(set, FileDate);
    line.served = timeOf(set, UpdDate);
    return line;
}

}  // namespace

QStringList controlStationsFromSetting(const QString& kList)
{
    const QString text = vb::Trim(kList).toUpper();
    if (text.isEmpty())
        return {};
    // The text k1','k2 arrives here as K1','K2 and gives K1 and K2. A single station has no
    // separator and comes back as the one entry.
    return text.split(QStringLiteral("','"));
}

void OpenRowRange::include(qint64 rowNumber)
{
    // 0 means no row seen yet, so the first row sets both ends: 40, 12, 55 ends as 12 to 55.
    if (lowest == 0 || rowNumber < lowest)
        lowest = rowNumber;
    if (highest == 0 || rowNumber > highest)
        highest = rowNumber;
}

KitchenControlLists::KitchenControlLists(platform::AdoConnection connection) : connection_(std::move(connection)) {}

// Runs one dish query per menu type, inside the loop over the types.
std::vector<MenuGroup> KitchenControlLists::menuTree()
{
    std::vector<MenuGroup> groups;
    platform::AdoRecordset types =
        connection_.execute(QStringLiteral("SELECT TypeNo, TypeName FROM MENUTYPE ORDER BY TypeNo"));
    for (; !types.eof(); types.moveNext()) {
        MenuGroup group{vb::CStr(types.value(QStringLiteral("TypeName"))), {}};
        // COALESCE keeps dishes whose KPType is NULL: without it the comparison with 'B' would be
        // unknown and SQL would leave them out.
        platform::AdoRecordset items = connection_.execute(
            QStringLiteral("SELECT ItemCode, ItemName FROM MENUITEM WHERE TypeNo = ? "
                           "AND COALESCE(SUBSTR(KPType, 1, 1), '') <> 'B' ORDER BY ItemCode, ItemNo"),
            {types.value(QStringLiteral("TypeNo"))});
        for (; !items.eof(); items.moveNext())
            group.dishes.push_back(
                {vb::CStr(items.value(QStringLiteral("ItemCode"))), vb::CStr(items.value(QStringLiteral("ItemName")))});
        if (!group.dishes.empty())
            groups.push_back(group);
    }
    return groups;
}

kitchen_display::Statement KitchenControlLists::openLinesStatement(const QStringList& stations)
{
    kitchen_display::Statement statement;
    // Qty > 0 also keeps out the negative lines that voidLine adds. stationCondition appends its
    // values while the text is built, and the rest of the statement has no placeholder, so marks
    // and values match. RNo settles the order of lines with the same FileDate.
    statement.sql = kLineColumns + QStringLiteral("WHERE OPDate IS NULL AND UpdDate IS NULL AND Qty > 0") +
                    stationCondition(stations, statement.parameters) +
                    QStringLiteral(" AND KPort <> '補單' ORDER BY FileDate, RNo");
    return statement;
}

kitchen_display::Statement KitchenControlLists::servedLinesStatement(const QStringList& stations)
{
    kitchen_display::Statement statement;
    // A line voided as a whole has UpdDate set by voidLine and so matches here too; servedLines
    // drops it by its shown quantity.
    statement.sql = kLineColumns + QStringLiteral("WHERE OPDate IS NULL") +
                    stationCondition(stations, statement.parameters) +
                    QStringLiteral(" AND KPort <> '補單' AND Qty > 0 AND UpdDate IS NOT NULL "
                                   "ORDER BY UpdDate DESC, RNo DESC");
    return statement;
}

// range is only widened, never reset, so a caller that passes the same one at each refresh
// collects the rows of all of them.
std::vector<ControlLine> KitchenControlLists::openLines(const QStringList& stations, double alertMinutes,
                                                        const QDateTime& now, OpenRowRange& range)
{
    const kitchen_display::Statement statement = openLinesStatement(stations);
    std::vector<ControlLine> lines;
    for (platform::AdoRecordset set = connection_.execute(statement.sql, statement.parameters); !set.eof();
         set.moveNext()) {
        ControlLine line = lineOf(set);
        // Must stay ahead of the quantity test, which would otherwise keep hidden rows out of the
        // range.
        range.include(line.rowNumber);
        if (line.shownQty <= 0)
            continue;
        const QString priceCap = vb::CStr(set.value(PriceCap));
        // The caption replaces the line's own remark and is not added to it.
        if (!priceCap.isEmpty())
            line.remark = u'[' + priceCap + u']';
        line.slipMark = vb::CStr(set.value(KSMark));
        line.port = vb::CStr(set.value(KPort));
        // The alert time is in minutes and secsTo in seconds: 1.5 minutes makes a line late from
        // 90 seconds on. A line without a readable order time is never late.
        line.late = alertMinutes > 0 && line.ordered.isValid() && line.ordered.secsTo(now) >= 60 * alertMinutes;
        lines.push_back(line);
    }
    return lines;
}

std::vector<ControlLine> KitchenControlLists::servedLines(const QStringList& stations)
{
    const kitchen_display::Statement statement = servedLinesStatement(stations);
    std::vector<ControlLine> lines;
    // The limit counts the lines kept, not the rows read, so voided rows do not shorten the list,
    // and reading stops once it is full.
    for (platform::AdoRecordset set = connection_.execute(statement.sql, statement.parameters);
         !set.eof() && int(lines.size()) < servedListLength; set.moveNext()) {
        ControlLine line = lineOf(set);
        if (line.shownQty > 0)
            lines.push_back(line);
    }
    return lines;
}

// Takes neither stations nor an alert time, so late stays false in every line. Only the name
// passed in is trimmed; the stored ItemName is compared as it is.
std::vector<ControlLine> KitchenControlLists::dishLines(const QString& itemName)
{
    std::vector<ControlLine> lines;
    platform::AdoRecordset set = connection_.execute(
        kLineColumns + QStringLiteral("WHERE OPDate IS NULL AND KPort <> '補單' AND Qty > 0 "
                                      "AND SUBSTR(RefKPType, 1, 1) <> 'B' AND UpdDate IS NULL AND ItemName = ? "
                                      "ORDER BY FileDate, RNo"),
        {vb::Trim(itemName)});
    for (; !set.eof(); set.moveNext()) {
        ControlLine line = lineOf(set);
        line.slipMark = vb::CStr(set.value(KSMark));
        line.port = vb::CStr(set.value(KPort));
        if (line.shownQty > 0)
            lines.push_back(line);
    }
    return lines;
}

// No value means the menu has no such code, while a dish with an empty name still gives an empty
// text. If several rows carry the code, the first one returned counts.
std::optional<QString> KitchenControlLists::dishOfCode(const QString& itemCode)
{
    platform::AdoRecordset set =
        connection_.execute(QStringLiteral("SELECT ItemName FROM MENUITEM WHERE ItemCode = ?"), {vb::Trim(itemCode)});
    if (set.eof())
        return std::nullopt;
    return vb::CStr(set.value(QStringLiteral("ItemName")));
}

}  // namespace ZAN
