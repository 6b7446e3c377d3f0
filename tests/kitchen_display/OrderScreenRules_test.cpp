// The order screen's rules on real stores, without the window: which rows
// show, pages that never skip an order, row texts and colours, table-button
// colours, the marks and their undo, the item totals and the new-row check.
// The clock stands at 2024/03/05 14:05:09.
#include "OrderFixture.h"

#include <Clock.h>
#include <Databases.h>
#include <OrderMarking.h>
#include <OrderRows.h>
#include <OrderScreenQuery.h>
#include <PanelFill.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <basADODB.h>

#include <QSet>
#include <gtest/gtest.h>

using namespace kitchen_display;
using kitchen_test::Item;
using kitchen_test::addItem;

namespace {

class OrderScreenRules : public testsupport::StoreDatabaseTest {
protected:
    QDateTime now() const { return platform::Clock::now(); }

    // Takes the path from store to screen as far as the sorted rows: displayQuery builds the
    // statement, the store runs it and orderedRows puts the result in order. Panels come only with
    // fillPage.
    QVector<OrderRow> shownRows(const ScreenFilter& filter = {})
    {
        Statement query = displayQuery(filter, now());
        platform::AdoRecordset rows = basADODB::gCnn.execute(query.sql, query.parameters);
        return orderedRows(rows);
    }
    // Names as a set, so order and repeats are lost. It fits checks of which rows show, not of how
    // they are sorted.
    QSet<QString> shownItems(const ScreenFilter& filter = {})
    {
        QSet<QString> names;
        for (const OrderRow& row : shownRows(filter))
            names << row.itemName;
        return names;
    }
    // The key is made from the name, so items of different names are orders of their own, while
    // two of the same name share one order. The other columns keep the defaults: 12:00:00 on the
    // fixed day, one portion, open.
    Item item(const QString& name)
    {
        Item made;
        made.itemName = name;
        made.orderKey = name + QStringLiteral("-1");
        return made;
    }
};

TEST_P(OrderScreenRules, ShowsOpenAndPreparedRowsWhoseTimeHasCome)
{
    // Each case changes one property of an item that would otherwise show, so a wrong result
    // points to a single rule. "this minute" and "next minute" mark the time limit: at 14:05:09 a
    // row for 14:05:30 already shows, one for 14:06:00 does not.
    struct Case {
        QString name;
        bool shown;
        std::function<void(Item&)> change;
    } cases[] = {
        {QStringLiteral("open"), true, [](Item&) {}},
        {QStringLiteral("prepared"), true, [](Item& i) { i.state = Item::State::Prepared; }},
        {QStringLiteral("served"), false, [](Item& i) { i.state = Item::State::Served; }},
        {QStringLiteral("closed"), false, [](Item& i) { i.state = Item::State::Closed; }},
        {QStringLiteral("quick"), false, [](Item& i) { i.tableName = QStringLiteral("快結"); }},
        {QStringLiteral("refund"), false, [](Item& i) { i.price = -10; }},
        {QStringLiteral("supplement"), false, [](Item& i) { i.group = QStringLiteral("補單"); }},
        {QStringLiteral("no quantity"), false, [](Item& i) { i.qty = 0; }},
        {QStringLiteral("this minute"), true, [](Item& i) { i.orderTime = QStringLiteral("14:05:30"); }},
        {QStringLiteral("next minute"), false, [](Item& i) { i.orderTime = QStringLiteral("14:06:00"); }},
        {QStringLiteral("yesterday late"), true,
         [](Item& i) {
             // 23:50 is later than 14:05 as a time of day, so the row shows only if the date is
             // compared before the time.
             i.orderDate = QDate(2024, 3, 4);
             i.orderTime = QStringLiteral("23:50:00");
         }},
        {QStringLiteral("tomorrow early"), false,
         [](Item& i) {
             // The opposite case: 08:00 has passed as a time of day, but the date has not come
             // yet.
             i.orderDate = QDate(2024, 3, 6);
             i.orderTime = QStringLiteral("08:00:00");
         }},
        {QStringLiteral("table 99"), false, [](Item& i) { i.tableName = QStringLiteral("99號"); }},
        {QStringLiteral("take-away 99"), false, [](Item& i) { i.tableName = QStringLiteral("外帶  99"); }},
        {QStringLiteral("beverage"), true, [](Item& i) { i.kitchenType = QStringLiteral("B"); }},
        {QStringLiteral("second POS"), true, [](Item& i) { i.posID = QStringLiteral("POS2"); }},
    };
    // All cases go into one store and are queried once, so the comparison also finds a row that
    // shows when it should not.
    QSet<QString> expected;
    for (const Case& c : cases) {
        Item row = item(c.name);
        c.change(row);
        addItem(basADODB::gCnn, row);
        if (c.shown)
            expected << c.name;
    }
    // The default filter shows beverages and every POS but hides table 99.
    EXPECT_EQ(shownItems(), expected);

    // Only the filter changes from here on; the rows stay as inserted. The open row is checked
    // too, so that an empty result cannot pass.
    ScreenFilter kitchenOnly;
    kitchenOnly.kitchenOnly = true;
    EXPECT_FALSE(shownItems(kitchenOnly).contains(QStringLiteral("beverage")));
    EXPECT_TRUE(shownItems(kitchenOnly).contains(QStringLiteral("open")));

    ScreenFilter with99;
    with99.showTable99 = true;
    EXPECT_TRUE(shownItems(with99).contains(QStringLiteral("table 99")));
    EXPECT_TRUE(shownItems(with99).contains(QStringLiteral("take-away 99")));

    ScreenFilter secondPOS;
    // The setting gives the IDs POS2 and PO'S3. Only the first has a row, so exactly one item may
    // come back.
    secondPOS.posIDs = posIDsFromSetting(QStringLiteral("pos2,PO'S3"));
    EXPECT_EQ(shownItems(secondPOS), QSet<QString>{QStringLiteral("second POS")})
        << "a quote in the POS list neither breaks nor widens the query";
}

TEST(OrderScreenSettings, POSListBecomesTheFilterValues)
{
    // One setting with the IDs it gives and the text made from them. Small letters become
    // capitals, and a quote within an ID is doubled in the text only, so PO'S stays PO'S in the
    // list. An empty setting gives no IDs and an empty text.
    struct Case {
        QString setting;
        QStringList ids;
        QString filterText;
    } cases[] = {
        {QStringLiteral("POS1,POS3"), {QStringLiteral("POS1"), QStringLiteral("POS3")}, QStringLiteral("'POS1','POS3'")},
        {QStringLiteral("pos2"), {QStringLiteral("POS2")}, QStringLiteral("'POS2'")},
        {QStringLiteral(",POS2"), {QStringLiteral(",POS2")}, QStringLiteral("',POS2'")},
        {QString(), {}, QString()},
        {QStringLiteral("PO'S"), {QStringLiteral("PO'S")}, QStringLiteral("'PO''S'")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(posIDsFromSetting(c.setting), c.ids) << c.setting.toStdString();
        EXPECT_EQ(posFilterText(c.ids), c.filterText) << c.setting.toStdString();
    }
}

// The statements the poll keeps are at every moment what the builders give
// for that moment: the same within a minute, new when the minute or the day
// turns or the filters change.
TEST(OrderScreenSettings, KeptStatementsFollowTheMinuteTheDayAndTheFilters)
{
    ScreenFilter kitchen;
    kitchen.kitchenOnly = true;
    ScreenFilter secondPOS;
    secondPOS.posIDs = {QStringLiteral("POS2")};
    const QDate day(2024, 3, 5);
    // The order of the moments matters, as each is compared with what was kept from the one
    // before. The second stays within the minute 14:05, the third turns the minute, the fourth and
    // fifth change the filter within 14:06, and the last crosses midnight.
    const struct {
        QDateTime at;
        ScreenFilter filter;
    } moments[] = {
        {QDateTime(day, QTime(14, 5, 0)), {}},      {QDateTime(day, QTime(14, 5, 59)), {}},
        {QDateTime(day, QTime(14, 6, 0)), {}},      {QDateTime(day, QTime(14, 6, 1)), kitchen},
        {QDateTime(day, QTime(14, 6, 2)), secondPOS}, {QDateTime(day, QTime(23, 59, 30)), {}},
        {QDateTime(day.addDays(1), QTime(0, 0, 0)), {}},
    };
    // One object serves all moments. A new one for each would have nothing kept and could not show
    // a stale statement.
    ScreenStatements kept;
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.at.toString(Qt::ISODate).toStdString());
        // Checks both kinds of statement at each moment, each against one built afresh from the
        // same filter and time.
        for (const auto& [keptOne, built] :
             {std::pair{kept.display(moment.filter, moment.at), displayQuery(moment.filter, moment.at)},
              std::pair{kept.newRows(moment.filter, moment.at), newRowQuery(moment.filter, moment.at)}}) {
            // Text and parameters are compared separately, as a stale time or POS list could sit
            // in either.
            EXPECT_EQ(keptOne.sql, built.sql);
            EXPECT_EQ(keptOne.parameters, built.parameters);
        }
    }
}

// Eight orders early in the day come first; an order entered before them but
// picked up later sorts after them, though its row numbers are the lowest.
// It still appears on the next page; every order appears exactly once.
TEST_P(OrderScreenRules, PagesGoByWholeOrdersAndSkipNone)
{
    kitchen_test::addOrder(basADODB::gCnn, {QStringLiteral("外帶5號-1"), QStringLiteral("外帶5號"), QStringLiteral("13:00:00"),
                                            {QStringLiteral("炒飯"), QStringLiteral("湯")}});
    // Orders 內用10號-1 to 內用17號-1 at 11:00 to 11:07 with two items each: just enough to fill the
    // eight panels of one page.
    for (int n = 0; n < 8; ++n)
        kitchen_test::addOrder(basADODB::gCnn, {QStringLiteral("內用%1號-1").arg(n + 10), QStringLiteral("內用%1號").arg(n + 10),
                                                QStringLiteral("11:0%1:00").arg(n), {QStringLiteral("麵"), QStringLiteral("菜")}});
    QVector<OrderRow> all = shownRows();
    PanelLayout layout;
    // No starting place means the first page. The 0 is the waiting alert in minutes, which plays
    // no part here.
    PageContent first = fillPage(rowsFrom(all, std::nullopt), layout, 0, now());
    ASSERT_EQ(first.panels.size(), 8);
    ASSERT_TRUE(first.nextPage.has_value());
    EXPECT_EQ(first.panels.first().orderKey, QStringLiteral("內用10號-1"));
    // Starts from the place the first page handed back; this is how the pages are chained.
    PageContent second = fillPage(rowsFrom(all, first.nextPage), layout, 0, now());
    ASSERT_EQ(second.panels.size(), 1);
    EXPECT_EQ(second.panels.first().orderKey, QStringLiteral("外帶5號-1"));
    EXPECT_EQ(second.panels.first().lines.size(), 2);
    EXPECT_FALSE(second.nextPage.has_value());

    // The row the next page starts at is served meanwhile: the page starts
    // with the row that now follows its place.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = FileDate WHERE RNo = ?"),
                           {qlonglong(second.panels.first().lines.first().rowNumber.toLong())});
    // The place is the one kept from the first page, while the rows are read anew. Setting UpdDate
    // to a real date made 炒飯 served, so the row at that place is gone and 湯 comes next.
    PageContent after = fillPage(rowsFrom(shownRows(), first.nextPage), layout, 0, now());
    ASSERT_EQ(after.panels.size(), 1);
    EXPECT_EQ(after.panels.first().lines.first().itemName, QStringLiteral("湯"));
}

TEST(PanelFill, ALongOrderGoesOnInTheNextPanelAndTheRestWaitsForTheNextPage)
{
    QVector<OrderRow> rows;
    long rowNumber = 0;
    // Row numbers run on over all orders: the seven short ones take 1 to 7 and the long one 8 to
    // 32.
    auto add = [&](const QString& key, int items) {
        for (int n = 0; n < items; ++n) {
            OrderRow row;
            row.rowNumber = ++rowNumber;
            row.orderKey = key;
            // The first four characters of the key are the table, as in 內用0號 from 內用0號-1.
            row.tableName = key.left(4);
            row.orderTime = QStringLiteral("12:00:00");
            row.lineNumber = n + 1;
            row.quantity = 1;
            row.itemName = QStringLiteral("品%1").arg(n);
            rows << row;
        }
    };
    for (int n = 0; n < 7; ++n)
        add(QStringLiteral("內用%1號-1").arg(n), 1);
    add(QStringLiteral("外帶9號-1"), 25);
    PanelLayout layout;  // rows of 360 twips in grids of 4100: ten rows reach the bottom room
    PageContent page = fillPage(rows, layout, 0, QDateTime(QDate(2024, 3, 5), QTime(14, 5)));
    ASSERT_EQ(page.panels.size(), 8);
    // The last panel takes rows 8 to 17 of the long order, so row 18 is the first left over.
    EXPECT_EQ(page.panels[7].lines.size(), 10);
    ASSERT_TRUE(page.nextPage.has_value()) << "the ninth panel would be needed";
    EXPECT_EQ(page.lastRowNumber, 18) << "the first row that did not fit";

    // The remaining 15 rows, 18 to 32, fill one panel with ten and a second with five.
    PageContent next = fillPage(rowsFrom(rows, page.nextPage), layout, 0, QDateTime(QDate(2024, 3, 5), QTime(14, 5)));
    ASSERT_EQ(next.panels.size(), 2);
    EXPECT_TRUE(next.panels[0].showsButtons) << "the next page starts the order's rest with its buttons";
    EXPECT_EQ(next.panels[0].lines.size(), 10);
    EXPECT_FALSE(next.panels[1].showsButtons) << "a continuation panel shows its grid only";
    EXPECT_EQ(next.panels[1].orderKey, QStringLiteral("外帶9號-1"));
    EXPECT_EQ(next.panels[1].lines.size(), 5);
    EXPECT_FALSE(next.nextPage.has_value());
}

TEST(PanelFill, RowTextsIndentsRemarksAndLooks)
{
    // One row with the lines and the look expected of it. Texts hold quantity and text joined by
    // "|", the first for the item and the others for its remark.
    struct Case {
        QString type;
        double qty;
        double voided;
        QString remark;
        QString kitchenType;
        bool prepared;
        QStringList texts;  // quantity|text of each line
        GridLine::Look look;
    } cases[] = {
        {QString(), 3, 1, QString(), QStringLiteral("K"), false, {QStringLiteral("2|牛肉麵")}, GridLine::Look::Plain},
        {QStringLiteral("S1"), 1, 0, QString(), QStringLiteral("K"), false, {QStringLiteral("|牛肉麵")}, GridLine::Look::SetHead},
        {QStringLiteral("S2"), 1, 0, QString(), QStringLiteral("K"), false, {QStringLiteral("1|    牛肉麵")}, GridLine::Look::Plain},
        {QStringLiteral("A1"), 1, 0, QString(), QStringLiteral("K"), false, {QStringLiteral("|    牛肉麵")}, GridLine::Look::Modifier},
        {QString(), 1, 0, QString(), QStringLiteral("B"), false, {QStringLiteral("1|牛肉麵")}, GridLine::Look::Beverage},
        {QString(), 1, 0, QString(), QStringLiteral("B"), true, {QStringLiteral("1|牛肉麵")}, GridLine::Look::Prepared},
        {QString(), 1.5, 0, QStringLiteral("不要辣不要蔥不要香菜加麵"), QStringLiteral("K"), false,
         {QStringLiteral("1.5|牛肉麵"), QStringLiteral("|不要辣不要蔥不要香菜加麵")}, GridLine::Look::Plain},
        {QString(), 1, 0, QStringLiteral("12345678901234"), QStringLiteral("K"), false,
         {QStringLiteral("1|牛肉麵"), QStringLiteral("|12345678901234")}, GridLine::Look::Plain},
        {QString(), 1, 0, QStringLiteral("123456789012345"), QStringLiteral("K"), false,
         {QStringLiteral("1|牛肉麵"), QStringLiteral("|123456789012"), QStringLiteral("|*345")}, GridLine::Look::Plain},
    };
    // The quantity shown is what is left after voiding: 3 less 1 gives 2. S1 and A1 rows show
    // none, S2 and A1 rows are indented by four blanks. A remark of up to 14 characters stays on
    // one line; one of 15 is cut after 12 and goes on as "*345". Characters count, not bytes, so
    // twelve Chinese ones still fit.
    for (const Case& c : cases) {
        OrderRow row;
        row.rowNumber = 7;
        row.itemName = QStringLiteral("牛肉麵");
        row.itemType = c.type;
        row.quantity = c.qty;
        row.voided = c.voided;
        row.remark = c.remark;
        row.kitchenType = c.kitchenType;
        // The same pair that a stored prepared row carries: the time of the mark and the date
        // 2001/01/01. The case that uses it is a beverage, which shows that the prepared look goes
        // before the beverage look.
        if (c.prepared) {
            row.preparedAt = QStringLiteral("12:00:00");
            row.updateText = QStringLiteral("2001/01/01");
        }
        QVector<GridLine> lines = linesOfRow(row);
        QStringList texts;
        for (const GridLine& line : lines)
            texts << line.quantity + u'|' + line.text;
        EXPECT_EQ(texts, c.texts) << c.type.toStdString() << " " << c.remark.toStdString();
        EXPECT_EQ(lines.first().look, c.look);
        EXPECT_EQ(lines.first().rowNumber, QStringLiteral("7"));
        for (int n = 1; n < lines.size(); ++n) {
            EXPECT_EQ(lines[n].look, GridLine::Look::Remark);
            EXPECT_TRUE(lines[n].rowNumber.isEmpty()) << "a remark row carries no row number";
            EXPECT_EQ(lines[n].itemName, QStringLiteral("牛肉麵"));
        }
    }

    // The two backgrounds come from the colours handed in. Red text and bold belong to the look
    // and do not depend on them.
    const ScreenColours colours{platform::VbColor::toColor(0x8000000F), platform::VbColor::toColor(0x00FFFF80)};
    EXPECT_EQ(lineColours(GridLine::Look::Prepared, colours).back, colours.mark);
    EXPECT_EQ(lineColours(GridLine::Look::Beverage, colours).back, colours.beverage);
    EXPECT_TRUE(lineColours(GridLine::Look::SetHead, colours).bold);
    EXPECT_EQ(lineColours(GridLine::Look::Modifier, colours).fore, QColor(Qt::red));
    EXPECT_EQ(lineColours(GridLine::Look::Remark, colours).foreColumns, 3) << "red in columns 0 to 2";
}

TEST(PanelFill, TableButtonColoursAndTheWaitingAlert)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 5, 9));
    // One waiting order with the button colour expected for it. A key starting with 內用 counts as
    // dine-in and others as Other, unless the wait has reached alertMinutes, which turns either
    // one red.
    struct Case {
        QString key;
        QDate date;
        QString time;
        double alertMinutes;
        TableButtonColour colour;
    } cases[] = {
        {QStringLiteral("內用3號-1"), now.date(), QStringLiteral("14:00:00"), 30, TableButtonColour::DineIn},
        {QStringLiteral("外帶3號-1"), now.date(), QStringLiteral("14:00:00"), 30, TableButtonColour::Other},
        {QStringLiteral("A3-1"), now.date(), QStringLiteral("14:00:00"), 30, TableButtonColour::Other},
        {QStringLiteral("內用3號-1"), now.date(), QStringLiteral("13:35:09"), 30, TableButtonColour::Waiting},
        {QStringLiteral("內用3號-1"), now.date(), QStringLiteral("13:35:10"), 30, TableButtonColour::DineIn},
        {QStringLiteral("外帶3號-1"), QDate(2024, 3, 4), QStringLiteral("23:50:00"), 30, TableButtonColour::Waiting},
        {QStringLiteral("內用3號-1"), QDate(2024, 3, 1), QStringLiteral("08:00:00"), 0, TableButtonColour::DineIn},
    };
    // With now at 14:05:09 and an alert of 30 minutes, 13:35:09 has waited exactly 30 and alerts,
    // while 13:35:10 is one second short. The order of 23:50 the day before alerts only because
    // its date counts in the wait. An alert of 0 switches it off, so even a four-day-old order
    // keeps its dine-in colour.
    for (const Case& c : cases) {
        OrderRow row;
        row.orderKey = c.key;
        // The date is held as midnight and the time of day apart from it, so the wait has to be
        // worked out from both.
        row.orderDate = QDateTime(c.date, QTime(0, 0));
        row.orderTime = c.time;
        row.quantity = 1;
        PageContent page = fillPage({row}, PanelLayout(), c.alertMinutes, now);
        ASSERT_EQ(page.panels.size(), 1);
        EXPECT_EQ(page.panels.first().colour, c.colour) << c.key.toStdString() << " " << c.time.toStdString();
    }
    EXPECT_EQ(tableButtonColour(TableButtonColour::Waiting), QColor(Qt::red));
    EXPECT_EQ(tableButtonColour(TableButtonColour::Other), QColor(0xFF, 0x80, 0xFF));
}

TEST_P(OrderScreenRules, AnOrderWhollyVoidedTakesNoPanel)
{
    Item voided = item(QStringLiteral("voided"));
    voided.qty = 3;
    // All three portions are voided, 3 less 3, so nothing is left to cook. The second order shows
    // that the page itself is still filled.
    voided.voided = QStringLiteral("3");
    addItem(basADODB::gCnn, voided);
    addItem(basADODB::gCnn, item(QStringLiteral("kept")));
    PageContent page = fillPage(shownRows(), PanelLayout(), 0, now());
    ASSERT_EQ(page.panels.size(), 1);
    EXPECT_EQ(page.panels.first().orderKey, QStringLiteral("kept-1"));
}

TEST_P(OrderScreenRules, MarksAndTheirUndoTouchOnlyOpenRows)
{
    long open = addItem(basADODB::gCnn, item(QStringLiteral("open")));
    Item closedItem = item(QStringLiteral("closed"));
    closedItem.state = Item::State::Closed;
    long closed = addItem(basADODB::gCnn, closedItem);
    // Reads the two columns a mark writes, as UpdDate|KSMark. Both empty read as "|".
    auto state = [](long rowNumber) {
        platform::AdoRecordset row =
            basADODB::gCnn.execute(QStringLiteral("SELECT UpdDate, KSMark FROM ORDERI WHERE RNo = ?"), {qlonglong(rowNumber)});
        return vb::CStr(row.value(0)) + u'|' + vb::CStr(row.value(1));
    };

    markPrepared(basADODB::gCnn, open, now());
    // A prepared row gets the fixed date 2001/01/01 in UpdDate and the time of the mark in KSMark.
    // The date tells it from a served row, whose UpdDate is the real time.
    EXPECT_EQ(state(open), QStringLiteral("2001/01/01|14:05:09"));
    QVector<OrderRow> rows = shownRows();
    ASSERT_EQ(rows.size(), 1) << "a prepared row stays on the screen";
    EXPECT_TRUE(rows.first().prepared());

    takeMarkBack(basADODB::gCnn, open);
    // The undo empties both columns, so the row is open again as if never marked.
    EXPECT_EQ(state(open), QStringLiteral("|"));
    EXPECT_FALSE(shownRows().first().prepared());

    markPrepared(basADODB::gCnn, closed, now());
    // The closed row has both columns empty before and after. These two do not tell it from an
    // open row, so the marking has to look at its closed state as well.
    EXPECT_EQ(state(closed), QStringLiteral("|")) << "a closed row is left alone";
}

TEST_P(OrderScreenRules, ItemTotalsCountOpenPortionsDineInAndTakeAway)
{
    // Portions of one dish under different keys. The dine-in ones leave servType empty and the
    // take-away ones set it to 外帶.
    auto portion = [&](const QString& key, double qty, const QString& servType) {
        Item row = item(QStringLiteral("排骨飯"));
        row.orderKey = key;
        row.qty = qty;
        row.servType = servType;
        return row;
    };
    addItem(basADODB::gCnn, portion(QStringLiteral("內用1號-1"), 2, QString()));
    addItem(basADODB::gCnn, portion(QStringLiteral("內用2號-1"), 1, QString()));
    addItem(basADODB::gCnn, portion(QStringLiteral("外帶1號-1"), 2, QStringLiteral("外帶")));
    Item prepared = portion(QStringLiteral("內用3號-1"), 5, QString());
    prepared.state = Item::State::Prepared;
    addItem(basADODB::gCnn, prepared);
    Item later = portion(QStringLiteral("內用4號-1"), 7, QString());
    // One second after now. The totals count to the second, whereas the display takes in the whole
    // current minute, so this row would show on the screen but is not counted.
    later.orderTime = QStringLiteral("14:05:10");
    addItem(basADODB::gCnn, later);
    Item tomorrow = portion(QStringLiteral("外帶2號-1"), 9, QStringLiteral("外帶"));
    tomorrow.orderDate = QDate(2024, 3, 6);
    tomorrow.orderTime = QStringLiteral("08:00:00");
    addItem(basADODB::gCnn, tomorrow);

    // Dine-in is 2 and 1, take-away is 2. The 5 prepared, the 7 not yet due and the 9 of tomorrow
    // stay out; their sizes differ, so a wrong total tells which one slipped in.
    ItemTotals totals = itemTotals(basADODB::gCnn, {}, QStringLiteral("排骨飯"), now());
    EXPECT_EQ(itemTotalsText(QStringLiteral("排骨飯"), totals), QStringLiteral("排骨飯: 3(內用) 2(外帶)"));
    // A take-away count of zero is left out of the text, while dine-in is printed even at 0, as
    // the dish without any rows shows.
    EXPECT_EQ(itemTotalsText(QStringLiteral("排骨飯"), {4, 0}), QStringLiteral("排骨飯: 4(內用)"));
    EXPECT_EQ(itemTotalsText(QStringLiteral("湯"), itemTotals(basADODB::gCnn, {}, QStringLiteral("湯"), now())),
              QStringLiteral("湯: 0(內用)"));
}

TEST_P(OrderScreenRules, NewRowCheckSeesTheHighestShownRowOfEveryPOS)
{
    ScreenFilter firstPOS;
    firstPOS.posIDs = {QStringLiteral("POS1")};
    // An empty store gives 0, which is below any row number, so the first row to arrive counts as
    // new.
    EXPECT_EQ(highestShownRowNumber(basADODB::gCnn, newRowQuery(firstPOS, now())), 0);
    long shown = addItem(basADODB::gCnn, item(QStringLiteral("open")));
    Item preOrder = item(QStringLiteral("later"));
    preOrder.orderTime = QStringLiteral("18:00:00");
    addItem(basADODB::gCnn, preOrder);
    // The pre-order has the higher row number, so a plain maximum over the table would report it
    // too early.
    EXPECT_EQ(highestShownRowNumber(basADODB::gCnn, newRowQuery(firstPOS, now())), shown) << "a pre-order is no new row yet";
    Item otherPOS = item(QStringLiteral("other POS"));
    otherPOS.posID = QStringLiteral("POS2");
    long other = addItem(basADODB::gCnn, otherPOS);
    // The filter names POS1 only, yet the row of POS2 is reported: the new-row check leaves the
    // POS list aside, unlike the display query.
    EXPECT_EQ(highestShownRowNumber(basADODB::gCnn, newRowQuery(firstPOS, now())), other);
}

// Only the tests that need a store run once per engine. Those of OrderScreenSettings and PanelFill
// work on values in memory and run once.
INSTANTIATE_TEST_SUITE_P(Engines, OrderScreenRules,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
