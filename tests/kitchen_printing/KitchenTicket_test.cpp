// The kitchen ticket drivers on both engines: refusals, numbers and titles,
// the order ticket's selection modes, item lines, continuation and totals
// through the recording back end on 80 mm and 58 mm paper, delayed printing
// with the fixed clock, and each ticket once as PDF.
#include "ListTicketFixture.h"
#include "PseudoTerminal.h"
#include "ScriptedOutputQueue.h"

#include <Clock.h>
#include <Cp950.h>
#include <KitchenTicketDelay.h>
#include <Paths.h>
#include <TestSupport.h>

#include <unistd.h>

namespace testsupport {
namespace {

using Row = ListRow;

// The kitchen batch of the list tickets (order A-7 at table 5, port K), with
// the delay queue empty and the clock fixed at 08:50 of the business day.
class KitchenTicketTest : public ListTicketTest {
protected:
    void SetUp() override
    {
        ListTicketTest::SetUp();
        if (!storeReady())
            return;
        fdQM3::gKPDelay.clear();
        platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(8, 50)));
    }
    void TearDown() override
    {
        platform::Clock::useSystemTime();
        fdQM3::gKPDelay.clear();
        ListTicketTest::TearDown();
    }

    static void head(const QString& orderPID, const QString& tblName, int custTotal, const QString& storeID,
                     const QString& remark, int areaNo = 1)
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CustTotal, CheckNo, StoreID, Remark) "
                           "VALUES (?, ?, 1, ?, ?, '1', ?, ?)"),
            {orderPID, areaNo, tblName, custTotal, storeID, remark});
    }
    static bool print80(const QString& list = QStringLiteral("Y"), const QString& noSort = QString())
    {
        return loadedForm().PrintKPort(QStringLiteral("A-7"), QStringLiteral("12:30:45"), QStringLiteral("K"), kPrinter,
                                       list, QStringLiteral("N"), false, noSort);
    }
    static void userKPortForm() { userValue(QStringLiteral("KPortFORM"), QStringLiteral("Y")); }
    long delayRows() const
    {
        return basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) AS n FROM KPDelayLog")).value(0).toLongLong();
    }
    static long claimRows()
    {
        return basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) AS n FROM KPDelayClaim")).value(0).toLongLong();
    }
    // The store again after it was lost.
    void reconnect() const
    {
        basADODB::gCnn = platform::AdoConnection();
        ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn));
        basADODB::SetDBType(basADODB::gCnn, database.connectionText);
    }
};

// A station of its own process on the test's store, the printer K1 into the
// given file, the clock at the given time ("HH:mm") of 2024/05/13.
frmTMSlip& delayStation(const QStringList& arguments)
{
    frmTMSlip& form = childStation(arguments, QStringLiteral("K1"), QDate(2024, 5, 13), QStringLiteral("HH:mm"));
    form.Form_Load();
    return form;
}

TEST_P(KitchenTicketTest, RefusalsPrintNothingAndSayWhy)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    const struct {
        QString printer, orderPID, logLine;
    } cases[] = {
        {"", "A-7", "廚房印表機設定錯誤(pvPrinter), 無法列印:\r\n"},
        {"K9", "A-7", "廚房印表機尚未安裝(pvPrinter), 無法列印:K9"},
        {"K1", "Z-1", "無法讀取點單主檔:Z-1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(loadedForm().PrintKPort(c.orderPID, "12:30:45", "K", c.printer, "Y", "Y", false));
        EXPECT_TRUE(activityLog().contains(c.logLine)) << c.logLine.toStdString();
    }
    EXPECT_TRUE(lines().isEmpty() || !lines().join(u'\n').contains(u"熱炒"));
}

TEST_P(KitchenTicketTest, NumbersAndTitles)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print80(QStringLiteral("N")));  // nothing printed, a number drawn all the same
    EXPECT_EQ(frmTMSlip::instance().KPortSlipNo, u"1");
    ASSERT_TRUE(print80());
    EXPECT_EQ(frmTMSlip::instance().KPortSlipNo, u"2");
    EXPECT_EQ(frmTMSlip::instance().TicketTitle, u"熱炒出菜單-0002");
    EXPECT_EQ(frmTMSlip::instance().vsp->record().docName, u"[出單機_K1][部門_熱炒][桌次_A-7] 總單號:0002");
    EXPECT_TRUE(lines().join(u'\n').contains(QStringLiteral("K1     熱炒出菜單-0002")));

    // A reprint keeps its mark and draws no number.
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = '0012'"));
    const struct {
        QString hide, kpType, title;
    } reprints[] = {
        {"N", "K", "熱炒補印單-0012"}, {"P", "K", "熱炒出菜單-C12"}, {"Y", "K", "熱炒出菜單"}, {"N", "AK", "AK出菜單-0012"},
    };
    for (const auto& c : reprints) {
        fdQM3::gHideTimeMark = c.hide;
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET RefKPType = ?"), {c.kpType});
        ASSERT_TRUE(print80());
        EXPECT_EQ(frmTMSlip::instance().TicketTitle, c.title);
        EXPECT_EQ(frmTMSlip::instance().KPortSlipNo, u"12");
    }
    // A long port numbers under its last four characters and YYMMDD + "KP".
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = '', KPort = 'KITCH5', RefKPType = 'K'"));
    fdQM3::gHideTimeMark = QStringLiteral("N");
    ASSERT_TRUE(loadedForm().PrintKPort("A-7", "12:30:45", "KITCH5", kPrinter, "Y", "N", false));
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM xxNO WHERE NoCode = 'TCH5' AND NoBy = '240513KP'"))
                  .value(0).toInt(), 1);
}

// A batch whose ticket number cannot be drawn prints neither the ticket nor
// its dish slips: the caller hears False and may send it again.
TEST_P(KitchenTicketTest, ANumberThatCannotBeDrawnPrintsNothing)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    for (const bool wide : {true, false}) {
        frmTMSlip& form = loadedForm();
        const bool printed = wide ? form.PrintKPort("A-7", "12:30:45", "K", kPrinter, "Y", "Y", false)
                                  : form.PrintKPort58("A-7", "12:30:45", "K", kPrinter, "Y", "Y", false);
        EXPECT_FALSE(printed);
        EXPECT_EQ(form.KPortSlipNo, u"0");
        EXPECT_FALSE(form.jobRunning());
    }
    EXPECT_TRUE(readText(QStringLiteral("k1.txt")).isEmpty());
    EXPECT_TRUE(activityLog().contains(QStringLiteral("編號程序錯誤-KPort:K"))) << activityLog().toStdString();
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE KSMark <> ''")).value(0).toInt(), 0);
}

TEST_P(KitchenTicketTest, SelectionModesChooseAndGroupTheRows)
{
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName) VALUES (10, 2, '牛肉麵'), (10, 1, '炒飯')"));
    rows({{"牛肉麵", "", 120, 1, 120, "", ""},
          {"炒飯", "", 90, 1, 90, "", ""},
          {"牛肉麵", "", 120, 2, 240, "", ""},
          {"湯", "", 30, 1, 30, "", "", 5, "PKO"}});
    param(QStringLiteral("KPUseKO"), QStringLiteral("Y"));
    const struct {
        QString mode, noSort;
        QStringList expected;
    } cases[] = {
        {"", "", {"[\"牛肉麵\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"2\"]", "[\"湯\", \"1\"]"}},
        {"ITEM", "", {"[\"牛肉麵\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"2\"]", "[\"湯\", \"1\"]"}},
        {"Y", "", {"[\"湯\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"3\"]"}},
        {"JX", "", {"[\"湯\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"3\"]"}},
        {"NAME", "", {"[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"3\"]"}},
        {"NAME", "Y", {"[\"牛肉麵\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"2\"]", "[\"湯\", \"1\"]"}},
        {"G", "", {"[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"3\"]"}},
        {"II", "", {"[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"3\"]"}},
        {"S", "", {"[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"1\"]", "[\"牛肉麵\", \"2\"]"}},
        {"T", "", {"[\"牛肉麵\", \"1\"]", "[\"炒飯\", \"1\"]", "[\"牛肉麵\", \"2\"]"}},
    };
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'KPSortByType'"));
        if (!c.mode.isEmpty())
            param(QStringLiteral("KPSortByType"), c.mode);
        ASSERT_TRUE(print80(QStringLiteral("Y"), c.noSort));
        QStringList got = tableRows(QStringLiteral("<3000|<650"));
        got.removeFirst();  // the column heads
        EXPECT_EQ(got, c.expected) << c.mode.toStdString() << "/" << c.noSort.toStdString() << "\n"
                                   << got.join(u'\n').toStdString();
    }
}

TEST_P(KitchenTicketTest, ItemLinesCarryTheirMarksModifiersAndRedInk)
{
    const struct {
        QString what;
        QList<Row> items;
        QStringList settings;  // ParamID=Value
        QStringList expected;  // table rows after the heads
        bool red;
    } cases[] = {
        {"modifiers gathered", {{"牛肉麵", "", 120, 1, 120, "", ""}, {"加辣", "A1", 0, 1, 0, "", ""}, {"去冰", "T1", 0, 2, 0, "", "少"}},
         {}, {"[\"牛肉麵\", \"1\"]", "[\"\", \"-加辣 去冰*2-少 \", \"\"]"}, false},
        {"modifiers each on a line", {{"牛肉麵", "", 120, 1, 120, "", ""}, {"加辣", "A1", 0, 1, 0, "", ""}, {"去冰", "A1", 0, 1, 0, "", ""}},
         {"KPSlipA1Line=Y"}, {"[\"牛肉麵\", \"1\"]", "[\"\", \"-加辣 \", \"\"]", "[\"\", \"-去冰 \", \"\"]"}, false},
        {"modifier first", {{"加辣", "A1", 0, 1, 0, "", ""}}, {}, {"[\" -(加辣)\", \"1\"]"}, false},
        {"returned", {{"牛肉麵", "", 120, -2, -240, "", "少辣"}}, {}, {"[\"牛肉麵<少辣> 退2份\", \"退\"]"}, true},
        {"urgent", {{"牛肉麵", "", 0, 0, 0, "", ""}}, {}, {"[\"牛肉麵 0份\", \"快\"]"}, true},
        {"free", {{"牛肉麵", "", 120, 1, 0, "", "加麵"}}, {}, {"[\"牛肉麵[招] -[加麵]\", \"1\"]"}, false},
        {"size caption dropped", {{"牛肉麵(大)", "", 120, 1, 120, "小", ""}}, {}, {"[\"牛肉麵(大)\", \"1\"]"}, false},
        {"market price", {{"龍蝦", "", 880, 1, 880, "時價", ""}}, {}, {"[\"龍蝦-時價(880)\", \"1\"]"}, false},
        {"set part", {{"套餐", "S1", 300, 1, 300, "", ""}, {"白飯", "S2", 0, 1, 0, "", ""}}, {},
         {"[\"套餐\", \"1\"]", "[\" -白飯\", \"1\"]"}, false},
        {"red by name", {{"牛肉麵!R", "", 120, 1, 120, "", ""}}, {}, {"[\"牛肉麵!R\", \"1\"]"}, true},
        {"red by quantity", {{"牛肉麵", "", 120, 2, 240, "", ""}}, {"KPItemRed2=Y"}, {"[\"牛肉麵\", \"2\"]"}, true},
        {"served later left out", {{"牛肉麵", "", 120, 1, 120, "", "餐後上"}, {"炒飯", "", 90, 1, 90, "", ""}},
         {"KPScanWait20m=Y"}, {"[\"炒飯\", \"1\"]"}, false},
    };
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        for (const QString& s : c.settings)
            param(s.section(u'=', 0, 0), s.section(u'=', 1));
        rows(c.items);
        ASSERT_TRUE(print80());
        QStringList got = tableRows(QStringLiteral("<3000|<650"));
        got.removeFirst();
        got += tableRows(QStringLiteral("<150|<3400|100")) + tableRows(QStringLiteral("<200|<3100|350"));
        EXPECT_EQ(got, c.expected) << c.what.toStdString() << "\n" << got.join(u'\n').toStdString();
        const QString all = lines().join(u'\n');
        EXPECT_EQ(all.contains(QStringLiteral("\"8 cpi (RED)\" 12")), c.red) << c.what.toStdString();
        if (c.red) {  // back to black before the next row
            EXPECT_TRUE(all.contains(QStringLiteral("\"8 cpi\" 12 c0"))) << c.what.toStdString();
        }
    }
    EXPECT_TRUE(activityLog().contains(QStringLiteral("SKIP(SCanWait20m): 牛肉麵")));
}

TEST_P(KitchenTicketTest, PageBreakSeparatorAndTotals)
{
    rows({{"牛肉麵", "", 120, 2, 240, "", ""},
          {"---", "", 0, 0, 0, "", ""},
          {"炒飯", "", 90, 1, 90, "", ""},
          {"------", "", 0, 0, 0, "", ""},
          {"湯", "", 30, 0.5, 15, "", ""}});
    ASSERT_TRUE(print80());
    const QString all = lines().join(u'\n');
    EXPECT_EQ(frmTMSlip::instance().vsp->record().pageCount, 2);
    EXPECT_TRUE(all.contains(QStringLiteral("\"      (續次頁)\"")));
    EXPECT_TRUE(all.contains(QStringLiteral("\"熱炒出菜單-0001  A-7 (續)\"")));
    EXPECT_TRUE(all.contains(QStringLiteral("\"[共3.5項]        人數: 4\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("\"control\"")));  // the buzzer, once
    EXPECT_EQ(all.count(QStringLiteral("\"C\"")), 1);
    EXPECT_TRUE(frmTMSlip::instance().NoBell);

    // The buzzer switched off for this user: no "C".
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"), QStringLiteral("Y"));
    ASSERT_TRUE(print80());
    EXPECT_FALSE(lines().join(u'\n').contains(QStringLiteral("\"control\"")));
}

TEST_P(KitchenTicketTest, FiftyEightMillimetreTicketUsesItsOwnWidths)
{
    userKPortForm();
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}, {"加辣", "A1", 0, 1, 0, "", ""}});
    ASSERT_TRUE(loadedForm().PrintKPort58("A-7", "12:30:45", "K", kPrinter, "Y", "N", false));
    const QString all = lines().join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("\"<1400|^550|>750\" [\"      品名\", \"數\", \"金額\"]"))) << all.toStdString();
    EXPECT_EQ(tableRows(QStringLiteral("<1500|^550|>650")), QStringList{"[\"牛肉麵\", \"1\", \"120\"]"});
    EXPECT_EQ(tableRows(QStringLiteral("<200|<2300|200")), QStringList{"[\"\", \"-加辣 \", \"\"]"});
    EXPECT_TRUE(all.contains(QStringLiteral("\"點單: U07       \""))) << all.toStdString();  // two lines on 58 mm
    EXPECT_TRUE(all.contains(QStringLiteral("\"時間: 05/13  12:30\"")));
    EXPECT_FALSE(all.contains(QStringLiteral("3680")));
}

TEST_P(KitchenTicketTest, DelayedTicketIsQueuedPrintedWhenDueAndOnlyOnce)
{
    fdQM3::gKPDelay = QStringLiteral("TO");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@15'"));
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print80());
    platform::AdoRecordset queued = basADODB::gCnn.execute(QStringLiteral("SELECT * FROM KPDelayLog"));
    ASSERT_FALSE(queued.eof());
    EXPECT_EQ(queued.value(QStringLiteral("DoTime")).toString(), u"240513_0905");
    EXPECT_EQ(queued.value(QStringLiteral("KPortType")).toString(), u"EPSONTM");
    EXPECT_TRUE(activityLog().contains(QStringLiteral("KPDelay:@15")));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("延單處理:A-7/12:30:45/K/K1")));
    EXPECT_TRUE(frmTMSlip::instance().KPortSlipNo.isEmpty() || frmTMSlip::instance().KPortSlipNo != u"1");

    // The program restarts before the ticket is due: the queue is in the database.
    basADODB::gCnn = platform::AdoConnection();
    ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn));
    basADODB::SetDBType(basADODB::gCnn, database.connectionText);

    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(9, 4)));
    EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0);
    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(9, 5)));
    EXPECT_EQ(printDueDelayedTickets(loadedForm()), 1);
    EXPECT_EQ(frmTMSlip::instance().TicketTitle, u"熱炒出菜單-0001");  // printed, not queued again
    EXPECT_EQ(delayRows(), 1);
    EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0);  // never twice

    // Off, no "@", "@0", "@" alone: printed at once.
    for (const QString& storeID : QStringList{"15", "@0", "@", "@ab"}) {
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = ?"), {storeID});
        ASSERT_TRUE(print80());
        EXPECT_EQ(delayRows(), 1) << storeID.toStdString();
    }
    // A delay across midnight moves the date.
    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(23, 50)));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@20'"));
    ASSERT_TRUE(print80());
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT DoTime FROM KPDelayLog ORDER BY RNo DESC")).value(0).toString(),
              u"240514_0010");
}

// The printer of a delayed ticket holds its flow control (out of paper): the
// ticket goes into the serial line's output queue and stays there. It is not
// done: the queued bytes are discarded and the ticket prints, whole, at the
// next round once the printer reads again.
TEST_P(KitchenTicketTest, ADelayedTicketThatStaysInTheLinesQueueIsNotDone)
{
    fdQM3::gKPDelay = QStringLiteral("TO");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@15'"));
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print80());
    PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    platform::Printers::configure(kPrinter, printer.devicePath(), QStringLiteral("escpos"));
    const auto doFlag = [] {
        return basADODB::gCnn.execute(QStringLiteral("SELECT DoFlag FROM KPDelayLog")).value(0).toString();
    };

    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(9, 5)));
    {
        ScriptedOutputQueue queue(printer.devicePath(), ScriptedOutputQueue::held());
        EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0);
        EXPECT_EQ(queue.discarded, QStringList{printer.devicePath()});
    }
    EXPECT_EQ(doFlag(), QString()) << "due again";
    EXPECT_TRUE(activityLog().contains(QStringLiteral("延單列印失敗, 稍後再印:A-7/12:30:45")));
    printer.read(1 << 16, 200);

    EXPECT_EQ(printDueDelayedTickets(loadedForm()), 1);
    EXPECT_EQ(doFlag(), u"Y");
    EXPECT_TRUE(printer.read(1 << 16, 500).contains(platform::Cp950::encode(QStringLiteral("牛肉麵"))));
}

// The program that printed a delayed ticket dies after claiming it and
// before its printer took it: the ticket prints, once, from a station that
// has reached the store for two minutes since. The claim's time and its
// expiry are the store's clock: no station takes another's fresh claim,
// whichever of them has a clock hours ahead. The store then goes away for
// three minutes: right after, the claim is old, but a station that was cut
// off too cannot tell its program ended from one that has not reached the
// store yet, and waits two minutes of rounds before it prints the ticket.
const bool delayedChildRegistered =
    registerChildRoutine(QStringLiteral("claimDelayedTicketThenDie"), [](const QStringList& arguments) {
        frmTMSlip& form = delayStation(arguments);
        QObject::connect(form.vsp, &platform::PrintDocument::endDocument, [] { _exit(3); });
        printDueDelayedTickets(form);
        return 2;  // not reached: the print ended the process
    });

// Another station's release of the delayed queue: its first round ("first"),
// or those of a station that has reached the store for over two minutes;
// the exit code is how many batches it printed.
const bool releaseChildRegistered =
    registerChildRoutine(QStringLiteral("releaseDelayedTickets"), [](const QStringList& arguments) {
        frmTMSlip& form = delayStation(arguments);
        if (arguments.value(4) == u"first")
            return printDueDelayedTickets(form);
        return roundsForTwoMinutes([&] { return printDueDelayedTickets(form); });
    });

TEST_P(KitchenTicketTest, ADelayedTicketClaimedByAProgramThatDiedPrintsOnce)
{
    fdQM3::gKPDelay = QStringLiteral("TO");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@15'"));
    const struct {
        const char* what;
        QString claimedAt, otherStation;  // the two stations' clocks
    } stations[] = {
        {"the other station's clock runs hours ahead", "09:05", "13:06"},
        {"the claiming station's clock runs hours behind", "05:05", "09:06"},
    };
    const auto rounds = [] { return roundsForTwoMinutes([] { return printDueDelayedTickets(loadedForm()); }); };
    for (const auto& station : stations) {
        SCOPED_TRACE(station.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM KPDelayLog"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM KPDelayClaim"));
        rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
        ASSERT_TRUE(print80());
        basADODB::gCnn.execute(QStringLiteral("UPDATE KPDelayLog SET DoTime = '240513_0000'"));  // due for both
        ASSERT_EQ(runChild(QStringLiteral("claimDelayedTicketThenDie"), {folder.path(), database.connectionText,
                                                                         path(QStringLiteral("child.txt")), station.claimedAt}),
                  3);

        platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime::fromString(station.otherStation, QStringLiteral("HH:mm"))));
        EXPECT_EQ(rounds(), 0) << "a fresh claim is another program's";
        basADODB::gCnn.close();
        EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0);
        reconnect();
        basADODB::gCnn.execute(QStringLiteral("UPDATE KPDelayClaim SET ClaimedAt = ClaimedAt - 180"));
        EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0) << "the first round after the outage";
        EXPECT_EQ(rounds(), 1) << "two minutes of rounds later the claim is free";
        EXPECT_EQ(rounds(), 0) << "never twice";
        EXPECT_EQ(claimRows(), 0);
    }
}

// The store is lost in the instant between the printer taking a delayed
// batch and its done mark, and stays away longer than a claim lives. The
// mark is kept; another station's first round after the store came back
// finds the claim old and leaves it; the next round writes the mark, and no
// station prints the batch again, however long its rounds go on.
TEST_P(KitchenTicketTest, ADoneMarkTheStoreDidNotTakeIsWrittenByTheNextRound)
{
    fdQM3::gKPDelay = QStringLiteral("TO");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@15'"));
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    ASSERT_TRUE(print80());
    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(9, 5)));
    frmTMSlip& form = loadedForm();
    const int before = documentsPrinted();
    const auto hook = QObject::connect(form.vsp, &platform::PrintDocument::endDocument, [] { basADODB::gCnn.close(); });
    EXPECT_EQ(printDueDelayedTickets(form), 1);
    QObject::disconnect(hook);
    EXPECT_TRUE(activityLog().contains(QStringLiteral("延單已印, 資料庫未能記錄, 稍後再記:A-7/12:30:45")));

    reconnect();
    basADODB::gCnn.execute(QStringLiteral("UPDATE KPDelayClaim SET ClaimedAt = ClaimedAt - 180"));
    const QStringList otherStation = {folder.path(), database.connectionText, path(QStringLiteral("other.txt")),
                                      QStringLiteral("09:08")};
    EXPECT_EQ(runChild(QStringLiteral("releaseDelayedTickets"), otherStation + QStringList{QStringLiteral("first")}), 0);
    EXPECT_EQ(printDueDelayedTickets(form), 0);
    EXPECT_EQ(documentsPrinted(), before + 1);
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT DoFlag FROM KPDelayLog")).value(0).toString(), u"Y");
    EXPECT_TRUE(form.printRecords.isEmpty());
    EXPECT_EQ(runChild(QStringLiteral("releaseDelayedTickets"), otherStation), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.txt"))));
    EXPECT_EQ(claimRows(), 0);
}

// Many delayed batches, one refused by its printer first: once all are
// printed, no claim is left behind.
TEST_P(KitchenTicketTest, PrintedDelayedBatchesLeaveNoClaimsBehind)
{
    constexpr int kBatches = 40;
    fdQM3::gKPDelay = QStringLiteral("TO");
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET StoreID = '@15'"));
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    for (int batch = 0; batch < kBatches; ++batch)
        ASSERT_TRUE(print80());
    ASSERT_EQ(delayRows(), kBatches);
    platform::Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(9, 5)));
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // takes nothing
    EXPECT_EQ(printDueDelayedTickets(loadedForm()), 0);
    platform::Printers::configure(kPrinter, path(QStringLiteral("k1.txt")), QStringLiteral("record"));
    EXPECT_EQ(printDueDelayedTickets(loadedForm()), kBatches);
    EXPECT_EQ(documentsPrinted(), kBatches);
    EXPECT_EQ(claimRows(), 0);
}

// Each ticket kind once as PDF (in SCREENSHOT_DIR when set).
// KPPrintESC "Y": the 80 mm driver hands the batch to the ESC/POS ticket,
// which takes the form's job guard itself, so the driver must not hold it:
// the ticket prints as raw records under its drawn number, nothing is
// refused, and the guard is free afterwards.
TEST_P(KitchenTicketTest, TheEscPosSettingHandsTheBatchToTheEscPosTicket)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}});
    param(QStringLiteral("KPPrintESC"), QStringLiteral("Y"));
    ASSERT_TRUE(print80());
    const QString printed = lines().join(u'\n');
    EXPECT_TRUE(printed.contains(QStringLiteral(" raw "))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("\"<2750|^900;\""))) << printed.toStdString();
    EXPECT_FALSE(activityLog().contains(QStringLiteral("另一張單列印中"))) << activityLog().toStdString();
    EXPECT_EQ(frmTMSlip::instance().KPortSlipNo, u"1");
    EXPECT_FALSE(frmTMSlip::instance().jobRunning());
}

// pvPrintItem "Y": after the ticket the driver runs the real per-dish slip
// pass: one slip per dish on the printer, each row stamped with its slip's
// number once the slip was accepted, and the guard free afterwards.
TEST_P(KitchenTicketTest, PrintItemRunsTheDishSlipPass)
{
    rows({{"牛肉麵", "", 120, 1, 120, "", ""}, {"炒飯", "", 80, 1, 80, "", ""}});
    ASSERT_TRUE(loadedForm().PrintKPort(QStringLiteral("A-7"), QStringLiteral("12:30:45"), QStringLiteral("K"), kPrinter,
                                        QStringLiteral("Y"), QStringLiteral("Y"), false));
    const QString printed = readText(QStringLiteral("k1.txt"));
    EXPECT_TRUE(printed.contains(QStringLiteral("總單號:0001"))) << printed.toStdString();
    for (const QString& slip : {QStringLiteral("菜條號: 0001"), QStringLiteral("菜條號: 0002")})
        EXPECT_TRUE(printed.contains(slip)) << slip.toStdString() << "\n" << printed.toStdString();
    platform::AdoRecordset marks =
        basADODB::gCnn.execute(QStringLiteral("SELECT ItemName, KSMark FROM ORDERI ORDER BY ListNo"));
    QStringList stamped;
    for (; !marks.eof(); marks.moveNext())
        stamped << marks.value(QStringLiteral("ItemName")).toString() + u'=' + marks.value(QStringLiteral("KSMark")).toString();
    EXPECT_EQ(stamped, (QStringList{QStringLiteral("牛肉麵=0001"), QStringLiteral("炒飯=0002")}));
    EXPECT_FALSE(activityLog().contains(QStringLiteral("另一張單列印中"))) << activityLog().toStdString();
    EXPECT_FALSE(frmTMSlip::instance().jobRunning());
}

TEST_P(KitchenTicketTest, TicketsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "one engine is enough for the pictures";
    rows({{"牛肉麵", "", 120, 2, 240, "", "少辣"}, {"加辣", "A1", 0, 1, 0, "", ""},
          {"龍蝦", "", 880, 1, 880, "時價", ""}, {"炒飯", "", 90, -1, -90, "", ""}});
    const QString folder = qEnvironmentVariable("SCREENSHOT_DIR", path(QStringLiteral("pdf")));
    QDir().mkpath(folder);
    for (const bool narrow : {false, true}) {
        const QString pdf = folder + (narrow ? QStringLiteral("/kitchen_ticket_58mm.pdf") : QStringLiteral("/kitchen_ticket_80mm.pdf"));
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({kPrinter, QStringLiteral("PDF")});
        frmTMSlip& form = loadedForm();
        ASSERT_TRUE(narrow ? form.PrintKPort58("A-7", "12:30:45", "K", "PDF", "Y", "N", false)
                           : form.PrintKPort("A-7", "12:30:45", "K", "PDF", "Y", "N", false));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KitchenTicketTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
