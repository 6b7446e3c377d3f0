// The 58 mm list ticket on both engines: refusals, numbers and reprint
// titles, the table line, the item rows of the three layouts with their
// marks, red notices and modifier lines, page breaks and the closing line,
// failed queries and prints, and the ticket once as PDF.
#include "ListTicketFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Runs one order through PrintList58 on each engine named at the bottom of the file. The tests
// read the recorded ticket back as text, with fonts, colours and table formats written in front of
// the quoted strings, so layout and ink are checked by string search.
class ListTicket58Test : public ListTicketTest {
protected:
    // The defaults name the printer, port and order that the fixture sets up, so a test passes
    // only what it varies. The order time 12:30:45 has to equal the OrderTime that rows() writes,
    // as it selects the batch to print.
    static bool print58(const QString& printer = kListPrinter, const QString& port = QStringLiteral("K"),
                        const QString& orderPID = QStringLiteral("A-7"))
    {
        return loadedForm().PrintList58(orderPID, QStringLiteral("12:30:45"), port, printer, QStringLiteral("N"),
                                        QStringLiteral("N"), false);
    }
};

TEST_P(ListTicket58Test, RefusalsAndNothingToPrint)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    head(QStringLiteral("外帶-3"), QStringLiteral("外帶"), 0);
    rows({{"炒飯", "", 90, 1, 90, "", ""}}, QStringLiteral("外帶-3"));
    // Stays on for all five cases. The A-7 cases therefore have to end for their own reason, and
    // only the take-away order is held back by this setting.
    param(QStringLiteral("KPNoTakeOut"), QStringLiteral("Y"));
    const struct {
        QString what, printer, orderPID, port, logLine;
        bool result;
    } cases[] = {
        {"no printer name", "", "A-7", "K", "廚房印表機設定錯誤(pvPrinter), 無法列印:\r\n", false},
        {"printer not installed", "K9", "A-7", "K", "廚房印表機尚未安裝(pvPrinter), 無法列印:K9", false},
        {"no open head", "K1", "Z-1", "K", "無法讀取點單主檔:Z-1", false},
        {"no row of the port", "K1", "A-7", "B", "", true},
        {"take-away suppressed", "K1", "外帶-3", "K", "", true},
    };
    // A refusal answers false and leaves a line in the activity log. Having nothing to print is a
    // success: the last two cases answer true, and their empty logLine skips the log check.
    for (const auto& c : cases) {
        EXPECT_EQ(print58(c.printer, c.port, c.orderPID), c.result) << c.what.toStdString();
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(activityLog().contains(c.logLine)) << c.what.toStdString();
        }
    }
    EXPECT_EQ(documentsPrinted(), 0);
    // No case may use up a slip number, so the counter table is still empty after all five calls.
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM xxNO")).value(0).toInt(), 0);
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
}

TEST_P(ListTicket58Test, NumbersAndReprintTitles)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print58());
    ASSERT_TRUE(print58());
    frmTMSlip& form = frmTMSlip::instance();
    // The slip number is kept without padding, while the title and the document name pad it to
    // four digits: 2 becomes 0002.
    EXPECT_EQ(form.KPortSlipNo, u"2");
    EXPECT_EQ(form.TicketTitle, u"熱炒單-0002");
    EXPECT_EQ(form.vsp->record().docName, u"[出單機_K1][部門_熱炒][桌次_A-7] 總單號:0002");
    EXPECT_TRUE(all().contains(QStringLiteral("\"K1  熱炒單-0002\""))) << all().toStdString();
    // Both prints advance the same row, keyed by port code and operating day, instead of adding a
    // second one.
    EXPECT_EQ(counterRows(QStringLiteral("K"), QStringLiteral("20240513")), 1);
    EXPECT_EQ(documentsPrinted(), 2);

    // An order changed after it was taken is an addition.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET FileDate = '2024-05-13 12:00:00', UpdDate = '2024-05-13 12:30:00'"));
    // UpdDate now lies thirty minutes after FileDate, which turns the title from 熱炒單 to 熱炒加點. The
    // number still comes from the same counter and goes on to 3.
    ASSERT_TRUE(print58());
    EXPECT_EQ(form.TicketTitle, u"熱炒加點-0003");

    // A reprint keeps its mark and draws no number.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = '0012'"));
    // With the stored mark 0012, gHideTimeMark picks the form of the title: N prints 補印-0012, P
    // prints C12 and Y leaves the number out. In the last case the type is AK instead of K, and
    // the title is built from that code as AK單-0012.
    const struct {
        QString hide, kpType, title;
    } reprints[] = {
        {"N", "K", "熱炒補印-0012"}, {"P", "K", "熱炒單-C12"}, {"Y", "K", "熱炒單"}, {"N", "AK", "AK單-0012"},
    };
    for (const auto& c : reprints) {
        fdQM3::gHideTimeMark = c.hide;
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET RefKPType = ?"), {c.kpType});
        ASSERT_TRUE(print58());
        EXPECT_EQ(form.TicketTitle, c.title);
        // Whatever the title shows or hides, the form and the document name still carry number 12.
        EXPECT_EQ(form.KPortSlipNo, u"12");
        EXPECT_TRUE(form.vsp->record().docName.endsWith(QStringLiteral(" 總單號:0012")));
    }
    EXPECT_EQ(counterRows(QStringLiteral("K"), QStringLiteral("20240513")), 1);

    // A long port code counts under its last four characters and YYMMDD + "KP".
    fdQM3::gHideTimeMark = QStringLiteral("N");
    // Clearing KPMark makes the rows an ordinary batch again, so a number is drawn. KPort has to
    // change along with the port argument, or no row would match and nothing would print.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = '', KPort = 'KITCH5', RefKPType = 'K'"));
    ASSERT_TRUE(print58(kListPrinter, QStringLiteral("KITCH5")));
    // KITCH5 is cut to TCH5 and 20240513 to 240513KP. That is a new counter row, so the title
    // starts again at 0001; it still says 加點 because UpdDate was left later than FileDate.
    EXPECT_EQ(counterRows(QStringLiteral("TCH5"), QStringLiteral("240513KP")), 1);
    EXPECT_EQ(form.TicketTitle, u"熱炒加點-0001");
}

TEST_P(ListTicket58Test, TableRemarkAndTakerLines)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    // Has no WHERE clause and so must run before the two further orders are added; at this point
    // A-7 is the only head.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET Remark = '桌數:3', CheckNo = 'A1-012'"));
    // The remark 主:5 ties B-1 and B-2 to table 5, the table of A-7. B-1 is inserted first but gets
    // TblNo 9 against 1 for B-2, so the expected T2/T3 cannot come from insertion order.
    head(QStringLiteral("B-1"), QStringLiteral("T3"), 2, QStringLiteral("主:5"));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET TblNo = 9 WHERE OrderPID = 'B-1'"));
    head(QStringLiteral("B-2"), QStringLiteral("T2"), 2, QStringLiteral("主:5"));
    userValue(QStringLiteral("chkPrintKPremark"), QStringLiteral("Y"));
    // chkNoSeqNo switches the table line from the order key to the table name. A guest count
    // appears only when chkPrintKPortCust is Y and the count is above zero. With TULO as customer
    // application, the check number A1-012 follows the table name as 0012.
    const struct {
        QString what, noSeqNo, cust, custApp;
        int custTotal;
        QString tableLine, closing;
    } cases[] = {
        {"key with guests", "N", "Y", "", 4, " A-7  4位", "[共1項]          人數: 4"},
        {"key without guests", "N", "Y", "", 0, "    A-7", "[共1項]                 "},
        {"table with guests", "Y", "Y", "", 4, " 桌: 5  4位", "[共1項]          人數: 4"},
        {"table without the guest switch", "Y", "N", "", 4, " 桌: 5  ", "[共1項]          人數: 4"},
        {"table and check number", "Y", "N", "TULO", 0, " 桌: 5-0012", "[共1項]                 "},
    };
    for (const auto& c : cases) {
        userValue(QStringLiteral("chkNoSeqNo"), c.noSeqNo);
        userValue(QStringLiteral("chkPrintKPortCust"), c.cust);
        fdQM3::gCustApp = c.custApp;
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET CustTotal = ? WHERE OrderPID = 'A-7'"), {c.custTotal});
        ASSERT_TRUE(print58());
        const QString text = all();
        // The surrounding quotes make the match exact, so the leading and trailing blanks that
        // position the text on the paper are compared too.
        EXPECT_TRUE(text.contains(u'"' + c.tableLine + u'"')) << c.what.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"") + c.closing + u'"')) << c.what.toStdString() << text.toStdString();
    }
    // These lines do not depend on the switches varied above, so it is enough to look for them on
    // the ticket of the last case.
    const QString text = all();
    EXPECT_TRUE(text.contains(QStringLiteral("\"   [桌數:3/T2/T3]\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"點單: U07     05/13 12:30\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"        品名\", \"數量\"")));
}

TEST_P(ListTicket58Test, ItemRowsInTheThreeLayouts)
{
    // The three dishes cover the ways a code is found or not: 牛肉麵 has one, 炒飯 has an empty one,
    // and 湯 is filed under type 20 while the order rows use type 10. Only the first prints its
    // code; the other two fall back to the name.
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode) VALUES "
                                          "(10, 1, '牛肉麵', 'B12'), (10, 2, '炒飯', ''), (20, 3, '湯', 'S9')"));
    const struct {
        QString what, layout;  // "", "ORDER" or "KPAlertQty"
        QList<ListRow> items;
        QStringList settings;  // ParamID=Value
        QStringList expected;  // item rows, then modifier lines
        // The number in the closing line, not the number of rows. Modifiers below a dish add
        // nothing: one fish, one soup and three modifier portions give 2. Returns count negative,
        // and a rush row with quantity 0 gives 0.
        double total;
        bool red;
    } cases[] = {
        {"price cap", "", {{"魚", "", 120, 2, 240, "例", ""}}, {}, {R"r(["魚-例", "2"])r"}, 2, false},
        {"price cap, quantity first", "KPAlertQty", {{"魚", "", 120, 2, 240, "例", ""}}, {}, {R"r(["2", "例*魚"])r"}, 2, false},
        {"set mark, quantity first", "KPAlertQty", {{"魚", "", 120, 2, 240, "SET", ""}}, {}, {R"r(["2 *", "SET*魚"])r"}, 2, false},
        {"amount column", "ORDER", {{"魚", "", 120, 2, 240, "例", ""}}, {}, {R"r(["魚-例", "2", "240"])r"}, 2, false},
        {"size in the name", "", {{"魚(大)", "", 120, 1, 120, "小", ""}}, {}, {R"r(["魚(大)", "1"])r"}, 1, false},
        {"market price", "", {{"龍蝦", "", 350, 1, 350, "時價", ""}}, {}, {R"r(["龍蝦-時價(350)", "1"])r"}, 1, false},
        {"complimentary with remark", "", {{"魚", "", 100, 1, 0, "", "少辣"}}, {}, {R"r(["魚[招] -[少辣]", "1"])r"}, 1, false},
        {"lone modifier and set part", "", {{"加辣", "A1", 0, 1, 0, "", ""}, {"白飯", "S2", 0, 1, 0, "", ""}}, {},
         {R"r([" -(加辣)", "1"])r", R"r([" -白飯", "1"])r"}, 1, false},
        {"modifiers gathered", "", {{"魚", "", 120, 1, 120, "", ""}, {"加辣", "A1", 0, 1, 0, "", ""},
                                    {"去冰", "T1", 0, 2, 0, "", "少"}, {"湯", "", 30, 1, 30, "", ""}}, {},
         {R"r(["魚", "1"])r", R"r(["湯", "1"])r", R"r(["", "-加辣 去冰*2-少 ", ""])r"}, 2, false},
        {"return", "", {{"魚", "", 120, -1, -120, "", ""}}, {}, {R"r(["魚 退1份", "退"])r"}, -1, true},
        {"return with remark and cap", "", {{"魚", "", 120, -2, -240, "例", "少辣"}}, {}, {R"r(["魚-例<少辣> 退2例", "退"])r"}, -2, true},
        {"return, quantity first", "KPAlertQty", {{"魚", "", 120, -2, -240, "", "少辣"}}, {}, {R"r(["退!", "魚<少辣> 退2份"])r"}, -2, true},
        {"rush", "", {{"魚", "", 0, 0, 0, "", ""}}, {}, {R"r(["魚 0份", "快"])r"}, 0, true},
        {"rush, quantity first", "KPAlertQty", {{"魚-x", "", 0, 0, 0, "例", ""}}, {}, {R"r(["快!", "魚-x 0份"])r"}, 0, true},
        {"red by name", "", {{"魚!R", "", 120, 1, 120, "", ""}}, {}, {R"r(["魚!R", "1"])r"}, 1, true},
        {"changed dish in red", "", {{"魚", "", 120, 1, 120, "[換]", ""}}, {"KPChangeItemRed=Y"}, {R"r(["魚-[換]", "1"])r"}, 1, true},
        {"changed dish in black", "", {{"魚", "", 120, 1, 120, "[換]", ""}}, {}, {R"r(["魚-[換]", "1"])r"}, 1, false},
        {"item codes", "", {{"牛肉麵", "", 120, 1, 120, "", ""}, {"炒飯", "", 90, 1, 90, "", ""}, {"湯", "", 30, 1, 30, "", ""}},
         {"@code"}, {R"r(["B12", "1"])r", R"r(["炒飯", "1"])r", R"r(["湯", "1"])r"}, 3, false},
        {"item codes, grouped by name", "", {{"牛肉麵", "", 120, 1, 120, "", ""}, {"牛肉麵", "", 120, 2, 240, "", ""}},
         {"@code", "KPSortByType=G"}, {R"r(["牛肉麵", "3"])r"}, 3, false},
    };
    // Each case starts with no item rows, no parameters and item codes off, since a setting left
    // behind would change the layout or marks of the next one.
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        fdQM3::gKPPrintItemCode = QStringLiteral("N");
        for (const QString& s : c.settings) {
            // This marker stands for a global variable and not for a parameter row, so it is
            // handled before the name=value split.
            if (s == u"@code")
                fdQM3::gKPPrintItemCode = QStringLiteral("Y");
            else
                param(s.section(u'=', 0, 0), s.section(u'=', 1));
        }
        if (c.layout == u"KPAlertQty")
            param(QStringLiteral("KPAlertQty"), QStringLiteral("Y"));
        // The amount layout is chosen by a user value and the quantity-first layout by a
        // parameter. With neither set, the plain name and quantity layout prints.
        userValue(QStringLiteral("KPortFORM"), c.layout == u"ORDER" ? QStringLiteral("Y") : QString());
        rows(c.items);
        ASSERT_TRUE(print58()) << c.what.toStdString();
        // The column format is what tells item rows from the rest of the ticket, so it must match
        // the layout under test exactly.
        const QString format = c.layout == u"ORDER"        ? QStringLiteral("<1500|^550|>650")
                               : c.layout == u"KPAlertQty" ? QStringLiteral("<650|<2000")
                                                           : QStringLiteral("<2000|<650");
        QStringList got = tableRows(format);
        if (c.layout != u"ORDER")
            got.removeFirst();  // the caption row shares the format
        // Modifier lines have their own three-column format and are collected in a second pass.
        // They come last in the expected list wherever they stand on the paper.
        got += tableRows(QStringLiteral("<200|<3100|350"));
        EXPECT_EQ(got, c.expected) << c.what.toStdString() << "\n" << got.join(u'\n').toStdString();
        const QString text = all();
        // QString::number drops the fraction of a whole double, so 2.0 is searched as 共2項 and -1.0
        // as 共-1項.
        EXPECT_TRUE(text.contains(QStringLiteral("\"[共") + QString::number(c.total) + QStringLiteral("項]")))
            << c.what.toStdString() << "\n" << text.toStdString();
        // Compared with the flag in both directions: an ordinary row that turns red fails just
        // like a notice that stays black.
        EXPECT_EQ(text.contains(QStringLiteral("\"8 cpi (RED)\" 12")), c.red) << c.what.toStdString();
        if (c.red) {  // back to black before the closing line
            // The dot does not match a line break, so the black colour and the ten blanks have to
            // stand in the same recorded line.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\"8 cpi\" 12 (bold )?c0 .*\"          \""))))
                << c.what.toStdString();
        }
    }
}

TEST_P(ListTicket58Test, PageBreakSeparatorFiredRowsAndBuzzer)
{
    param(QStringLiteral("KPFire"), QStringLiteral("Y"));
    // The two dash rows give one separator line and one page break between them. With KPFire on, a
    // caret at the start of the remark or of the name keeps a row off the ticket, so neither 湯 nor
    // 隱藏 may appear.
    rows({{"牛肉麵", "", 120, 2, 240, "", ""},
          {"---", "", 0, 0, 0, "", ""},
          {"炒飯", "", 90, 1, 90, "", ""},
          {"------", "", 0, 0, 0, "", ""},
          {"湯", "", 30, 1, 30, "", "^稍後"},
          {"^隱藏", "", 30, 1, 30, "", ""}});
    ASSERT_TRUE(print58());
    const QString text = all();
    EXPECT_EQ(frmTMSlip::instance().vsp->record().pageCount, 2);
    EXPECT_TRUE(text.contains(QStringLiteral("\"      (續次頁)\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"熱炒單-0001  A-7 (續)\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("湯")));
    EXPECT_FALSE(text.contains(QStringLiteral("隱藏")));
    EXPECT_TRUE(text.contains(QStringLiteral("line (100,")));  // the separator, indented
    // Two pages still ring only once.
    EXPECT_EQ(text.count(QStringLiteral("\"control\"")), 1);   // the buzzer
    EXPECT_FALSE(text.contains(QStringLiteral("3680")));       // 58 mm rules

    const struct {
        QString noBell, printer;
        bool rings;
    } bells[] = {{"Y", "K1", false}, {"", "CPrinter", false}, {"", "K1", true}};
    // The second printer has to be both configured and listed as installed, otherwise the job
    // would be refused before the buzzer is decided.
    platform::Printers::configure(QStringLiteral("CPrinter"), path(QStringLiteral("c.txt")), QStringLiteral("record"));
    platform::Printers::setTestPrinters({kListPrinter, QStringLiteral("CPrinter")});
    // The buzzer is silenced by chkNoBell or by the printer named CPrinter. NoBell must read true
    // after every job, including the one that rang.
    for (const auto& c : bells) {
        userValue(QStringLiteral("chkNoBell"), c.noBell);
        ASSERT_TRUE(print58(c.printer));
        EXPECT_EQ(all().contains(QStringLiteral("\"control\"")), c.rings) << c.printer.toStdString();
        EXPECT_TRUE(frmTMSlip::instance().NoBell);
    }
}

TEST_P(ListTicket58Test, RedTitlesAndTakeAwayInk)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print58());
    EXPECT_FALSE(all().contains(QStringLiteral("RED")));
    userValue(QStringLiteral("chkPrintKPortRED"), QStringLiteral("Y"));
    ASSERT_TRUE(print58());
    // This switch colours text on the ticket but does not print the marker line, which belongs to
    // the tickets that are red as a whole.
    EXPECT_TRUE(all().contains(QStringLiteral("\"Arial\" 12 c255"))) << all().toStdString();
    EXPECT_FALSE(all().contains(QStringLiteral("<RED>")));
    // Cleared so that the red in the next steps can come only from the take-away parameter or the
    // area.
    userValue(QStringLiteral("chkPrintKPortRED"), QString());
    // A take-away order in red: the marker line, then red to the end.
    param(QStringLiteral("KPTakeOutRED"), QStringLiteral("Y"));
    // Area 90 is treated as take-away here.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET AreaNo = 90"));
    ASSERT_TRUE(print58());
    EXPECT_TRUE(all().contains(QStringLiteral("\"<RED>\""))) << all().toStdString();
    // The area's own ink.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET AreaNo = 3"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TBLAREA (AreaNo, AreaName, Remark) VALUES ('3', '包廂', 'RED')"));
    ASSERT_TRUE(print58());
    EXPECT_TRUE(all().contains(QStringLiteral("\"<RED>\"")));
    // The next ticket starts in black again.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET AreaNo = 1"));
    // All jobs share one form instance, so ink left over from the previous ticket would show up
    // here.
    ASSERT_TRUE(print58());
    EXPECT_FALSE(all().contains(QStringLiteral("c255")));
}

TEST_P(ListTicket58Test, FailedQueryOrPrintAnswersFalseAndEndsTheDocument)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    // A grouped item set that cannot be read: the ticket ends, without rows.
    param(QStringLiteral("KPSortByType"), QStringLiteral("Y"));
    // Sorting by type makes the item query read MENUITEM, so dropping that table breaks the query
    // after the ticket has been opened.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE MENUITEM"));
    EXPECT_FALSE(print58());
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("PrintList58")));
    // The call answers false, yet the opened document is still finished and sent, with its closing
    // line counting 0 items.
    EXPECT_EQ(documentsPrinted(), 1);
    EXPECT_FALSE(all().contains(QStringLiteral("牛肉麵")));
    EXPECT_TRUE(all().contains(QStringLiteral("[共0項]")));

    // A printer that does not take the document.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
    platform::Printers::configure(kListPrinter, path(QStringLiteral("missing/k1.txt")), QStringLiteral("record"));
    EXPECT_FALSE(print58());
    EXPECT_FALSE(frmTMSlip::instance().vsp->IsDocOpen());
    // The form is free for the next job.
    platform::Printers::configure(kListPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
    EXPECT_TRUE(print58());

    // Item rows that cannot be read are no empty batch: False, said in the log.
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE ORDERI"));
    EXPECT_FALSE(print58());
    EXPECT_TRUE(activityLog().contains(QStringLiteral("無法讀取點單明細檔:A-7/12:30:45")));
}

TEST_P(ListTicket58Test, AJobAskedForWhileAnotherRunsIsRefused)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    frmTMSlip& form = loadedForm();
    // Takes the form as a running job would. The three print methods check the same flag, and each
    // refusal writes one log line, hence the count of 3.
    ASSERT_TRUE(form.beginJob());
    EXPECT_FALSE(form.PrintList58("A-7", "12:30:45", "K", kListPrinter, "N", "N", false));
    EXPECT_FALSE(form.PrintListItem("A-7", "12:30:45", "K", kListPrinter, "Y", "N", false));
    EXPECT_FALSE(form.PrintKListBrask("A-7", "12:30:45", kListPrinter));
    EXPECT_TRUE(form.jobRunning());  // the running job keeps the form
    // Has to come before the last print, which would otherwise be refused as well.
    form.endJob();
    EXPECT_EQ(documentsPrinted(), 0);
    EXPECT_EQ(activityLog().count(QStringLiteral("另一張單列印中")), 3);
    EXPECT_TRUE(print58());
}

TEST_P(ListTicket58Test, TicketAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "one engine is enough for the picture";
    // One ticket that brings together a remark, a modifier, a market price and a return.
    rows({{"牛肉麵", "", 120, 2, 240, "", "少辣"}, {"加辣", "A1", 0, 1, 0, "", ""},
          {"龍蝦", "", 880, 1, 880, "時價", ""}, {"炒飯", "", 90, -1, -90, "", ""}});
    // The printer name is supplied by expectPdf, and the other arguments keep their defaults.
    expectPdf(QStringLiteral("list_ticket_58mm.pdf"), [](const QString& printer) { return print58(printer); });
}

// Runs every test above once per engine, with engineName supplying the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, ListTicket58Test, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
