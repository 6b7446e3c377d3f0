// The KDS dish slip on both engines: the slip of the worked example operation
// by operation, the sums of a dish's lines (voids off their own line only),
// which rows count, the running numbers per port and business day in both
// key forms, that only a slip on paper stamps its rows, that the store is
// free while a slip prints, that a slip whose record was lost prints again
// only when its program ended, once, as first drawn (never while its screen
// runs on, however long the store was away), and that printed slips leave
// no rows behind.
#include "ReceiptFormFixture.h"

#include <Clock.h>
#include <Cp950.h>
#include <Paths.h>
#include <PseudoTerminal.h>
#include <StationClaims.h>
#include <TestSupport.h>

#include <QTimer>

namespace testsupport {
namespace {

const QString kKdsPrinter = QStringLiteral("KDS廚房");

void setBusinessDay(const QString& day)
{
    fdQM3::gOPDATE = day;
    fdQM3::gOPDateKey = QString(day).remove(u'/');
}

// A control screen of its own process on the test's store: the program
// folder, the store, the KDS printer into the given file, the clock at the
// given time of the business day 2024/05/06.
frmTMSlip& kdsStation(const QStringList& arguments)
{
    frmTMSlip& form = childStation(arguments, kKdsPrinter, QDate(2024, 5, 6), QStringLiteral("HH:mm:ss"));
    setBusinessDay(QStringLiteral("2024/05/06"));
    fdQM3::gKPFontSize = 14;
    form.Form_Load();
    return form;
}

// Prints the slip of 牛肉麵 on P1 while the store is lost in the instant
// between the printer taking it and its record, then ends: 0 when the slip
// printed.
const bool slipThenEndRegistered =
    registerChildRoutine(QStringLiteral("kdsSlipThenEndBeforeItsRecord"), [](const QStringList& arguments) {
        frmTMSlip& form = kdsStation(arguments);
        QObject::connect(form.vsp, &platform::PrintDocument::endDocument, [] { basADODB::gCnn.close(); });
        QVariant slipNo;
        const bool printed =
            form.PrintKDSitem(QStringLiteral("牛肉麵"), 1, 999, QStringLiteral("P1"), kKdsPrinter, QString(), QString(), slipNo)
                .toBool();
        return printed && slipNo.toString() == u"0001" ? 0 : 1;
    });

// Another control screen's refreshes: its first one ("first"), or those of
// a screen that has reached the store for over two minutes ("running"); the
// exit code is how many slips left unprinted it printed.
const bool finishRegistered = registerChildRoutine(QStringLiteral("finishKdsSlips"), [](const QStringList& arguments) {
    frmTMSlip& form = kdsStation(arguments);
    if (arguments.value(4) == u"first")
        return form.finishKdsSlips();
    return roundsForTwoMinutes([&] { return form.finishKdsSlips(); });
});

struct Row {
    int rNo;
    QString itemName;
    double qty;
    QString delMark, priceCap, remark, servType;
    double price = 100;
    QString kport = QStringLiteral("P1");
    QString ksMark = {};       // empty: NULL
    QString updDate = {};      // empty: NULL
    QString itemType = QStringLiteral("S1");
};

class KdsDishSlipTest : public ReceiptFormTest {
protected:
    // The KDS station's printer, the only one installed.
    static inline const QString kPrinter = kKdsPrinter;

    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        platform::Printers::configure(kPrinter, path(QStringLiteral("kds.txt")), QStringLiteral("record"));
        platform::Printers::setTestPrinters({kPrinter});
        setBusinessDay(QStringLiteral("2024/05/06"));
        fdQM3::gKPFontSize = 14;
        fdQM3::gCustApp.clear();
        removeUserValues({"KPortFORM", "chkNoBell"});
    }

    // The store again after it was lost.
    void reconnect()
    {
        basADODB::gCnn = platform::AdoConnection();
        ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn));
        basADODB::SetDBType(basADODB::gCnn, database.connectionText);
    }

    // Ten minutes pass on the store's clock: every slip's claim has expired.
    static void ageClaims()
    {
        basADODB::gCnn.execute(QStringLiteral("UPDATE KdsSlip SET ClaimedAt = ClaimedAt - 600"));
    }

    static void insert(const QList<Row>& rows)
    {
        for (const Row& r : rows) {
            basADODB::gCnn.execute(
                QStringLiteral("INSERT INTO ORDERI (RNo, OrderPID, TblName, ItemName, ItemType, RefKPType, Price, "
                               "PriceCap, ServType, Remark, Qty, DelMark, KPort, KSMark, UpdDate) "
                               "VALUES (?, 'A-1', '5', ?, ?, 'KDS', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.rNo, r.itemName, r.itemType, r.price, r.priceCap, r.servType, r.remark, r.qty, r.delMark, r.kport,
                 r.ksMark.isEmpty() ? QVariant() : QVariant(r.ksMark),
                 r.updDate.isEmpty() ? QVariant() : QVariant(r.updDate)});
        }
    }

    static QVariant print(const QString& dish, const QString& kport, QVariant& slipNo, int from = 1, int to = 999,
                          const QString& printer = kPrinter)
    {
        return frmTMSlip::instance().PrintKDSitem(dish, from, to, kport, printer, QStringLiteral("Y"),
                                                  QStringLiteral("Y"), slipNo);
    }

    // The cells of the dish rows and the total line.
    static QStringList dishRowsAndTotal()
    {
        QStringList picked;
        for (const QString& line : lines()) {
            if (line.contains(QStringLiteral(" row ")) && !line.contains(QStringLiteral("品名")))
                picked << line.mid(line.indexOf(u'['));
            else if (line.contains(QStringLiteral("共")))
                picked << line.mid(line.lastIndexOf(QStringLiteral(" \"")) + 1);
        }
        return picked;
    }

    QString numberRows() const
    {
        platform::AdoRecordset rows = basADODB::gCnn.execute(
            QStringLiteral("SELECT NoCode, NoBy, NoNext FROM xxNO ORDER BY NoCode, NoBy"));
        QStringList found;
        for (; !rows.eof(); rows.moveNext())
            found << rows.value(QStringLiteral("NoCode")).toString() + u'/' + rows.value(QStringLiteral("NoBy")).toString() +
                         u'/' + rows.value(QStringLiteral("NoNext")).toString();
        return found.join(u' ');
    }
};

// The worked example: two open rows of 牛肉麵 on port P1, the 14th slip of the
// day. The whole slip, then both rows stamped with its number.
const QString kExampleSlip = QStringLiteral(
    "doc \".KDS菜條號: 0014\" device \"KDS廚房\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"P1  0014\"\n"
    "p1 text (0,404.8 w11906) \"Arial\" 10 c0 a6 end \" 印單時間:14:05:09\"\n"
    "p1 line (0,707.8)-(3680,707.8)\n"
    "p1 row (0,707.8 h202.4) \"Arial\" 8 c0 border 0 \"<3000|<650\" [\"        品名\", \"數量\"]\n"
    "p1 line (0,910.2)-(3680,910.2)\n"
    "p1 row (0,960.2 h354.2) \"Arial\" 14 c0 border 0 \"<3000|<650\" [\"牛肉麵\", \"3\"]\n"
    "p1 line (0,1314.4)-(3680,1314.4)\n"
    "p1 text (0,1364.4 w11906) \"Arial\" 14 c0 a6 \"  <2024/05/06> 共3項\"");

TEST_P(KdsDishSlipTest, TheWorkedExamplePrintsWholeAndStampsBothRows)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}, {2, "牛肉麵", 2, "", "", "", ""}});
    for (int i = 1; i < 14; ++i) {  // thirteen slips of the port before this one
        long number = 0;
        QString text;
        ASSERT_TRUE(basADODB::getXXNo(QStringLiteral("K1"), fdQM3::gOPDateKey, number, text));
    }
    loadedForm();
    QVariant slipNo = QStringLiteral("unchanged");
    EXPECT_EQ(print(QStringLiteral(" 牛肉麵 "), QStringLiteral("P1 "), slipNo), QVariant(true));
    EXPECT_EQ(slipNo.toString(), u"0014");
    EXPECT_EQ(lines().join(u'\n').toStdString(), kExampleSlip.toStdString());
    EXPECT_EQ(ksMark(1), u"0014");
    EXPECT_EQ(ksMark(2), u"0014");
    EXPECT_TRUE(readText(QStringLiteral("kds.txt")).contains(QStringLiteral(".KDS菜條號: 0014")));
    EXPECT_EQ(frmTMSlip::instance().vsp->DocName(), u"ZAN");
    // Counted once: the next refresh finds nothing, prints nothing, draws nothing.
    QVariant again = QStringLiteral("unchanged");
    EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), again), QVariant(true));
    EXPECT_EQ(again.toString(), u"unchanged");
    EXPECT_EQ(numberRows(), u"K1/20240506/15");
}

// What a dish's lines add up to, and which rows count at all, in each form of
// the ticket.
TEST_P(KdsDishSlipTest, LinesSumTheirOwnRowsAndLoseOnlyTheirOwnVoids)
{
    const struct {
        QString label, form;
        QList<Row> rows;
        QStringList expected;  // dish row cells, then the total line
        QList<int> stamped, unstamped;
    } cases[] = {
        {"a void comes off its line; the total counts what was ordered", "",
         {{1, "牛肉麵", 3, "1", "", "", ""}, {2, "牛肉麵", 3, "", "", "", ""}},
         {"[\"牛肉麵\", \"5\"]", "\"  <2024/05/06> 共6項\""}, {1, 2}, {}},
        {"two prices of one remark: each line loses only its own void", "",
         {{1, "牛肉麵", 2, "1", "", "少辣", "", 100}, {2, "牛肉麵", 2, "", "", "少辣", "", 120}},
         {"[\"牛肉麵 [少辣]\", \"1\"]", "[\"牛肉麵 [少辣]\", \"2\"]", "\"  <2024/05/06> 共4項\""}, {1, 2}, {}},
        {"service type, remark, price caption and market price", "",
         {{1, "牛肉麵", 1, "", "", "少辣", "外帶"}, {2, "牛肉麵", 1, "", "時價", "", "", 680}},
         {"[\"[外帶]牛肉麵 [少辣]\", \"1\"]", "[\"牛肉麵-時價(680)\", \"1\"]", "\"  <2024/05/06> 共2項\""},
         {1, 2}, {}},
        {"the alert form: quantity first, a set marked", "KPAlertQty",
         {{1, "牛肉麵", 2, "", "SET", "", ""}},
         {"[\"2 *\", \"牛肉麵-SET\"]", "\"  <2024/05/06> 共2項\""}, {1}, {}},
        {"the order form: an empty amount cell", "ORDER",
         {{1, "牛肉麵", 1.5, "", "", "", ""}},
         {"[\"牛肉麵\", \"1.5\", \"\"]", "\"  <2024/05/06> 共1.5項\""}, {1}, {}},
        {"rows served, on a slip, voided, of another port or outside the range never count", "",
         {{1, "牛肉麵", 1, "", "", "", ""},
          {2, "牛肉麵", 1, "", "", "", "", 100, "P1", "0003"},
          {3, "牛肉麵", 1, "", "", "", "", 100, "P1", "", "2024-05-06 12:00:00"},
          {4, "牛肉麵", -1, "", "", "", ""},
          {5, "牛肉麵", 1, "", "", "", "", 100, "P2"},
          {1000, "牛肉麵", 1, "", "", "", ""}},
         {"[\"牛肉麵\", \"1\"]", "\"  <2024/05/06> 共1項\""}, {1}, {4, 5, 1000}},
    };
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (c.form == u"KPAlertQty")
            basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('KPAlertQty', 'Y')"));
        if (c.form == u"ORDER")
            platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("KPortFORM"),
                                          QStringLiteral("Y"));
        else
            platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("KPortFORM"));
        insert(c.rows);
        loadedForm();
        QVariant slipNo;
        EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(true)) << c.label.toStdString();
        EXPECT_EQ(dishRowsAndTotal().join(u'\n').toStdString(), c.expected.join(u'\n').toStdString())
            << c.label.toStdString();
        for (int row : c.stamped)
            EXPECT_EQ(ksMark(row), slipNo.toString()) << c.label.toStdString() << " row " << row;
        for (int row : c.unstamped)
            EXPECT_EQ(ksMark(row), u"<null>") << c.label.toStdString() << " row " << row;
    }
    // A dish whose name starts with "^" is never on a KDS slip.
    insert({{2000, "^加麵", 1, "", "", "", ""}});
    QVariant slipNo = QStringLiteral("unchanged");
    EXPECT_EQ(print(QStringLiteral("^加麵"), QStringLiteral("P1"), slipNo), QVariant(true));
    EXPECT_EQ(slipNo.toString(), u"unchanged");
    EXPECT_EQ(ksMark(2000), u"<null>");
}

// Short port codes number per business date, long ones by their last four
// characters per day with "KD"; a new business day starts again at 0001.
TEST_P(KdsDishSlipTest, NumbersRunPerPortAndBusinessDayInBothKeyForms)
{
    const struct {
        QString kport, expectedKey;
    } ports[] = {
        {"P1", "K1/20240506"}, {"KDS1", "KDS1/20240506"}, {"KDS01", "DS01/240506KD"}, {"", "K/20240506"},
    };
    loadedForm();
    int rNo = 1;
    for (const auto& p : ports) {
        for (const QString& expected : {QStringLiteral("0001"), QStringLiteral("0002")}) {
            insert({{rNo, "炒飯", 1, "", "", "", "", 100, p.kport}});
            QVariant slipNo;
            EXPECT_EQ(print(QStringLiteral("炒飯"), p.kport, slipNo), QVariant(true));
            EXPECT_EQ(slipNo.toString(), expected) << p.kport.toStdString();
            EXPECT_EQ(ksMark(rNo), expected) << p.kport.toStdString();
            ++rNo;
        }
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO WHERE NoCode <> ? OR NoBy <> ?"),
                               {p.expectedKey.section(u'/', 0, 0), p.expectedKey.section(u'/', 1)});
        EXPECT_EQ(numberRows(), p.expectedKey + QStringLiteral("/3")) << p.kport.toStdString();
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
    }
    // The next business day of port P1 starts again at 1; 10000 prints whole.
    setBusinessDay(QStringLiteral("2024/05/07"));
    insert({{rNo, "炒飯", 1, "", "", "", ""}});
    QVariant slipNo;
    print(QStringLiteral("炒飯"), QStringLiteral("P1"), slipNo);
    EXPECT_EQ(slipNo.toString(), u"0001");
    basADODB::gCnn.execute(QStringLiteral("UPDATE xxNO SET NoNext = 10000"));
    insert({{rNo + 1, "炒飯", 1, "", "", "", ""}});
    print(QStringLiteral("炒飯"), QStringLiteral("P1"), slipNo);
    EXPECT_EQ(slipNo.toString(), u"10000");
    EXPECT_TRUE(lines().contains(QStringLiteral("p1 text (300,0 w11606) \"Arial\" 16 bold c0 a0 end \"P1  10000\"")));
}

// Nothing is stamped unless a numbered slip reached the printer: no number,
// a printer that refuses, no printer, an uninstalled one.
TEST_P(KdsDishSlipTest, OnlyANumberedSlipOnPaperStampsItsRows)
{
    insert({{1, "牛肉麵", 2, "", "", "", ""}});
    loadedForm();
    QVariant slipNo = QStringLiteral("unchanged");
    {
        SCOPED_TRACE("no printer named");
        EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo, 1, 999, QString()), QVariant(false));
        EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("廚房印表機設定錯誤(pvPrinter), 無法列印:")));
    }
    {
        SCOPED_TRACE("printer not installed");
        EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo, 1, 999, QStringLiteral("kds廚房")),
                  QVariant(false));
        EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("廚房印表機尚未安裝(pvPrinter), 無法列印:kds廚房")));
    }
    EXPECT_EQ(numberRows(), QString());  // no number drawn for either
    {
        SCOPED_TRACE("the printer refuses the slip");
        platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
        EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(false));
        EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintKDSitem")));
        platform::Printers::configure(kPrinter, path(QStringLiteral("kds.txt")), QStringLiteral("record"));
    }
    EXPECT_EQ(ksMark(1), u"<null>");
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0).toInt(), 0)
        << "the refused slip's claim is given back whole";
    {
        SCOPED_TRACE("no number can be drawn");
        basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
        EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(false));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("kds.txt"))));
        EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("KDS菜條號取號失敗")));
    }
    EXPECT_EQ(ksMark(1), u"<null>");
    EXPECT_EQ(slipNo.toString(), u"unchanged");
    EXPECT_FALSE(frmTMSlip::instance().jobRunning());
}

// While a slip waits for its printer (a pseudo-terminal that takes nothing
// until the store was written), the store is not held for it: an import
// writes an order and the counter serves one of the slip's lines, from
// another connection, each within a second; another control screen finds
// the slip's rows on it already and cannot put them on a slip of its own.
TEST_P(KdsDishSlipTest, WhileASlipWaitsForItsPrinterTheStoreTakesWritesButNoOtherSlipTakesItsRows)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}, {2, "牛肉麵", 2, "", "", "", ""}});
    PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    platform::Printers::configure(kPrinter, printer.devicePath(), QStringLiteral("escpos"));
    frmTMSlip& form = loadedForm();
    printer.stopReading();
    platform::AdoConnection other = openAnother();
    other.setCommandTimeout(1);
    bool imported = false;
    long served = -1, otherSlipTook = -1;
    const auto hook = QObject::connect(form.vsp, &platform::PrintDocument::endDocument, [&] {
        try {
            other.execute(QStringLiteral("INSERT INTO ORDERI (RNo, OrderPID, ItemName, Qty, KPort) "
                                         "VALUES (3, 'A-2', '炒飯', 1, 'P1')"));
            imported = true;
        } catch (...) {
        }
        try {
            other.execute(QStringLiteral("UPDATE ORDERI SET UpdDate = ? WHERE RNo = 1"),
                          {QStringLiteral("2024-05-06 14:05:09")}, &served);
        } catch (...) {
        }
        try {
            other.execute(QStringLiteral("UPDATE ORDERI SET KSMark = '9999' WHERE ItemName = ? "
                                         "AND COALESCE(KSMark, '') = ''"),
                          {QStringLiteral("牛肉麵")}, &otherSlipTook);
        } catch (...) {
        }
        printer.resumeReading();
    });
    QVariant slipNo;
    EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(true));
    QObject::disconnect(hook);
    EXPECT_TRUE(imported);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(otherSlipTook, 0);
    EXPECT_EQ(ksMark(1), u"0001");
    EXPECT_EQ(ksMark(2), u"0001");
    EXPECT_TRUE(printer.read(1 << 16, 2000).contains(platform::Cp950::encode(QStringLiteral("P1  0001"))));
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0).toInt(), 0) << "recorded";
}

// The store is lost in the instant between the printer taking a slip and its
// record, and stays away longer than a claim lives: the slip answers True
// (it is on paper, its rows carry its number from the claim) and the record
// is kept. The screen runs on: another screen's first refresh after the
// store came back finds the claim old and leaves it, the screen's next
// refresh writes the record, and no screen prints the slip again, however
// long they refresh.
TEST_P(KdsDishSlipTest, ARecordTheStoreDidNotTakeIsWrittenByTheNextRefreshWithoutASecondSlip)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}});
    frmTMSlip& form = loadedForm();
    const auto hook = QObject::connect(form.vsp, &platform::PrintDocument::endDocument,
                                       [] { basADODB::gCnn.close(); });
    QVariant slipNo;
    EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(true));
    QObject::disconnect(hook);
    EXPECT_EQ(slipNo.toString(), u"0001");
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("KDS菜條已印, 資料庫未能記錄, 稍後再記: P1 牛肉麵 0001")));

    reconnect();
    EXPECT_EQ(ksMark(1), u"0001");
    basADODB::gCnn.execute(QStringLiteral("UPDATE KdsSlip SET ClaimedAt = ClaimedAt - 180"));  // three minutes away
    const QStringList otherScreen = {folder.path(), database.connectionText, path(QStringLiteral("other.txt")),
                                     QStringLiteral("14:08:00")};
    EXPECT_EQ(runChild(QStringLiteral("finishKdsSlips"), otherScreen + QStringList{QStringLiteral("first")}), 0);
    EXPECT_EQ(form.finishKdsSlips(), 0);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("列印紀錄已補記: KdsSlip:")));
    EXPECT_TRUE(form.printRecords.isEmpty());
    EXPECT_EQ(runChild(QStringLiteral("finishKdsSlips"), otherScreen), 0);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.txt"))));
    EXPECT_EQ(readText(QStringLiteral("kds.txt")).count(QStringLiteral("doc \"")), 1);
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0).toInt(), 0);
}

// A control screen prints a slip and ends before its record (the store lost
// in that instant, then the program gone). No other screen takes the slip
// while its claim is fresh by the store's clock, not even one that has
// reached the store for minutes and whose own clock runs hours ahead. The
// store then goes away for three minutes: right after, the claim is old, but
// a screen that was cut off too cannot tell the screen that claimed it gone
// from one that has not reached the store yet, and waits. Two minutes of
// refreshes later it prints the slip once more, exactly as first drawn: its
// number, its rows (not a row of the dish that came since), its time; the
// other screen prints nothing and no number is drawn.
TEST_P(KdsDishSlipTest, ASlipLeftUnrecordedByAScreenThatEndedPrintsOnceMoreAsFirstDrawn)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}, {2, "牛肉麵", 2, "", "少辣", "", ""}});
    ASSERT_EQ(runChild(QStringLiteral("kdsSlipThenEndBeforeItsRecord"),
                       {folder.path(), database.connectionText, path(QStringLiteral("first.txt")),
                        QStringLiteral("14:05:09")}),
              0);
    ASSERT_TRUE(readText(QStringLiteral("first.txt")).contains(QStringLiteral(".KDS菜條號: 0001")));
    insert({{3, "牛肉麵", 4, "", "", "", ""}});  // arrived since: the next slip's
    platform::Printers::configure(kPrinter, path(QStringLiteral("kds.txt")), QStringLiteral("record"));
    frmTMSlip& form = loadedForm();
    platform::Clock::setFixed(platform::Clock::now().addSecs(5 * 3600));
    const auto refreshes = [&] { return roundsForTwoMinutes([&] { return form.finishKdsSlips(); }); };
    EXPECT_EQ(refreshes(), 0) << "a fresh claim is another screen's";

    basADODB::gCnn.close();
    EXPECT_EQ(form.finishKdsSlips(), 0);
    reconnect();
    basADODB::gCnn.execute(QStringLiteral("UPDATE KdsSlip SET ClaimedAt = ClaimedAt - 180"));
    EXPECT_EQ(form.finishKdsSlips(), 0) << "the first refresh after the outage";

    EXPECT_EQ(refreshes(), 1);
    EXPECT_EQ(runChild(QStringLiteral("finishKdsSlips"), {folder.path(), database.connectionText,
                                                          path(QStringLiteral("again.txt")), QStringLiteral("14:15:00")}),
              0)
        << "printed by this screen";
    EXPECT_EQ(readText(QStringLiteral("kds.txt")).toStdString(), readText(QStringLiteral("first.txt")).toStdString());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("again.txt"))));
    EXPECT_EQ(numberRows(), u"K1/20240506/2");
    EXPECT_EQ(ksMark(3), u"<null>");
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM KdsSlip")).value(0).toInt(), 0);
}

// A control screen that refreshes only every 90 seconds (RefershTime 90):
// its own rounds are no breaks of its reach, and it still prints, once, the
// slip a screen that ended left.
TEST_P(KdsDishSlipTest, AScreenThatRefreshesSeldomStillTakesOverWhatAnEndedScreenLeft)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}});
    ASSERT_EQ(runChild(QStringLiteral("kdsSlipThenEndBeforeItsRecord"),
                       {folder.path(), database.connectionText, path(QStringLiteral("first.txt")),
                        QStringLiteral("14:05:09")}),
              0);
    platform::Printers::configure(kPrinter, path(QStringLiteral("kds.txt")), QStringLiteral("record"));
    frmTMSlip& form = loadedForm();
    basADODB::gCnn.execute(QStringLiteral("UPDATE KdsSlip SET ClaimedAt = ClaimedAt - 180"));
    stationClaims::setRoundSeconds(90);
    int printed = 0;
    for (int round = 0; round < 4; ++round) {
        printed += form.finishKdsSlips();
        platform::Clock::advance(90000);
    }
    stationClaims::setRoundSeconds(0);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(readText(QStringLiteral("kds.txt")).toStdString(), readText(QStringLiteral("first.txt")).toStdString());
}

// Many slips, one of them refused by its printer first and one left by a
// screen that ended before its record: once all are on paper, KdsSlip and
// KdsSlipRow hold nothing; the rows keep their slip numbers.
TEST_P(KdsDishSlipTest, PrintedSlipsLeaveNoRowsBehind)
{
    constexpr int kSlips = 60;
    QList<Row> rows = {{kSlips + 1, "牛肉麵", 1, "", "", "", ""}};
    for (int n = 1; n <= kSlips; ++n)
        rows.append({n, QStringLiteral("菜%1").arg(n), 1, "", "", "", ""});
    insert(rows);
    ASSERT_EQ(runChild(QStringLiteral("kdsSlipThenEndBeforeItsRecord"),
                       {folder.path(), database.connectionText, path(QStringLiteral("first.txt")),
                        QStringLiteral("14:05:09")}),
              0);
    frmTMSlip& form = loadedForm();
    QVariant slipNo;
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // takes nothing
    EXPECT_EQ(print(QStringLiteral("菜1"), QStringLiteral("P1"), slipNo), QVariant(false));
    platform::Printers::configure(kPrinter, path(QStringLiteral("kds.txt")), QStringLiteral("record"));
    for (int n = 1; n <= kSlips; ++n)
        EXPECT_EQ(print(QStringLiteral("菜%1").arg(n), QStringLiteral("P1"), slipNo), QVariant(true)) << n;
    ageClaims();
    EXPECT_EQ(roundsForTwoMinutes([&] { return form.finishKdsSlips(); }), 1);
    EXPECT_EQ(readText(QStringLiteral("kds.txt")).count(QStringLiteral("doc \"")), kSlips + 1);
    for (const char* table : {"KdsSlip", "KdsSlipRow"})
        EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).value(0).toInt(), 0)
            << table;
    EXPECT_EQ(basADODB::gCnn.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE KSMark IS NULL")).value(0).toInt(), 0);
}

// The slip never rings; the bell switch it reads is for the slips after it.
// A short slip is fed to the store's minimum length. A KDS slip asked for
// while another job holds the form waits for the next refresh.
TEST_P(KdsDishSlipTest, NoBellMinimumLengthAndTheJobGuard)
{
    insert({{1, "牛肉麵", 1, "", "", "", ""}, {2, "炒飯", 1, "", "", "", ""}});
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('KPSlipMinLen', '6000')"));
    frmTMSlip& form = loadedForm();
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"),
                                  QStringLiteral("y"));
    form.OrderRemark = QStringLiteral("old remark");
    QVariant nestedSlip = QStringLiteral("unchanged");
    QVariant nestedAnswer;
    QTimer::singleShot(0, &form, [&] { nestedAnswer = print(QStringLiteral("炒飯"), QStringLiteral("P1"), nestedSlip); });
    QVariant slipNo;
    EXPECT_EQ(print(QStringLiteral("牛肉麵"), QStringLiteral("P1"), slipNo), QVariant(true));
    EXPECT_EQ(nestedAnswer, QVariant(false));
    EXPECT_EQ(nestedSlip.toString(), u"unchanged");
    EXPECT_EQ(ksMark(2), u"<null>");
    EXPECT_TRUE(lines().filter(QStringLiteral("\"control\"")).isEmpty());
    EXPECT_FALSE(form.NoBell);  // "y" is not "Y"
    EXPECT_TRUE(form.OrderRemark.isEmpty());
    EXPECT_EQ(form.vsp->record().pageCount, 1);
    EXPECT_EQ(frmTMSlip::instance().vsp->CurrentY(), 6000);
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"),
                                  QStringLiteral("Y"));
    EXPECT_EQ(print(QStringLiteral("炒飯"), QStringLiteral("P1"), nestedSlip), QVariant(true));
    EXPECT_EQ(nestedSlip.toString(), u"0002");
    EXPECT_TRUE(form.NoBell);
    platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"));
}

INSTANTIATE_TEST_SUITE_P(Engines, KdsDishSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
