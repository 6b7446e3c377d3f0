// Filling the order screen's panels from one page of rows (see PanelFill.h).
#include "PanelFill.h"

#include <VbColor.h>
#include <VbRuntime.h>

namespace kitchen_display {
namespace {

const QString kIndent = QStringLiteral("    ");

// A remark of up to 14 characters takes one row; a longer one two: its first
// 12 characters, then "*" and the rest.
constexpr int kRemarkOneRow = 14;
constexpr int kRemarkFirstPart = 12;

QString quantityText(double quantity)
{
    return vb::CStr(quantity);
}

// The item type decides the text and quantity, and a separate chain of tests decides the look.
// itemName keeps the plain name even where the shown text is indented.
GridLine itemLine(const OrderRow& row)
{
    GridLine line;
    line.quantity = quantityText(row.shownQuantity());
    line.text = row.itemName;
    line.itemName = row.itemName;
    line.updateText = row.updateText;
    line.rowNumber = QString::number(row.rowNumber);
    // Set heads and modifiers show no quantity; set parts keep theirs and are only indented.
    if (row.itemType == u"S1") {
        line.quantity.clear();
    } else if (row.itemType == u"S2") {
        line.text = kIndent + row.itemName;
    } else if (row.itemType == u"A1") {
        line.quantity.clear();
        line.text = kIndent + row.itemName;
    }
    // The first test that fits wins, so the order matters: a beverage modifier looks like a
    // beverage, and once it is prepared it looks prepared.
    if (row.prepared())
        line.look = GridLine::Look::Prepared;
    else if (row.kitchenType.startsWith(u'B'))
        line.look = GridLine::Look::Beverage;
    else if (row.itemType == u"S1" || row.itemType == u"SN")
        line.look = GridLine::Look::SetHead;
    else if (row.itemType == u"A1")
        line.look = GridLine::Look::Modifier;
    return line;
}

// The quantity and row number stay empty, which marks the line as a remark for code that reads the
// row number back from the grid.
GridLine remarkLine(const OrderRow& row, const QString& text)
{
    GridLine line;
    line.text = text;
    line.itemName = row.itemName;
    line.updateText = row.updateText;
    line.look = GridLine::Look::Remark;
    return line;
}

}  // namespace

QString GridLine::tabText() const
{
    // The position in this list is the grid column: the row number comes fifth, as column 4, where
    // the host looks for it. A new field must not shift the others.
    return QStringList{quantity, text, itemName, updateText, rowNumber}.join(u'\t');
}

LineColours lineColours(GridLine::Look look, const ScreenColours& colours)
{
    // These colour values hold red in the lowest byte and blue in the highest of the three, so
    // 0x000000FF is red, not blue.
    const QColor red = platform::VbColor::toColor(0x000000FF);
    switch (look) {
    case GridLine::Look::Plain: return {};
    case GridLine::Look::Prepared: return {colours.mark, {}, false, 5};
    case GridLine::Look::Beverage: return {colours.beverage, {}, false, 5};
    case GridLine::Look::SetHead: return {platform::VbColor::toColor(0x00FFFFFF), {}, true, 5};
    case GridLine::Look::Modifier: return {{}, red, true, 5};
    case GridLine::Look::Remark: return {{}, red, false, 3};
    }
    return {};
}

QColor tableButtonColour(TableButtonColour colour)
{
    switch (colour) {
    // Read with red lowest, 0x00C0FFFF is red 255, green 255, blue 192, a light yellow; 0x00FF80FF
    // below is red 255, green 128, blue 255, a pink.
    case TableButtonColour::DineIn: return platform::VbColor::toColor(0x00C0FFFF);
    case TableButtonColour::Other: return platform::VbColor::toColor(0x00FF80FF);
    case TableButtonColour::Waiting: return platform::VbColor::toColor(0x000000FF);
    }
    return {};
}

QVector<GridLine> linesOfRow(const OrderRow& row)
{
    QVector<GridLine> lines{itemLine(row)};
    if (row.remark.isEmpty())
        return lines;
    // A remark of 14 characters stays whole; one of 15 becomes a line of 12 and a line of "*" with
    // the last 3.
    if (row.remark.size() > kRemarkOneRow) {
        lines << remarkLine(row, row.remark.left(kRemarkFirstPart));
        lines << remarkLine(row, u'*' + row.remark.mid(kRemarkFirstPart));
    } else {
        lines << remarkLine(row, row.remark);
    }
    return lines;
}

bool waitedTooLong(const OrderRow& row, double alertMinutes, const QDateTime& now)
{
    // An alert time of zero or less turns the alert off.
    if (alertMinutes <= 0 || !row.orderDate.isValid())
        return false;
    // The order date stands at midnight as a rule, so the real start is put together from its day
    // and the separate time text. A text that gives no date raises no alert.
    QVariant since = vb::Format(row.orderDate, QStringLiteral("YYYY/MM/DD")) + u' ' + row.orderTime;
    if (!vb::IsDate(since))
        return false;
    // The limit itself counts: with 10 minutes, an order of 12:00:00 alerts from 12:10:00 on. An
    // order time still to come gives a negative number of seconds and no alert.
    return vb::CDate(since).secsTo(now) >= alertMinutes * 60;
}

// Expects the rows in orderedRows' order, because an order is recognised only by neighbouring rows
// with the same key. Each order starts a new panel and continues in another when its grid is full;
// when no panel is left, the page ends.
PageContent fillPage(const QVector<OrderRow>& pageRows, const PanelLayout& layout, double alertMinutes,
                     const QDateTime& now)
{
    PageContent page;
    QString lastOrderKey;
    bool started = false;
    QString orderTime;
    // The top of the last line: 5 lines of 300 twips give 1200.
    auto lastTop = [&](const PanelContent& panel) { return (int(panel.lines.size()) - 1) * layout.rowHeightTwips; };

    for (const OrderRow& row : pageRows) {
        if (row.shownQuantity() <= 0)
            continue;  // wholly voided: not shown, and starts no order
        page.lastRowNumber = row.rowNumber;
        // started makes the first row open a panel even when its order key is empty and so equals
        // the initial lastOrderKey.
        bool newOrder = !started || row.orderKey != lastOrderKey;
        // With a grid of 3000 twips, lines of 300 and a bottom room of 600, 8 lines give 2700 and
        // the panel goes on; 9 lines give 3000 and the next row opens a new panel. The test comes
        // before a row is added, so an item and its remark stay in one panel.
        bool goesOn = !newOrder && !page.panels.last().lines.isEmpty() &&
                      lastTop(page.panels.last()) + layout.bottomRoomTwips >= layout.gridHeightTwips;
        if (newOrder || goesOn) {
            if (page.panels.size() == layout.panels) {
                // Handed to rowsFrom as the page start, this place makes the next page begin with
                // this row, even in the middle of an order.
                page.nextPage = row.place();  // this row and all after it wait for the next page
                return page;
            }
            PanelContent panel;
            if (newOrder) {
                started = true;
                lastOrderKey = row.orderKey;
                orderTime = row.orderTime;
                panel.colour = row.orderKey.startsWith(QStringLiteral("內用")) ? TableButtonColour::DineIn
                                                                                 : TableButtonColour::Other;
                if (waitedTooLong(row, alertMinutes, now))
                    panel.colour = TableButtonColour::Waiting;
            } else {
                panel.showsButtons = false;
                // The waiting time is tested only at an order's first row, so a continuation takes
                // the colour of the panel before it.
                panel.colour = page.panels.last().colour;
            }
            panel.tableName = row.tableName;
            panel.orderKey = row.orderKey;
            panel.orderTime = orderTime;
            page.panels.append(panel);
        }
        page.panels.last().lines += linesOfRow(row);
    }
    // Reached when all rows fitted; nextPage was not set, and without rows to show the page has no
    // panels.
    return page;
}

}  // namespace kitchen_display
