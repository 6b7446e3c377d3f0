// The numbered item list ticket on both engines: refusals, numbering under
// the port's own counter or a reprint under the batch's mark, the rows with
// their table prefix, red notices and marks, the totals, the buzzer that
// always rings, a failed print, and the ticket once as PDF.
#include "ListTicketFixture.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Prints the numbered item list ticket through `PrintListItem` and checks it against the text the
// recording printer kept, the logs and the counter table `xxNO`. A test first stores order rows,
// then calls `printItems`, whose defaults name an order, port and printer that succeed, so a test
// passes just the arguments it varies. The form is a shared instance, so its `KPortSlipNo` and
// `TicketTitle` can be read after a call. `itemRows` narrows the recorded output to the dish
// table, while `all` gives the text for notices, totals and lines.
class ListTicketItemsTest : public ListTicketTest {
protected:
    static bool printItems(const QString& printer = kListPrinter, const QString& port = QStringLiteral("K"),
                           const QString& orderPID = QStringLiteral("A-7"), const QString& printList = QStringLiteral("Y"))
    {
        return loadedForm().PrintListItem(orderPID, QStringLiteral("12:30:45"), port, printer, printList,
                                          QStringLiteral("N"), false);
    }
    // Picks the dish table by its column format, so a changed column width in the ticket makes
    // this list come back empty.
    static QStringList itemRows() { return tableRows(QStringLiteral("<2850|^800")); }
};

TEST_P(ListTicketItemsTest, RefusalsAnswerFalseAndSayWhy)
{
    // One printable row under the default order and port, so a refusal below comes from the one
    // argument its case changes.
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    const struct {
        QString what, printer, orderPID, port, logLine;
    } cases[] = {
        {"no printer name", "", "A-7", "K", "廚房印表機設定錯誤(pvPrinter), 無法列印:\r\n"},
        {"printer not installed", "K9", "A-7", "K", "廚房印表機尚未安裝(pvPrinter), 無法列印:K9"},
        {"no open head", "K1", "Z-1", "K", "無法讀取點單主檔:Z-1"},
        {"no row of the port", "K1", "A-7", "B", "無法讀取點單明細檔:A-7/12:30:45"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(printItems(c.printer, c.port, c.orderPID)) << c.what.toStdString();
        // The first case ends its expected line right after the colon, which pins that the printer
        // name in the message is empty.
        EXPECT_TRUE(activityLog().contains(c.logLine)) << c.what.toStdString();
    }
    EXPECT_EQ(documentsPrinted(), 0);
    // A refused call must not use up a number: the counter table stays without a row.
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM xxNO")).value(0).toInt(), 0);
}

TEST_P(ListTicketItemsTest, NumberingAndReprints)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}}, QStringLiteral("A-7"));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPort = 'K1'"));
    frmTMSlip& form = frmTMSlip::instance();
    // No paper asked for: the number is taken all the same.
    ASSERT_TRUE(printItems(kListPrinter, QStringLiteral("K1"), QStringLiteral("A-7"), QStringLiteral("N")));
    EXPECT_EQ(form.KPortSlipNo, u"1");
    EXPECT_EQ(documentsPrinted(), 0);
    ASSERT_TRUE(printItems(kListPrinter, QStringLiteral("K1")));
    // The call without paper took 1, so the first printed ticket carries 2. The field holds the
    // bare number, while the title pads it to four digits.
    EXPECT_EQ(form.KPortSlipNo, u"2");
    EXPECT_EQ(form.TicketTitle, u"K1出菜單-0002");
    EXPECT_EQ(form.vsp->record().docName, u"K1出菜單-0002 ->A-7");
    EXPECT_TRUE(all().contains(QStringLiteral("\"K1-0002                 點單時間: 12:30\""))) << all().toStdString();
    // Both calls for K1 share one counter row, keyed by I1 and the full date.
    EXPECT_EQ(counterRows(QStringLiteral("I1"), QStringLiteral("20240513")), 1);

    // A five-character port: its last four characters and YYMMDD + "LI".
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPort = 'KP001'"));
    ASSERT_TRUE(printItems(kListPrinter, QStringLiteral("KP001")));
    EXPECT_EQ(counterRows(QStringLiteral("P001"), QStringLiteral("240513LI")), 1);
    // The other port has its own counter row, so its count starts at 1 although K1 already reached
    // 2.
    EXPECT_EQ(form.TicketTitle, u"KP001出菜單-0001");

    // A marked batch is a reprint: no number drawn, the mark's value shown.
    const long before = basADODB::gCnn.execute(QStringLiteral("SELECT SUM(NoNext) FROM xxNO")).value(0).toLongLong();
    // "0000" is in the list because a mark of zeros still counts as a mark and must not fall back
    // to drawing a number.
    for (const QString& mark : QStringList{"0000", "0015"}) {
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = ?"), {mark});
        ASSERT_TRUE(printItems(kListPrinter, QStringLiteral("KP001")));
        EXPECT_EQ(form.TicketTitle, QStringLiteral("KP001補印單-") + mark);
        // The title keeps the mark as stored, but the field drops its leading zeros: "0015" gives
        // "15" and "0000" gives "0".
        EXPECT_EQ(form.KPortSlipNo, QString::number(mark.toInt()));
        EXPECT_TRUE(all().contains(QStringLiteral("\"KP001-") + mark + QStringLiteral("      ")));
    }
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT SUM(NoNext) FROM xxNO")).value(0).toLongLong(), before);
}

TEST_P(ListTicketItemsTest, RowsMarksAndTotals)
{
    const struct {
        QString what;
        // The values run name, item type, price, quantity, amount, price cap, remark. An empty
        // type is a main item; S2 and A1 are printed indented, A1 in brackets as well.
        QList<ListRow> items;
        QStringList expected;
        // The first total counts rows with an empty type, red ones included; the second counts
        // rows that are not red. The last case has three main items, one of them a return, and one
        // modifier: 3 for the first total, and 2 + 1 = 3 for the second.
        QString totals;
        // A quantity of zero or less turns the row red. Zero with a zero amount is a rush notice;
        // zero with an amount of 120 reads as a return of 0. Red rows lose the table prefix and
        // the remark.
        bool red;
    } cases[] = {
        {"main item with remark", {{"牛肉麵", "", 120, 2, 240, "", "少辣"}}, {R"r(["5. 牛肉麵 <少辣>", "2"])r"}, "總項次: 1 總數: 1", false},
        {"set part", {{"白飯", "S2", 0, 1, 0, "", ""}}, {R"r(["5.  -白飯", "1"])r"}, "總項次: 0 總數: 1", false},
        {"modifier with cap", {{"加辣", "A1", 0, 0.5, 5, "小", ""}}, {R"r(["5.  -(加辣)-小", "0.5"])r"}, "總項次: 0 總數: 1", false},
        {"return", {{"牛肉麵", "", 120, -2, -240, "", "少辣"}}, {R"r(["牛肉麵 退2份", "退"])r"}, "總項次: 1 總數: 0", true},
        {"rush", {{"牛肉麵", "", 0, 0, 0, "", ""}}, {R"r(["牛肉麵 0份", "快"])r"}, "總項次: 1 總數: 0", true},
        {"no quantity, an amount", {{"牛肉麵", "", 120, 0, 120, "", ""}}, {R"r(["牛肉麵 退0份", "退"])r"}, "總項次: 1 總數: 0", true},
        {"rows, not quantities",
         {{"牛肉麵", "", 120, 2, 240, "", ""}, {"炒飯", "", 90, 1, 90, "", ""}, {"湯", "", 30, -1, -30, "", ""},
          {"加辣", "A1", 0, 1, 0, "", ""}},
         {R"r(["5. 牛肉麵", "2"])r", R"r(["5. 炒飯", "1"])r", R"r(["湯 退1份", "退"])r", R"r(["5.  -(加辣)", "1"])r"},
         "總項次: 3 總數: 3", true},
    };
    for (const auto& c : cases) {
        // Rows left from the previous case would print on this ticket too and shift both totals.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        rows(c.items);
        ASSERT_TRUE(printItems()) << c.what.toStdString();
        EXPECT_EQ(itemRows(), c.expected) << c.what.toStdString() << "\n" << itemRows().join(u'\n').toStdString();
        const QString text = all();
        EXPECT_TRUE(text.contains(u'"' + c.totals + u'"')) << c.what.toStdString() << "\n" << text.toStdString();
        // Compared with the flag rather than just expected, so a notice on a ticket without red
        // rows fails as well.
        EXPECT_EQ(text.contains(QStringLiteral("\"  ..<<通知>>.. \"")), c.red) << c.what.toStdString();
        if (c.red) {  // black again after the row
            EXPECT_TRUE(text.contains(QStringLiteral("\"8 cpi\" 14 c0"))) << c.what.toStdString();
        }
        EXPECT_FALSE(text.contains(QStringLiteral("c255 a6 end \"[共")));
        // The number of lines starting at the left edge stays two, however many rows or notices
        // the ticket has.
        EXPECT_EQ(text.count(QStringLiteral("line (0,")), 2) << c.what.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("-(3680,"))) << c.what.toStdString();
    }
}

TEST_P(ListTicketItemsTest, SortByTypeAndTheBuzzerAlwaysRings)
{
    // The eighth value is the sort key. The two dishes sharing key 10 show that ties keep their
    // entry order once sorting is on.
    rows({{"湯", "", 30, 1, 30, "", "", 20}, {"炒飯", "", 90, 1, 90, "", "", 10}, {"牛肉麵", "", 120, 1, 120, "", "", 10}});
    ASSERT_TRUE(printItems());
    EXPECT_EQ(itemRows(), (QStringList{R"r(["5. 湯", "1"])r", R"r(["5. 炒飯", "1"])r", R"r(["5. 牛肉麵", "1"])r"}));
    param(QStringLiteral("KPSortByType"), QStringLiteral("Y"));
    userValue(QStringLiteral("chkNoBell"), QStringLiteral("Y"));
    // The bell is switched off both in the stored user value and on the form, yet the ticket must
    // still carry its one "control" text.
    frmTMSlip::instance().NoBell = true;
    ASSERT_TRUE(printItems());
    EXPECT_EQ(itemRows(), (QStringList{R"r(["5. 炒飯", "1"])r", R"r(["5. 牛肉麵", "1"])r", R"r(["5. 湯", "1"])r"}));
    EXPECT_EQ(all().count(QStringLiteral("\"control\"")), 1);
}

TEST_P(ListTicketItemsTest, FailedPrintAnswersFalseAndFreesTheForm)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    // The output path lies in a folder that does not exist, so the job fails at the printer and
    // not in one of the earlier refusals.
    platform::Printers::configure(kListPrinter, path(QStringLiteral("missing/k1.txt")), QStringLiteral("record"));
    EXPECT_FALSE(printItems());
    // A document left open here would stand in the way of the next ticket on the same form
    // instance.
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("PrintListItem")));
    platform::Printers::configure(kListPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
    EXPECT_TRUE(printItems());
    // Just the second attempt counts, so the failed one left no document behind.
    EXPECT_EQ(documentsPrinted(), 1);
}

TEST_P(ListTicketItemsTest, TicketAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "one engine is enough for the picture";
    // One row of each look: a main item with remark, a set part, a return and a rush notice.
    rows({{"牛肉麵", "", 120, 2, 240, "", "少辣"}, {"白飯", "S2", 0, 1, 0, "", ""}, {"炒飯", "", 90, -1, -90, "", ""},
          {"湯", "", 0, 0, 0, "", ""}});
    expectPdf(QStringLiteral("item_list_ticket.pdf"), [](const QString& printer) { return printItems(printer); });
}

INSTANTIATE_TEST_SUITE_P(Engines, ListTicketItemsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
