// The kitchen control screen's rules without its window, on real SQLite and
// PostgreSQL stores with the fixed clock: which lines the open, served and
// dish lists show, the menu tree, serve / undo / void with their guards and
// the void's one transaction, the order item writer of ZAN, the code entry
// and the KDS pass.
#include "KitchenControlFixture.h"

#include <AdoRecordset.h>
#include <KitchenControlKds.h>
#include <KitchenControlLists.h>
#include <KitchenControlServing.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdORDERI.h>

#include <gtest/gtest.h>

namespace kctest {
namespace {

using ZAN::ControlLine;

// Joins name and remaining quantity, as in "乙 1", so that one list comparison checks which lines
// are shown, their order and their quantities.
QStringList itemsOf(const std::vector<ControlLine>& lines)
{
    QStringList items;
    for (const ControlLine& line : lines)
        items << line.item + u' ' + vb::CStr(line.shownQty);
    return items;
}

// The suite gets its own name here so that the instantiation further down can run its cases once
// per engine.
class KitchenControlRules : public KitchenControlTest {};

// Each line that must stay hidden differs from a shown one in one main respect: nothing left (2
// ordered, 2 voided), a beverage station, the port 補單, a served time, a closed day, or the D mark
// of a negative line. 乙 shows 1 because DelMark counts voided units, 2 - 1. The ages fall from 30
// minutes to 1, which gives the expected order.
TEST_P(KitchenControlRules, OpenListShowsTheOpenKitchenLinesOldestFirstWithWhatIsLeftOfThem)
{
    // The first and the last row numbers are kept because the range is checked against exactly
    // these two.
    const qint64 first = addLine({.item = QStringLiteral("甲"), .ageMinutes = 30});
    addLine({.item = QStringLiteral("乙"), .qty = 2, .delMark = QStringLiteral("1"), .ageMinutes = 20});
    addLine({.item = QStringLiteral("全退"), .qty = 2, .delMark = QStringLiteral("2"), .ageMinutes = 19});
    addLine({.item = QStringLiteral("飲料"), .station = QStringLiteral("B"), .ageMinutes = 18});
    addLine({.item = QStringLiteral("補"), .port = QStringLiteral("補單"), .ageMinutes = 17});
    addLine({.item = QStringLiteral("已出"), .ageMinutes = 16, .served = now()});
    addLine({.item = QStringLiteral("日結"), .ageMinutes = 15, .opDate = now().date()});
    addLine({.item = QStringLiteral("退單行"), .qty = -1, .delMark = QStringLiteral("D"), .ageMinutes = 14});
    const qint64 last = addLine({.item = QStringLiteral("丙"), .ageMinutes = 1, .priceCap = QStringLiteral("大")});

    ZAN::OpenRowRange range;
    const std::vector<ControlLine> lines =
        ZAN::KitchenControlLists(basADODB::gCnn).openLines({}, 0, now(), range);
    EXPECT_EQ(itemsOf(lines), (QStringList{QStringLiteral("甲 1"), QStringLiteral("乙 1"), QStringLiteral("丙 1")}));
    // The price cap appears in brackets in the open list's remark, here without any remark of the
    // line's own.
    EXPECT_EQ(lines.back().remark, QStringLiteral("[大]"));
    EXPECT_FALSE(lines.front().late);  // alert time 0: nothing is late
    // The fully voided line is open too and counts for the KDS range.
    EXPECT_EQ(range.lowest, first);
    EXPECT_EQ(range.highest, last);

    // The range only widens: a later refresh without the first line keeps it.
    ZAN::KitchenControlLists(basADODB::gCnn).openLines({QStringLiteral("X")}, 0, now(), range);
    // No line has station X, so this refresh finds nothing that could set the range; a range
    // rebuilt on each call would lose its lowest row here.
    EXPECT_EQ(range.lowest, first);
}

// With an alert time of 10 minutes, ages 15 and 10 are late and 9 is not, so the limit itself
// counts as late. 已劃 is inserted last but comes first in the list because its age is 30 minutes.
// Its KSMark makes it kitchen marked, and that doesn't stop it from being late.
TEST_P(KitchenControlRules, LateAndKitchenMarkedLines)
{
    addLine({.item = QStringLiteral("久候"), .ageMinutes = 15});
    addLine({.item = QStringLiteral("剛好"), .ageMinutes = 10});
    addLine({.item = QStringLiteral("新"), .ageMinutes = 9});
    addLine({.item = QStringLiteral("已劃"), .ageMinutes = 30, .slipMark = QStringLiteral("KC0003")});
    ZAN::OpenRowRange range;
    const std::vector<ControlLine> lines =
        ZAN::KitchenControlLists(basADODB::gCnn).openLines({}, 10, now(), range);
    // An assertion that ends the test is needed here, since the loop below uses the same index for
    // the four expected entries.
    ASSERT_EQ(lines.size(), 4u);
    const struct {
        QString item;
        bool late, marked;
    } expected[] = {{QStringLiteral("已劃"), true, true},
                    {QStringLiteral("久候"), true, false},
                    {QStringLiteral("剛好"), true, false},
                    {QStringLiteral("新"), false, false}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].item, expected[i].item);
        EXPECT_EQ(lines[i].late, expected[i].late) << lines[i].item.toStdString();
        EXPECT_EQ(lines[i].kitchenMarked(), expected[i].marked) << lines[i].item.toStdString();
    }
}

// The setting is written like the inside of a quoted SQL list, so the separator is ',' with its
// quotes. The text " k1','k2 " is trimmed, put in upper case and split into K1 and K2, while a
// blank setting gives an empty list.
TEST_P(KitchenControlRules, StationListOfTheIniSelectsTheStations)
{
    EXPECT_EQ(ZAN::controlStationsFromSetting(QStringLiteral(" k1','k2 ")),
              (QStringList{QStringLiteral("K1"), QStringLiteral("K2")}));
    EXPECT_TRUE(ZAN::controlStationsFromSetting(QStringLiteral("  ")).isEmpty());
    addLine({.item = QStringLiteral("一"), .station = QStringLiteral("K1")});
    addLine({.item = QStringLiteral("二"), .station = QStringLiteral("K2")});
    addLine({.item = QStringLiteral("三"), .station = QStringLiteral("K3")});
    // This station name holds a quote of its own; it would break the statement if names were
    // pasted into the SQL text.
    addLine({.item = QStringLiteral("引號'"), .station = QStringLiteral("K1'")});
    ZAN::OpenRowRange range;
    ZAN::KitchenControlLists lists(basADODB::gCnn);
    EXPECT_EQ(itemsOf(lists.openLines(ZAN::controlStationsFromSetting(QStringLiteral("K1','K2")), 0, now(), range)),
              (QStringList{QStringLiteral("一 1"), QStringLiteral("二 1")}));
    // A station name is a value, never SQL.
    EXPECT_EQ(itemsOf(lists.openLines({QStringLiteral("K1'")}, 0, now(), range)), QStringList{QStringLiteral("引號' 1")});
    // An empty station list means no filter, so all four lines come back, the one with the quote
    // included.
    EXPECT_EQ(lists.openLines({}, 0, now(), range).size(), 4u);
}

// Line i is served at now - 600 + i seconds, so 菜59 is the latest at now - 541. Newest first, 51
// entries run from 菜59 down to 菜9.
TEST_P(KitchenControlRules, ServedListHoldsTheFiftyOneLatestServes)
{
    for (int i = 0; i < 60; ++i)
        addLine({.item = QStringLiteral("菜%1").arg(i), .served = now().addSecs(-600 + i)});
    // Served at now, this line would head the list if it counted, but its single unit is voided (1
    // - 1 = 0), so it must not appear or use up one of the 51 places.
    addLine({.item = QStringLiteral("全退"), .qty = 1, .delMark = QStringLiteral("1"), .served = now()});
    const std::vector<ControlLine> served = ZAN::KitchenControlLists(basADODB::gCnn).servedLines({});
    ASSERT_EQ(served.size(), 51u);
    EXPECT_EQ(served.front().item, QStringLiteral("菜59"));
    EXPECT_EQ(served.back().item, QStringLiteral("菜9"));
    EXPECT_EQ(served.front().served, now().addSecs(-541));
}

// Only the first two lines qualify: X9 is an unusual station but not a beverage one. The others
// drop out for station B1, another dish name and a served time. The two that remain have the same
// FileDate, so reading lines[0] also expects the one inserted first to lead.
TEST_P(KitchenControlRules, DishLinesIgnoreTheStationListButNotBeverages)
{
    addLine({.remark = QStringLiteral("不辣"), .priceCap = QStringLiteral("大")});
    addLine({.station = QStringLiteral("X9")});
    addLine({.station = QStringLiteral("B1")});
    addLine({.item = QStringLiteral("別的")});
    addLine({.served = now()});
    const std::vector<ControlLine> lines = ZAN::KitchenControlLists(basADODB::gCnn).dishLines(QStringLiteral("宮保雞丁"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].remark, QStringLiteral("不辣"));  // the plain remark here
}

// Type 1 has only a dish with KPType B1 and type 3 has no dishes, so neither forms a group. In
// type 2 the beer is left out, and 201 comes before 202 although it was inserted later.
TEST_P(KitchenControlRules, MenuTreeHoldsKitchenDishesOnly)
{
    addMenuType(2, QStringLiteral("熱炒"));
    addMenuType(1, QStringLiteral("飲料"));
    addMenuType(3, QStringLiteral("空類"));
    addMenuItem(2, QStringLiteral("202"), QStringLiteral("三杯雞"));
    addMenuItem(2, QStringLiteral("201"), QStringLiteral("宮保雞丁"));
    addMenuItem(2, QStringLiteral("203"), QStringLiteral("啤酒"), QStringLiteral("B1"));
    addMenuItem(1, QStringLiteral("101"), QStringLiteral("紅茶"), QStringLiteral("B1"));
    const std::vector<ZAN::MenuGroup> tree = ZAN::KitchenControlLists(basADODB::gCnn).menuTree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].typeName, QStringLiteral("熱炒"));
    ASSERT_EQ(tree[0].dishes.size(), 2u);
    EXPECT_EQ(tree[0].dishes[0].name, QStringLiteral("宮保雞丁"));
    EXPECT_EQ(ZAN::KitchenControlLists(basADODB::gCnn).dishOfCode(QStringLiteral("202")), QStringLiteral("三杯雞"));
    // An unknown code gives a result that tests false, which callers can tell apart from a dish
    // name.
    EXPECT_FALSE(ZAN::KitchenControlLists(basADODB::gCnn).dishOfCode(QStringLiteral("999")));
}

TEST_P(KitchenControlRules, ALineIsServedOnceAndItsServedTimeKept)
{
    const qint64 line = addLine({.qty = 2, .delMark = QStringLiteral("1"), .slipMark = QStringLiteral("KC0001")});
    // The return value tells whether this call changed the row, so a screen that comes second
    // learns that the line was already served.
    EXPECT_TRUE(ZAN::serveLine(basADODB::gCnn, line, now()));
    EXPECT_EQ(vb::CDate(field(line, QStringLiteral("UpdDate"))), now());
    // A second screen serving the same line a minute later changes nothing.
    EXPECT_FALSE(ZAN::serveLine(basADODB::gCnn, line, now().addSecs(60)));
    EXPECT_EQ(vb::CDate(field(line, QStringLiteral("UpdDate"))), now());

    // Undo clears UpdDate and nothing else: the voided count and the kitchen's mark must survive,
    // or the reopened line would show the wrong quantity and lose its mark.
    EXPECT_TRUE(ZAN::undoServe(basADODB::gCnn, line));
    EXPECT_TRUE(field(line, QStringLiteral("UpdDate")).isNull());
    EXPECT_EQ(field(line, QStringLiteral("DelMark")).toString(), QStringLiteral("1"));
    EXPECT_EQ(field(line, QStringLiteral("KSMark")).toString(), QStringLiteral("KC0001"));
    EXPECT_FALSE(ZAN::undoServe(basADODB::gCnn, line));  // open already

    const qint64 closed = addLine({.served = now(), .opDate = now().date()});
    EXPECT_FALSE(ZAN::undoServe(basADODB::gCnn, closed));  // a closed day stays closed
    // A row number that doesn't exist is answered like a line that can't be served, with false.
    EXPECT_FALSE(ZAN::serveLine(basADODB::gCnn, 999999, now()));
}

// DelMark grows by the voided count. Voiding 2 of 5 gives 0 + 2 = 2 and leaves the line open,
// while voiding 1 of 3 with 2 already gone gives 3, the whole quantity, so the line also receives
// a served time. Asking for 2 when 3 - 2 = 1 is left changes nothing, and so does a count of 0. A
// line with no mark yet starts from zero.
TEST_P(KitchenControlRules, VoidMarksTheLineAndAddsItsNegativeLine)
{
    const struct {
        const char* name;
        double qty;
        const char* delMark;
        double count;
        ZAN::VoidOutcome outcome;
        const char* delMarkAfter;
        bool servedAfter;
    } cases[] = {
        {"part of five", 5, "0", 2, ZAN::VoidOutcome::Voided, "2", false},
        {"the last unit", 3, "2", 1, ZAN::VoidOutcome::Voided, "3", true},
        {"more than is left", 3, "2", 2, ZAN::VoidOutcome::NothingChanged, "2", false},
        {"nothing", 3, "0", 0, ZAN::VoidOutcome::NothingChanged, "0", false},
        {"no mark yet", 2, "", 2, ZAN::VoidOutcome::Voided, "2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as the item name, so the negative line of this case can be found
        // among those of the earlier cases.
        const qint64 line = addLine({.item = QString::fromUtf8(c.name), .qty = c.qty,
                                     .delMark = QString::fromUtf8(c.delMark), .price = 150});
        // Negative lines from earlier cases stay in the store, so a refused void is checked
        // against the count before it, not against zero.
        const long before = count(QStringLiteral("Qty < 0"));
        EXPECT_EQ(ZAN::voidLine(basADODB::gCnn, line, c.count, now()), c.outcome);
        EXPECT_EQ(field(line, QStringLiteral("DelMark")).toString(), QString::fromUtf8(c.delMarkAfter));
        EXPECT_EQ(!field(line, QStringLiteral("UpdDate")).isNull(), c.servedAfter);
        if (c.outcome != ZAN::VoidOutcome::Voided) {
            EXPECT_EQ(count(QStringLiteral("Qty < 0")), before);
            continue;
        }
        platform::AdoRecordset negative = basADODB::gCnn.execute(
            QStringLiteral("SELECT * FROM ORDERI WHERE ItemName = ? AND Qty < 0"), {QString::fromUtf8(c.name)});
        ASSERT_FALSE(negative.eof());
        EXPECT_EQ(vb::Val(negative.value(QStringLiteral("Qty"))), -c.count);
        // The amount follows the voided units, not the line's whole quantity: 2 of 5 at 150 give
        // -300.
        EXPECT_EQ(vb::Val(negative.value(QStringLiteral("Amt"))), -150 * c.count);
        EXPECT_EQ(negative.value(QStringLiteral("DelMark")).toString(), QStringLiteral("D"));
        // This is the time of the void from the fixed clock; the original line keeps its own order
        // time, 13:55:02.
        EXPECT_EQ(negative.value(QStringLiteral("OrderTime")).toString(), QStringLiteral("14:05:09"));
        EXPECT_EQ(negative.value(QStringLiteral("OrderPID")).toString(), QStringLiteral("A1-1"));
        EXPECT_EQ(negative.value(QStringLiteral("RefKPType")).toString(), QStringLiteral("K"));
        EXPECT_TRUE(negative.value(QStringLiteral("OPDate")).isNull());
        EXPECT_TRUE(negative.value(QStringLiteral("UpdDate")).isNull());
        // The original line has store S01, so a null here shows that the store id is not carried
        // over to the negative line.
        EXPECT_TRUE(negative.value(QStringLiteral("StoreID")).isNull());
        EXPECT_GT(vb::Val(negative.value(QStringLiteral("RNo"))), line);
    }
    // A served line is voided by nobody.
    const qint64 served = addLine({.qty = 2, .served = now()});
    EXPECT_EQ(ZAN::voidLine(basADODB::gCnn, served, 1, now()), ZAN::VoidOutcome::NothingChanged);
    EXPECT_EQ(field(served, QStringLiteral("DelMark")).toString(), QStringLiteral("0"));
}

// The trigger rejects only inserts with a negative quantity, so the line itself can be added and
// marked while its negative partner fails. Both writes belong to one transaction, so DelMark must
// read 0 again afterwards.
TEST_P(KitchenControlRules, AVoidWhoseNegativeLineIsRefusedLeavesTheLineAsItWas)
{
    // PostgreSQL triggers need a separate function, whereas SQLite takes the RAISE inside the
    // trigger body.
    if (isPostgreSQL()) {
        basADODB::gCnn.execute(QStringLiteral(
            "CREATE FUNCTION refuse_negative() RETURNS trigger AS $$ BEGIN IF NEW.qty < 0 THEN "
            "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
        basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse_negative BEFORE INSERT ON orderi FOR EACH ROW "
                                              "EXECUTE FUNCTION refuse_negative()"));
    } else {
        basADODB::gCnn.execute(QStringLiteral("CREATE TRIGGER refuse_negative BEFORE INSERT ON ORDERI WHEN NEW.Qty < 0 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const qint64 line = addLine({.qty = 5});
    EXPECT_EQ(ZAN::voidLine(basADODB::gCnn, line, 2, now()), ZAN::VoidOutcome::Failed);
    EXPECT_EQ(field(line, QStringLiteral("DelMark")).toString(), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("Qty < 0")), 0);
    // The user sees one message, and it names the writer that failed, ADD_ORDERI.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("ADD_ORDERI"))) << shownMessages[0].toStdString();
    // A transaction left open would take in whatever the shared connection runs next.
    EXPECT_FALSE(basADODB::gCnn.inTransaction());
}

// The writer trims the order key, stores a name with a quote unchanged and turns the date text
// into a date. It also puts the new row number into the record, which is how the row is found
// again below.
TEST_P(KitchenControlRules, OrderItemWriterOfZan)
{
    ZAN::fdORDERI::ORDERI_Rec record;
    record.OrderPID = QStringLiteral("  A1-1 ");
    record.OrderDate = QStringLiteral("2024/03/05");
    record.ItemName = QStringLiteral("Joe's 麵");
    record.Qty = -2;
    record.Price = 100;
    record.Amt = -200;
    record.DelMark = QStringLiteral("D");
    record.StoreID = QStringLiteral("S01");  // ZAN leaves the store id out
    ASSERT_TRUE(ZAN::fdORDERI::ADD_ORDERI(record, basADODB::gCnn));
    const qint64 rowNumber = qint64(vb::Val(record.RNo));
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 1);
    EXPECT_TRUE(field(rowNumber, QStringLiteral("OPDate")).isNull());
    EXPECT_EQ(field(rowNumber, QStringLiteral("OrderPID")).toString(), QStringLiteral("A1-1"));
    EXPECT_EQ(field(rowNumber, QStringLiteral("ItemName")).toString(), QStringLiteral("Joe's 麵"));
    EXPECT_EQ(field(rowNumber, QStringLiteral("DelMark")).toString(), QStringLiteral("D"));
    EXPECT_TRUE(field(rowNumber, QStringLiteral("StoreID")).isNull());
    // The record sets no FileDate, so the writer has to supply one; the lists measure a line's age
    // from it.
    EXPECT_FALSE(field(rowNumber, QStringLiteral("FileDate")).isNull());
    EXPECT_EQ(vb::CDate(field(rowNumber, QStringLiteral("OrderDate"))).date(), QDate(2024, 3, 5));

    // A store that refuses the insert: false, the box under the writer's name, RNo untouched.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE ORDERI"));
    ZAN::fdORDERI::ORDERI_Rec refused;
    // A recognisable number is set beforehand so that a failed insert can be seen to leave it
    // alone.
    refused.RNo = 7;
    EXPECT_FALSE(ZAN::fdORDERI::ADD_ORDERI(refused, basADODB::gCnn));
    EXPECT_EQ(refused.RNo.toInt(), 7);
    // The count covers the whole test, so it also shows that the successful insert above brought
    // up no message.
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("ADD_ORDERI")));
}

// Every TEST_P of the suite runs once on each engine, with the engine in its name. The plain tests
// below use no store and run once.
INSTANTIATE_TEST_SUITE_P(Engines, KitchenControlRules,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

// The entry reports completion only on the key that makes the third digit. The text 123 then stays
// readable until the next digit, 4, replaces it. Other keys change nothing: neither x nor the
// Arabic-Indic digit ٣, which Unicode also classes as a digit, so only 0 to 9 may count.
TEST(KitchenControlCodeEntry, ThreeDigitsMakeACodeAndAFourthStartsAnew)
{
    const struct {
        const char* typed;
        const char* text;
        bool complete;
    } steps[] = {{"1", "1", false}, {"2", "12", false}, {"x", "12", false}, {"3", "123", true},
                 {"4", "4", false}, {"٣", "4", false},  {"0", "40", false}, {"0", "400", true}};
    ZAN::ItemCodeEntry entry;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        EXPECT_EQ(entry.type(QString::fromUtf8(step.typed)), step.complete);
        EXPECT_EQ(entry.text(), QString::fromUtf8(step.text));
    }
}

// The KDS pass: which dishes get a slip per port and refresh.
TEST(KitchenControlKdsPass, CapacityAndOneSlipPerDish)
{
    using Lines = std::vector<ZAN::KdsListLine>;
    const ZAN::KdsPort k1{QStringLiteral("K1"), QStringLiteral("KDS1"), {}, {}, QStringLiteral("2")};
    const ZAN::KdsPort k2{QStringLiteral("K2"), QStringLiteral("KDS2"), {}, {}, QStringLiteral("")};
    // Lines are given as dish, slip mark and port. Dishes already marked take up capacity: with K1
    // at 2, two marked dishes leave no room and one leaves room for C but not for D. Lines of the
    // same dish share one slip and one place, so the three A lines print once and all receive
    // PRINT. Lines without a place keep their empty mark and can be picked up by a later pass.
    const struct {
        const char* name;
        Lines lines;
        std::vector<ZAN::KdsPort> ports;
        QStringList printed;
        QStringList marksAfter;
    } cases[] = {
        {"two of five new dishes",
         {{"A", "", "K1"}, {"B", "", "K1"}, {"C", "", "K1"}, {"D", "", "K1"}, {"E", "", "K1"}},
         {k1},
         {"K1:A", "K1:B"},
         {"PRINT", "PRINT", "", "", ""}},
        {"two on the display already",
         {{"A", "KD1", "K1"}, {"B", "KD2", "K1"}, {"C", "", "K1"}},
         {k1},
         {},
         {"KD1", "KD2", ""}},
        {"one of two on the display",
         {{"A", "KD1", "K1"}, {"C", "", "K1"}, {"D", "", "K1"}},
         {k1},
         {"K1:C"},
         {"KD1", "PRINT", ""}},
        {"one dish of three lines",
         {{"A", "", "K1"}, {"A", "", "K1"}, {"B", "", "K2"}, {"A", "", "K1"}},
         {k1, k2},
         {"K1:A", "K2:B"},
         {"PRINT", "PRINT", "PRINT", "PRINT"}},
        {"no ports", {{"A", "", "K1"}}, {}, {}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass writes the marks into the lines it is given, so it works on a copy of the
        // constant case.
        Lines lines = c.lines;
        QStringList printed;
        // The callback stands in for the printer and records port and dish in call order, so the
        // comparison also checks the order of the slips.
        ZAN::runKdsPass(lines, c.ports, [&printed](const QString& dish, const ZAN::KdsPort& port) {
            printed << port.port + u':' + dish;
        });
        EXPECT_EQ(printed, c.printed);
        QStringList marks;
        for (const auto& line : lines)
            marks << line.slipMark;
        EXPECT_EQ(marks, c.marksAfter);
    }
    // Capacity comes from free text and falls back to 1 when that is not a number or is negative,
    // so abc and -3 both give 1 and the port still takes one dish.
    EXPECT_EQ((ZAN::KdsPort{{}, {}, {}, {}, QStringLiteral("abc")}.capacity()), 1);
    EXPECT_EQ((ZAN::KdsPort{{}, {}, {}, {}, QStringLiteral("-3")}.capacity()), 1);
    EXPECT_EQ((ZAN::KdsPort{{}, {}, {}, {}, QStringLiteral("3")}.capacity()), 3);
}

}  // namespace
}  // namespace kctest
