// The dish-out screen's rules without its window, on both engines: what the
// lists hold, what a serve writes (once, never over a serving time), and the
// port tickets' exact bytes on a file-mapped LPT1.
#include "ItemOutFixture.h"

#include <Clock.h>
#include <Cp950.h>
#include <ItemOutLists.h>
#include <ItemOutServing.h>
#include <ItemOutTickets.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <basADODB.h>

namespace {

using namespace itemout_test;
using ZAN::ItemOutLists;
using ZAN::ItemOutRow;

// Flattens each row to one text, so a whole list is compared at once, order included. Empty fields
// keep their bars: "A5|2||13:40|" has no flavour and no serving time.
QStringList tables(const std::vector<ItemOutRow>& rows)
{
    QStringList out;
    for (const ItemOutRow& row : rows)
        out << row.table + u'|' + row.quantity + u'|' + row.flavour + u'|' + row.orderTime + u'|' + row.servedTime;
    return out;
}

QByteArray bytes(const char* hex) { return QByteArray::fromHex(hex); }
// The text goes out in code page 950, as the port receives it, with CR LF added after encoding.
QByteArray line(const QString& text) { return platform::Cp950::encode(text) + "\r\n"; }
const QByteArray kLarge = bytes("1b21301c210c"), kNormal = bytes("1b21001c2100"), kWide = bytes("1b21201c2104");
// Closes both the item ticket and the packing slip, so a ticket broken off early cannot match the
// expected bytes.
const QByteArray kEnd = bytes("1b6404") + bytes("1b6901");

using ItemOutRules = ItemOutTest;

// Each row added here differs from a listed one in the point that keeps it in or out. Quantities
// are net of the voided part: 3 ordered less 1 voided waits as 2, while 2 less 2 does not wait at
// all.
TEST_P(ItemOutRules, ListsHoldTheWaitingAndTheRecentlyServedKitchenRowsOfTheItem)
{
    const QDateTime now = platform::Clock::now();
    // The default head and the default row share one key, so rows added without a key belong to
    // this order.
    addHead({});
    addHead({.key = QStringLiteral("外帶-0012"), .table = QStringLiteral("外帶"), .area = 90, .tblNo = 0});
    addHead({.key = QStringLiteral("A5-3"), .table = QStringLiteral("A5"), .remark = QStringLiteral("VIP")});
    addRow({.priceCap = QStringLiteral("大"), .remark = QStringLiteral("少辣")});
    addRow({.key = QStringLiteral("外帶-0012"), .table = QStringLiteral("外帶")});
    addRow({.key = QStringLiteral("A5-3"), .qty = 3, .delMark = QStringLiteral("1")});
    addRow({.key = QStringLiteral("A5-3"), .qty = 2, .delMark = QStringLiteral("2")});        // voided whole
    addRow({.key = QStringLiteral("A5-3"), .kport = QStringLiteral("補單")});                 // reprint group
    addRow({.key = QStringLiteral("A5-3"), .station = QStringLiteral("B")});                 // the bar's
    addRow({.key = QStringLiteral("A5-3"), .item = QStringLiteral("紅茶")});                 // another item
    // This row and the next stand a minute either side of a two-hour limit: with the clock at
    // 14:05:09 they were served at 12:06:09 and 12:04:09, and only the first is listed.
    addRow({.key = QStringLiteral("A5-3"), .served = now.addSecs(-(119 * 60))});             // 1 h 59 min ago
    addRow({.key = QStringLiteral("A5-3"), .served = now.addSecs(-(121 * 60))});             // 2 h 1 min ago
    // A net quantity of 0 keeps a row out of the waiting list but not out of the served one, where
    // it shows as "0".
    addRow({.qty = 2, .delMark = QStringLiteral("2"), .served = now.addSecs(-600)});         // served, voided

    ItemOutLists lists(basADODB::gCnn);
    const std::vector<ItemOutRow> waiting = lists.waiting(QStringLiteral("牛肉麵"));
    // The flavour is the price caption in brackets followed by the row's own remark. A take-away
    // row is shown by its full order key, a dine-in row by its table name alone.
    EXPECT_EQ(tables(waiting), (QStringList{QStringLiteral("內用5號|1|[大]少辣|13:40|"),
                                            QStringLiteral("外帶-0012|1||13:40|"), QStringLiteral("A5|2||13:40|")}));
    // Stops the test before the indexing below could run past a shorter list.
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_EQ(waiting[2].headRemark, QStringLiteral("VIP"));
    EXPECT_EQ(waiting[1].orderKey, QStringLiteral("外帶-0012"));
    // The latest serving comes first, 13:55 before 12:06, although the rows were added the other
    // way round.
    EXPECT_EQ(tables(lists.served(QStringLiteral("牛肉麵"), now)),
              (QStringList{QStringLiteral("內用5號|0||13:40|13:55"), QStringLiteral("A5|1||13:40|12:06")}));
}

// The two lists choose differently. A take-away order is shown whole, served rows and the bar's
// included, less what is fully voided; the area list keeps to the kitchen's station and does not
// take off voided quantities.
TEST_P(ItemOutRules, TakeAwayAndAreaListsShowEveryOpenRowOfTheirOrders)
{
    addHead({.key = QStringLiteral("外帶-0012"), .table = QStringLiteral("外帶"), .area = 90, .tblNo = 0});
    addHead({.key = QStringLiteral("A5-3"), .table = QStringLiteral("A5"), .area = 3});
    addHead({.key = QStringLiteral("B1-4"), .table = QStringLiteral("B1"), .area = 4});
    addTable(QStringLiteral("A5"), 3);
    const long main = addRow({.key = QStringLiteral("外帶-0012"), .served = platform::Clock::now()});
    addRow({.key = QStringLiteral("外帶-0012"), .item = QStringLiteral("紅茶"), .station = QStringLiteral("B")});
    addRow({.key = QStringLiteral("外帶-0012"), .item = QStringLiteral("湯"), .qty = 1, .delMark = QStringLiteral("1")});
    // Ordered 2 and voided 2: the area list still has to show it with quantity 2.
    addRow({.key = QStringLiteral("A5-3"), .item = QStringLiteral("炒飯"), .qty = 2, .delMark = QStringLiteral("2")});
    addRow({.key = QStringLiteral("A5-3"), .item = QStringLiteral("紅茶"), .station = QStringLiteral("B")});
    // A kitchen row like the one above but in area 4, so it shows that the area is respected.
    addRow({.key = QStringLiteral("B1-4"), .item = QStringLiteral("炒麵")});

    ItemOutLists lists(basADODB::gCnn);
    const std::vector<ItemOutRow> order = lists.takeAwayOrder(QStringLiteral("外帶-0012"));
    ASSERT_EQ(order.size(), 2u) << "the voided soup is left out, the bar's tea is in";
    EXPECT_EQ(order[0].rno, main);
    EXPECT_FALSE(order[0].servedTime.isEmpty());
    EXPECT_EQ(order[1].itemName, QStringLiteral("紅茶"));
    EXPECT_TRUE(order[1].servedTime.isEmpty());

    EXPECT_EQ(lists.areaOfTable(QStringLiteral("A5")), 3);
    // The name must match exactly: a table caption with the head's remark appended finds no area,
    // which comes back as no value rather than as 0.
    EXPECT_FALSE(lists.areaOfTable(QStringLiteral("A5 VIP")).has_value());
    const std::vector<ItemOutRow> others = lists.otherItemsOfArea(3);
    ASSERT_EQ(others.size(), 1u) << "the kitchen's rows of area 3 only, voided ones listed as ordered";
    EXPECT_EQ(others[0].itemName + others[0].quantity, QStringLiteral("炒飯2"));
}

// Serving fills in the time only where there is none. The marks become "0000" only when KPMark is
// an empty string; a mark already there, or NULL, stays as it was and KSMark stays empty.
TEST_P(ItemOutRules, ARowIsServedOnceAndKeepsItsFirstServingTime)
{
    struct Case {
        const char* what;
        // A null QVariant goes into the store as NULL, an empty string as an empty string, and the
        // first and third cases differ in just that.
        QVariant kpMark, served;
        bool changes;
        QString marksAfter;
    } cases[] = {
        {"unmarked row", QStringLiteral(""), QVariant(), true, QStringLiteral("0000|0000")},
        {"printed elsewhere", QStringLiteral("K1"), QVariant(), true, QStringLiteral("K1|")},
        {"no kitchen mark at all", QVariant(QMetaType(QMetaType::QString)), QVariant(), true, QStringLiteral("NULL|")},
        {"served by another screen", QStringLiteral(""), QDateTime(day(), QTime(13, 0)), false, QStringLiteral("|")},
    };
    ZAN::ItemOutServing serving(basADODB::gCnn);
    for (const Case& c : cases) {
        // Every case gets a row of its own, so no serve of an earlier case can touch it.
        const long rno = addRow({.kpMark = c.kpMark, .served = c.served});
        EXPECT_EQ(serving.serveRow(rno), c.changes) << c.what;
        const QString first = servedAt(rno);
        EXPECT_FALSE(first.isEmpty()) << c.what;
        EXPECT_EQ(marks(rno), c.marksAfter) << c.what;
        // 13:00:00 is not the clock's time, so a serve that wrote over the first serving time
        // would be seen here.
        if (!c.changes) {
            EXPECT_EQ(first, QStringLiteral("2024-03-05 13:00:00")) << c.what;
        }
        // Holds for all cases, since after the first call each row has a serving time, whether
        // written by that call or there before it.
        EXPECT_FALSE(serving.serveRow(rno)) << c.what << ": a second serve changes nothing";
        EXPECT_EQ(servedAt(rno), first) << c.what;
        EXPECT_EQ(marks(rno), c.marksAfter) << c.what;
    }
}

// serveRows returns how many rows it changed, not how many it was given: of two rows, one served
// at 13:00 already, it reports 1. The served row keeps both its time and its empty marks.
TEST_P(ItemOutRules, AWholeTakeAwayOrderServesOnlyItsRowsNotServedYet)
{
    const long main = addRow({.key = QStringLiteral("外帶-0012"), .served = QDateTime(day(), QTime(13, 0))});
    const long drink = addRow({.key = QStringLiteral("外帶-0012"), .item = QStringLiteral("紅茶")});
    ZAN::ItemOutServing serving(basADODB::gCnn);
    EXPECT_EQ(serving.serveRows({main, drink}), 1);
    EXPECT_EQ(servedAt(main), QStringLiteral("2024-03-05 13:00:00"));
    EXPECT_EQ(marks(main), QStringLiteral("|"));
    EXPECT_FALSE(servedAt(drink).isEmpty());
    EXPECT_EQ(marks(drink), QStringLiteral("0000|0000"));
    EXPECT_EQ(serving.serveRows({main, drink}), 0) << "nothing left to serve";
}

// Only the item lines vary between the cases; heading, times and ending are the same for all. The
// voided case has 1 ordered and 2 voided, so the net -1 prints as a return. The long name has 42
// characters: two lines of 20 are printed, and the last two characters go together with the
// quantity. An amount of 0 marks a treat, on the remark's line if there is a remark, else on its
// own.
TEST_P(ItemOutRules, ItemTicketBytesOnThePort)
{
    addHead({.remark = QStringLiteral("VIP")});
    struct Case {
        const char* what;
        Row row;
        QByteArray itemLines;
    } cases[] = {
        {"voided", {.qty = 1, .delMark = QStringLiteral("2")}, line(QStringLiteral("[退] 牛肉麵 -1份!"))},
        {"set part with price caption", {.type = QStringLiteral("S2"), .priceCap = QStringLiteral("大")},
         line(QStringLiteral(" -牛肉麵-大 x1"))},
        {"long name cut after 40 characters",
         {.item = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二")},
         line(QStringLiteral("一二三四五六七八九十一二三四五六七八九十")) +
             line(QStringLiteral("一二三四五六七八九十一二三四五六七八九十"))},
        {"treat with a remark", {.amt = 0, .remark = QStringLiteral("少辣")},
         line(QStringLiteral("牛肉麵 x1")) + line(QStringLiteral(" <少辣>[招待]"))},
        {"treat alone", {.amt = 0}, line(QStringLiteral("牛肉麵 x1")) + line(QStringLiteral("[招待]"))},
    };
    ZAN::ItemOutTickets tickets(basADODB::gCnn);
    for (const Case& c : cases) {
        // Starts each case from an empty file, so that the comparison covers this case's ticket
        // alone.
        writeBytes(QStringLiteral("lpt1.out"), QByteArray());
        const long rno = addRow(c.row);
        EXPECT_TRUE(tickets.LPTKPortItem(rno, QStringLiteral("LPT1"))) << c.what;
        // The row's order time 13:40:00 is printed without seconds, the printing time with them.
        // Key and remark are encoded as one text with the line break inside it.
        const QByteArray expected = kLarge + line(QStringLiteral("    內用5號-1\r\n  [VIP]")) + "\r\n" + kNormal +
                                    bytes("1b3346") + line(QStringLiteral(" 點單時間:13:40   印單時間:14:05:09")) +
                                    line(QString(32, u'-')) + kLarge + c.itemLines + kNormal + line(QString(32, u'-')) +
                                    line(QStringLiteral("  <2024/03/05>")) + kEnd;
        // Compared as spaced hex, so a failure shows control bytes that would not be readable as
        // text.
        EXPECT_EQ(portBytes().toHex(' '), expected.toHex(' ')) << c.what;
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// All three failures return false, but they are told differently: a row with nothing left stays
// without a box, a missing printer is only logged, and a port that cannot be opened is both logged
// and shown.
TEST_P(ItemOutRules, AnItemTicketNotPrintedIsLoggedAndToldUnlessNothingWasToHandOutOrNoTicketPrinterIsThere)
{
    // Net quantity 0 prints nothing, unlike the net -1 of the test above, which prints a return
    // ticket.
    const long voided = addRow({.qty = 2, .delMark = QStringLiteral("2")});
    const long row = addRow({});
    ZAN::ItemOutTickets tickets(basADODB::gCnn);

    EXPECT_FALSE(tickets.LPTKPortItem(voided, QStringLiteral("LPT1")));
    EXPECT_TRUE(shownMessages.isEmpty()) << "a fully voided row has no ticket to miss";

    // Differs from the wanted name only in case, and must count as not installed.
    platform::Printers::setTestPrinters({QStringLiteral("cprinter")});
    EXPECT_FALSE(tickets.LPTKPortItem(row, QStringLiteral("LPT1")));
    EXPECT_TRUE(shownMessages.isEmpty()) << "no box at every serve of a pass without the ticket printer";
    EXPECT_TRUE(logText().contains(QStringLiteral("出菜單未列印:未安裝印表機CPrinter")));

    platform::Printers::setTestPrinters({QStringLiteral("CPrinter")});
    // The folder does not exist, so the port's file cannot be opened although the printer is there
    // again.
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"),
                                  path(QStringLiteral("no-such-folder/lpt1")));
    EXPECT_FALSE(tickets.LPTKPortItem(row, QStringLiteral("LPT1")));
    // Comparing the whole list also proves that the two failures before it added no box.
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("連接埠無法使用:LPT1")});
    EXPECT_TRUE(logText().contains(QStringLiteral("連接埠無法使用:LPT1")));
    EXPECT_TRUE(portBytes().isEmpty());
}

// Three take-away rows and one dine-in row share the order, and only the take-away ones may reach
// the slip. The item type sets the form of the name: plain for S1, " -" before it for S2, brackets
// around it for T1.
TEST_P(ItemOutRules, PackingSlipBytesOnThePort)
{
    // Switched on for the subtotal line expected below; TearDown removes it, so it does not carry
    // over to other tests.
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintOrderTotal"),
                                  QStringLiteral("Y"));
    addHead({.key = QStringLiteral("A5-3"), .table = QStringLiteral("A5"), .area = 1, .tblNo = 5, .seq = 3});
    const QString key = QStringLiteral("A5-3");
    const QString takeAway = QStringLiteral("外帶");
    addRow({.key = key, .item = QStringLiteral("套餐"), .type = QStringLiteral("S1"), .amt = 1000, .servType = takeAway, .listNo = 1});
    // Twelve characters do not fit the name column, so six go beside the quantity and six on the
    // next line, before the remark.
    addRow({.key = key, .item = QStringLiteral("一二三四五六七八九十一二"), .type = QStringLiteral("S2"), .qty = 2,
            .amt = 234.6, .remark = QStringLiteral("去冰"), .servType = takeAway, .listNo = 2});
    addRow({.key = key, .item = QStringLiteral("辣"), .type = QStringLiteral("T1"), .amt = 0, .servType = takeAway, .listNo = 3});
    // With no service type it is left out of lines, counts and subtotal; its default amount of 120
    // would otherwise show in the sum.
    addRow({.key = key, .item = QStringLiteral("內用湯"), .listNo = 4});  // stays at the table

    ZAN::ItemOutTickets tickets(basADODB::gCnn);
    // A port mapped to a file needs no time to get ready.
    tickets.initialiseWaitMs = 0;
    ASSERT_TRUE(tickets.TM_LPTpack(key, QStringLiteral("LPT1")));
    // Names are padded to 16 columns, a Chinese character taking two: 套餐 is 4 columns and 12
    // spaces. The subtotal drops the fraction, 1000 + 234.6 + 0 = 1234.6 printing as 1,234. The
    // last line counts three rows, but its 2份 is not the plain sum of their quantities, 1 + 2 + 1
    // = 4.
    const QByteArray expected =
        bytes("1b40") + bytes("1b6100") + kLarge + line(QStringLiteral(" ")) + "\r\n" +
        line(QStringLiteral("  <打包單>   ")) + "\r\n" + line(QStringLiteral("A5 - 3")) + kNormal + "\r\n" +
        bytes("1b3355") + bytes("1b3314") + line(QStringLiteral("             品   名                數量 ")) +
        line(QString(42, u'-')) + bytes("1b3355") + kWide +
        line(QStringLiteral("套餐            ") + QStringLiteral("   1")) +
        line(QStringLiteral(" -一二三四五六") + QStringLiteral("  ") + QStringLiteral("   2")) +
        line(QStringLiteral("七八九十一二")) + line(QStringLiteral(" >去冰")) +
        line(QStringLiteral(" (辣)           ") + QStringLiteral("   1")) + kNormal + bytes("1b3314") +
        line(QString(42, u'-')) + bytes("1b3346") + kLarge + line(QStringLiteral("       小計:1,234元")) + kNormal +
        line(QStringLiteral("  共計3項, 2份")) + kEnd;
    // Both sides are decoded, so a mismatch reads as the slip itself.
    EXPECT_EQ(platform::Cp950::decode(portBytes()).toStdString(), platform::Cp950::decode(expected).toStdString());
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// Unlike the fully voided item ticket, a slip with nothing to print is shown as well as logged,
// because the user asked for it to be packed.
TEST_P(ItemOutRules, APackingSlipNotPrintedIsLoggedAndTold)
{
    addHead({.key = QStringLiteral("A5-3"), .table = QStringLiteral("A5")});
    addRow({.key = QStringLiteral("A5-3")});  // dine-in only: nothing to pack
    ZAN::ItemOutTickets tickets(basADODB::gCnn);
    tickets.initialiseWaitMs = 0;

    // No head has this key, so the slip fails before anything is sent to the port.
    EXPECT_FALSE(tickets.TM_LPTpack(QStringLiteral("外帶-9999"), QStringLiteral("LPT1")));
    EXPECT_EQ(shownMessages.value(0), QStringLiteral("無法讀取點單資料"));
    EXPECT_TRUE(portBytes().isEmpty());

    EXPECT_FALSE(tickets.TM_LPTpack(QStringLiteral("A5-3"), QStringLiteral("LPT1")));
    // The second message; value() gives an empty string instead of failing if there is none.
    EXPECT_EQ(shownMessages.value(1), QStringLiteral("打包單未列印:無外帶品項 A5-3"));
    // Here the order was found, so the two opening sequences had gone out before the lack of
    // take-away rows stopped the slip; no text and no ending follow.
    EXPECT_EQ(portBytes(), bytes("1b40") + bytes("1b6100"));
    EXPECT_TRUE(logText().contains(QStringLiteral("無法讀取點單資料")));
    EXPECT_TRUE(logText().contains(QStringLiteral("打包單未列印:無外帶品項 A5-3")));
}

// Runs every test above once per engine, with engineName supplying the ending of each test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ItemOutRules,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
