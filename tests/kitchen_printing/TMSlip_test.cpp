// The receipt-printer form and its per-dish kitchen slip, on both engines:
// the settings read at load, the slip of a fixture order (a main item with
// its modifiers, a return, a rush line, a take-away order, a reprint)
// compared operation by operation, the stamps written only after the
// printer took the slip, the job guard, the print log, and every slip as PDF
// and as ESC/POS bytes.
#include "ReceiptFormFixture.h"

#include <PerDishLayout.h>
#include <PrintFaces.h>
#include <TMSlipSettings.h>

#include <QTimer>

namespace testsupport {
namespace {

// Prints slips from nine fixture rows through frmTMSlip and checks three results together: the
// recorded printer operations, the row the cursor is left on, and the KSMark values written back.
// A test sets parameters, per-user values and globals first, then calls loadedForm(), because
// settings are read at load; it then hands rowsFrom(n) to PrintKPortShortSize and reads lines().
// The form is a single shared instance and the customer globals outlive a test, so SetUp and
// TearDown reset what one test could pass on to the next. Tests that compare positions need the
// Arial face installed.
class TMSlipTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        // This return leaves only SetUp; nothing below it may touch the settings or insert rows
        // when the base fixture has no store ready.
        if (!storeReady())
            return;
        // The slip footer prints this text as it stands, slashes included: " (2024/03/05)  [客數:
        // 3]".
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        // The customer code picks the slip layout and can override settings, so a leftover value
        // would change the expected operations of tests that never mention it.
        fdQM3::gCustApp.clear();
        // Per-user values live in the settings store and not in xxPARAM, so clearing tables does
        // not reset them; a leftover KPortLP would break the check of defaults.
        removeUserValues({"KPortFORM", "KPortLP", "chkNoSeqNo", "chkPrintKPItemRED"});
        // TMXLT sits in its own group, "TM", and needs a separate call.
        removeUserValues({"TMXLT"}, QStringLiteral("TM"));
        insertOrder();
    }
    void TearDown() override
    {
        // Both globals are cleared while the fixture still stands, so a test that set a customer
        // code or name cannot affect a later suite in the same process.
        fdQM3::gCustApp.clear();
        basBase::gCustName.clear();
        ReceiptFormTest::TearDown();
    }

    // Order A-1 at table 5: a set meal with two modifiers, then a drink; a
    // returned item; a rush request; a take-away order with a modifier.
    static void insertOrder()
    {
        // The first value is RNo, which the tests use to pick a starting row. "S1" opens an item
        // and the "A1" rows after it are its modifiers. The quantity decides the kind of slip: 2
        // in row 1 is a normal dish, -1 in row 5 a return, 0 in row 6 a rush request. Row 9 is
        // both a modifier and the last row, which covers a modifier scan that runs off the end of
        // the recordset. No mark is given, so KSMark starts as null.
        const QList<QVariantList> rows = {
            {1, "A-1", "5", "12:30:45", 10, "雞排飯", "S1", 120, 2, 240, "大", "", "加辣", "U07", "K"},
            {2, "A-1", "5", "12:30:45", 10, "加蛋", "A1", 10, 1, 10, "", "", "", "U07", "K"},
            {3, "A-1", "5", "12:30:45", 10, "起司", "A1", 15, 2, 30, "", "", "半熟", "U07", "K"},
            {4, "A-1", "5", "12:30:45", 20, "紅茶", "S1", 30, 1, 30, "", "", "", "U07", "K"},
            {5, "A-2", "6", "12:40:00", 10, "牛肉麵", "S1", 150, -1, -150, "", "", "", "U07", "K"},
            {6, "A-3", "7", "12:41:00", 10, "炒飯", "S1", 90, 0, 0, "", "", "", "U07", "K"},
            {7, "A-3", "7", "12:41:00", 10, "加蛋", "A1", 10, 1, 10, "", "", "", "U07", "K"},
            {8, "T-9", "外帶9", "12:50:00", 10, "水餃", "S1", 80, 1, 80, "", "", "", "U07", "K"},
            {9, "T-9", "外帶9", "12:50:00", 10, "辣油", "A1", 0, 1, 0, "", "", "", "U07", "K"},
        };
        insertSlipRows(rows);
    }

    static QStringList linesWith(const QString& part)
    {
        return lines().filter(part);
    }
};

TEST_P(TMSlipTest, SettingsReadAtLoadTakeTheirDefaultsAndClamps)
{
    {
        // The defaults are checked before anything is stored. The reference s points into the
        // shared form, so a later loadedForm() would change what it reads; the block ends its use
        // before the cases begin.
        frmTMSlip& form = loadedForm();  // an empty store, no per-user values
        const TMSlipSettings& s = form.settings;
        EXPECT_EQ(s.PrintKListFontSizeHR, 11);
        EXPECT_EQ(s.KPItemFontSize, 18);
        EXPECT_EQ(s.KPListFontSizeH, 17);
        EXPECT_EQ(s.KPListFontSize, 12);
        EXPECT_EQ(s.KPSlipMinLen, 0);
        EXPECT_EQ(s.KPortLP, 110);
        EXPECT_EQ(s.TMXLT, 90);
        EXPECT_EQ(s.KP_V1IZ, u"N");
        EXPECT_TRUE(form.KPortFORM.isEmpty());
        EXPECT_TRUE(form.TableCaption.isEmpty());
    }
    // Values on both sides of a limit pin where the fallback starts: size 8 gives the default 18
    // while 9 is kept, and KPortLP 99 and 201 give 110 while 200 is kept. Text that is no number
    // is read as 0, which TMXLT accepts, unlike -1, which gives 90. Case matters for the per-user
    // chkNoSeqNo, where "y" gives "N", but not for the store parameter KPAlertQty, where "y" gives
    // "Y".
    const struct {
        QString key, stored;
        bool user;
        std::function<QString(const frmTMSlip&)> read;
        QString expected;
    } cases[] = {
        {"KPItemFontSize", "8", false, [](const frmTMSlip& f) { return QString::number(f.settings.KPItemFontSize); }, "18"},
        {"KPItemFontSize", "9", false, [](const frmTMSlip& f) { return QString::number(f.settings.KPItemFontSize); }, "9"},
        {"PrintKListFontSizeHR", "0.5", false, [](const frmTMSlip& f) { return QString::number(f.settings.PrintKListFontSizeHR); }, "11"},
        {"PrintKListFontSizeHR", "1", false, [](const frmTMSlip& f) { return QString::number(f.settings.PrintKListFontSizeHR); }, "1"},
        {"KPortLP", "99", true, [](const frmTMSlip& f) { return QString::number(f.settings.KPortLP); }, "110"},
        {"KPortLP", "201", true, [](const frmTMSlip& f) { return QString::number(f.settings.KPortLP); }, "110"},
        {"KPortLP", "200", true, [](const frmTMSlip& f) { return QString::number(f.settings.KPortLP); }, "200"},
        {"TMXLT", "-1", true, [](const frmTMSlip& f) { return QString::number(f.settings.TMXLT); }, "90"},
        {"TMXLT", "300", true, [](const frmTMSlip& f) { return QString::number(f.settings.TMXLT); }, "300"},
        {"TMXLT", "abc", true, [](const frmTMSlip& f) { return QString::number(f.settings.TMXLT); }, "0"},
        {"chkNoSeqNo", "y", true, [](const frmTMSlip& f) { return f.settings.chkNoSeqNo; }, "N"},
        {"chkNoSeqNo", "Y", true, [](const frmTMSlip& f) { return f.settings.chkNoSeqNo; }, "Y"},
        {"KPFire", "n", false, [](const frmTMSlip& f) { return f.settings.KPFire; }, ""},
        {"KPAlertQty", "y", false, [](const frmTMSlip& f) { return f.settings.KPAlertQty + '/' + f.KPortFORM; }, "Y/KPAlertQty"},
        {"VESNOSlipRemark", "謝謝 a", false, [](const frmTMSlip& f) { return f.settings.VESNOSlipRemark; }, "謝謝 a"},
    };
    // Each case stores one value, reloads the form and reads the setting through the case's own
    // function.
    for (const auto& c : cases) {
        // Several cases use the same key, and param() only inserts, so the earlier row has to go
        // or two values would exist for one ParamID.
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        if (c.user)
            userValue(c.key, c.stored, c.key == u"TMXLT" ? QStringLiteral("TM") : QStringLiteral("KP"));
        else
            param(c.key, c.stored);
        // EXPECT rather than ASSERT: a failing case must still reach the removal below, or its
        // per-user value would spoil the cases after it.
        EXPECT_EQ(c.read(loadedForm()), c.expected) << c.key.toStdString() << " " << c.stored.toStdString();
        if (c.user)
            platform::SettingsStore::remove(QStringLiteral("QM3"), c.key == u"TMXLT" ? QStringLiteral("TM") : QStringLiteral("KP"), c.key);
    }
    // The alert-quantity mode wins over the order form of the per-user value.
    userValue(QStringLiteral("KPortFORM"), QStringLiteral("Y"));
    // Both sources are now set at once: the per-user value asks for the order form, the store
    // parameter for the alert mode.
    param(QStringLiteral("KPAlertQty"), QStringLiteral("Y"));
    EXPECT_EQ(loadedForm().KPortFORM, u"KPAlertQty");
    // With the parameter gone, the per-user value that was there all along takes effect on the
    // next load, giving "ORDER".
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
    EXPECT_EQ(loadedForm().KPortFORM, u"ORDER");
    // This customer code forces KP_V1IZ to "Y" even though the store parameter says "N". The code
    // must be set before the load, which is when the override is worked out.
    fdQM3::gCustApp = QStringLiteral("KP_NUVA");
    param(QStringLiteral("KP_V1IZ"), QStringLiteral("N"));
    EXPECT_EQ(loadedForm().settings.KP_V1IZ, u"Y");
    basBase::gCustName = QStringLiteral("Lomiran");
    EXPECT_EQ(loadedForm().TableCaption, u"桌號");
    // A leading blank is enough to miss the match, so the name is not trimmed. The caption also
    // has to become empty again, which shows that a load replaces the caption of the previous one.
    basBase::gCustName = QStringLiteral(" Lomiran");
    EXPECT_TRUE(loadedForm().TableCaption.isEmpty());
}

// Case and trailing blanks count: "k1" and "K1 " are both refused although "K1" is installed. A
// lookup that folded or trimmed names would fail here.
TEST_P(TMSlipTest, PrinterCheckComparesTheWholeName)
{
    frmTMSlip& form = loadedForm();
    EXPECT_TRUE(form.IsPrinterInstalled(QStringLiteral("K1")));
    EXPECT_FALSE(form.IsPrinterInstalled(QStringLiteral("k1")));
    EXPECT_FALSE(form.IsPrinterInstalled(QStringLiteral("K1 ")));
}

// The complete slip of rows 1 to 3, compared as one string by two tests. Positions add up from the
// measured heights: the item row starts at 667.7 and is 910.8 high, two lines of 455.4 because the
// name wraps, so the modifiers start at 1578.5 and the footer at 2033.9. The footer has no "end",
// which leaves its line open; the bell character therefore follows at the same height, at x
// 2034.21875.
const QString kSetMealSlip = QStringLiteral(
    "doc \"[出單機_K1][部門_熱炒][桌次_A-1] 菜條號: 0007\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒 0007  A-1\"\n"
    "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"\n"
    "p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"雞排飯-大 <加辣>\", \"2\"]\n"
    "p1 row (0,1578.5 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋/起司*2-半熟\"]\n"
    "p1 text (0,2033.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\"\n"
    "p1 text (2034.21875,2033.9 w9871.78125) \"control\" 10 c0 a6 \"C\"");

TEST_P(TMSlipTest, ASetMealPrintsWithItsModifiersWhichAreStampedAndConsumed)
{
    // Wrapping and row heights come from the font's measurements, so another face would shift the
    // expected numbers; ASSERT stops the test before it reports misleading differences.
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    frmTMSlip& form = loadedForm();
    // The expected slip ends with the bell character, which is printed only while NoBell is false.
    form.NoBell = false;
    platform::AdoRecordset rows = rowsFrom(1);
    // The 3 is the guest count of the footer, and the last argument is the department that opens
    // the title and fills the document name.
    EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    EXPECT_EQ(lines().join(u'\n'), kSetMealSlip);
    EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), 3);  // the caller's next move steps over the modifiers
    EXPECT_EQ(ksMark(1), u"<null>");  // the item row's own mark is the caller's affair
    EXPECT_EQ(ksMark(2), u"0007");
    EXPECT_EQ(ksMark(3), u"0007");
    // Row 4 belongs to the same order, table and time, so only its type "S1" separates it from the
    // set. A null mark shows that the modifier scan stopped at the next item and not at the end of
    // the order.
    EXPECT_EQ(ksMark(4), u"<null>");
    EXPECT_TRUE(readText(QStringLiteral("k1.txt")).contains(QStringLiteral("菜條號: 0007")));
    // The recorded document was named after printer, department and order; once the job is over
    // the control carries the general name again.
    EXPECT_EQ(form.vsp->DocName(), u"ZAN");
}

TEST_P(TMSlipTest, EachKindOfRowPrintsItsItemBlock)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    const struct {
        int row;
        QString setting, slipNo;
        QStringList expected;  // the operations of the item block, in order
        int cursorAfter;
        QList<int> stamped, unstamped;
    } cases[] = {
        // A return switches to the second ink before the time line.
        {5, QString(), QStringLiteral("0008"),
         {"p1 text (0,420 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 row (0,670.1 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"[退]牛肉麵  -1\", \"[退]\"]",
          "p1 text (2034.21875,1125.5 w9871.78125) \"8 cpi\" 8 c0 a6 end \" \""},
         5, {}, {}},
        // A rush line ends the item part: its modifier is left for the next slip.
        {6, QString(), QStringLiteral("0009"),
         {"p1 row (0,670.1 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]"},
         6, {}, {7}},
        // A take-away order shows its order key; its modifier is the last row.
        {8, QStringLiteral("KPItemNoSeqIN"), QStringLiteral("0010"),
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒 0010  T-9\"",
          "p1 row (0,667.7 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"水餃\", \"1\"]",
          "p1 row (0,1123.1 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/辣油\"]"},
         9, {9}, {}},
        // One modifier per line.
        {1, QStringLiteral("KPSlipA1Line"), QStringLiteral("0011"),
         {"p1 row (0,1578.5 h910.8) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"加蛋 \\r\\n起司*2 -半熟\"]"},
         3, {2, 3}, {}},
        // A reprint prints the same slip and records nothing.
        {1, QString(), QStringLiteral("補0012"),
         {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒 補0012  A-1\""},
         3, {}, {2, 3}},
        // A modifier printed on its own slip consumes nothing.
        {9, QString(), QStringLiteral("0013"),
         {"p1 row (0,667.7 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"辣油\", \"1\"]"},
         9, {}, {}},
    };
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        // Row 1 is printed by two cases. Without this reset, the reprint case would find the mark
        // 0011 of the earlier case on rows 2 and 3 and fail its check for null.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
        if (!c.setting.isEmpty())
            param(c.setting, QStringLiteral("Y"));
        // Loading comes after the parameter is stored, since a setting written later would not
        // reach this slip.
        frmTMSlip& form = loadedForm();
        form.NoBell = true;
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_TRUE(form.PrintKPortShortSize(rows, c.slipNo, 0, 3, QStringLiteral("熱炒")));
        // The qualified call is needed because the new local variable already hides the inherited
        // lines() in its own initializer.
        const QStringList lines = ReceiptFormTest::lines();
        // Each expected line is looked for by itself, so a case lists only the operations that set
        // it apart. The order is held by the positions inside the strings.
        for (const QString& line : c.expected)
            EXPECT_TRUE(lines.contains(line)) << c.slipNo.toStdString() << " lacks " << line.toStdString() << "\n"
                                              << lines.join(u'\n').toStdString();
        // The cursor must rest on a row that was printed, even for row 8, whose modifier is the
        // last row: it stays on 9 and does not run past the end.
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter) << c.slipNo.toStdString();
        for (int row : c.stamped)
            EXPECT_EQ(ksMark(row), c.slipNo) << row;
        // Rows listed here must still be null: a modifier that was not printed, or one that was
        // only printed again.
        for (int row : c.unstamped)
            EXPECT_EQ(ksMark(row), u"<null>") << row;
    }
}

// The return goes first because it is the slip that turns the ink red and rings; the black set
// meal after it would show either state carried over in the shared form.
TEST_P(TMSlipTest, OneSlipsRedNeverReachesTheNextAndOnlyTheFirstSlipRings)
{
    frmTMSlip& form = loadedForm();
    // Set once for both slips. The first slip has to silence the bell itself, as the test does not
    // touch NoBell again.
    form.NoBell = false;
    platform::AdoRecordset returned = rowsFrom(5);
    EXPECT_TRUE(form.PrintKPortShortSize(returned, QStringLiteral("0001"), 0, 3, QStringLiteral("熱炒")));
    EXPECT_EQ(lines().filter(QStringLiteral("\"control\"")).size(), 1);
    platform::AdoRecordset setMeal = rowsFrom(1);
    EXPECT_TRUE(form.PrintKPortShortSize(setMeal, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    // The record file is not removed between the two prints, so the checks below depend on lines()
    // giving the latest slip and not the return before it.
    const QStringList lines = ReceiptFormTest::lines();
    EXPECT_TRUE(lines.filter(QStringLiteral(" c255 ")).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("\"control\"")).isEmpty());
}

TEST_P(TMSlipTest, ASlipThePrinterRefusedAnswersFalseAndStampsNothing)
{
    frmTMSlip& form = loadedForm();
    // The output path is now a directory, so opening it for writing fails when the job is printed;
    // the form was loaded normally before that.
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("record"));  // a folder: no file
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_FALSE(form.PrintKPortShortSize(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    // Marks are written only after the printer took the slip. Stamping earlier would make these
    // modifiers look printed although no paper came out.
    EXPECT_EQ(ksMark(2), u"<null>");
    EXPECT_EQ(ksMark(3), u"<null>");
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintKPortShortSize")));
    // The job guard must be released on the failing path too; if it stayed set, later slips would
    // be refused as nested jobs.
    EXPECT_FALSE(form.jobRunning());
}

TEST_P(TMSlipTest, ASecondJobStartedInsideAJobIsRefusedAndTheFirstPrintsWhole)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    frmTMSlip& form = loadedForm();
    form.NoBell = false;  // the bell step runs the event pump
    platform::AdoRecordset takeAway = rowsFrom(8);
    // Starts as true so that a callback that never ran cannot pass for a refusal.
    bool nestedAnswer = true;
    bool nestedRan = false;
    // The timer fires only when events are processed. The test runs no event loop, so the callback
    // gets its turn inside the first slip's bell step, while that job is still open.
    QTimer::singleShot(0, &form, [&] {
        nestedRan = true;
        nestedAnswer = form.PrintKPortShortSize(takeAway, QStringLiteral("0099"), 0, 1, QStringLiteral("熱炒"));
    });
    platform::AdoRecordset rows = rowsFrom(1);
    EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("0007"), 0, 3, QStringLiteral("熱炒")));
    // Checked first, because the answer below means nothing unless the nested call took place.
    ASSERT_TRUE(nestedRan);
    EXPECT_FALSE(nestedAnswer);
    EXPECT_EQ(lines().join(u'\n'), kSetMealSlip);
    // One document header in the file shows that the refused job did not open a document of its
    // own, in addition to leaving the first slip's operations intact.
    EXPECT_EQ(readText(QStringLiteral("k1.txt")).count(QStringLiteral("doc \"")), 1);
    EXPECT_EQ(ksMark(9), u"<null>");
    EXPECT_EQ(ksMark(2), u"0007");
    // The refusal is logged with its slip number, so a slip that was put off can be traced.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("0099")));
    // The next tick prints it.
    EXPECT_TRUE(form.PrintKPortShortSize(takeAway, QStringLiteral("0099"), 0, 1, QStringLiteral("熱炒")));
    // The same recordset is used for the second try, so the refusal must have left its cursor on
    // row 8; only from there is the modifier in row 9 found and stamped.
    EXPECT_EQ(ksMark(9), u"0099");
}

TEST_P(TMSlipTest, ThePrintLogIsNamedAfterThePrinterInTheLogFolder)
{
    // The name holds two characters that cannot stand in a Windows file name, "/" and ":". Each
    // becomes "_" in the log's file name, while the entry inside the log keeps the printer's real
    // name.
    const QString printer = QStringLiteral("K2/熱炒:1");
    platform::Printers::configure(printer, path(QStringLiteral("k2.txt")), QStringLiteral("record"));
    // The new printer has to be listed as installed as well as configured; the first one stays in
    // the list.
    platform::Printers::setTestPrinters({kPrinter, printer});
    param(QStringLiteral("LogMode"), QStringLiteral("y"));
    frmTMSlip& form = loadedForm();
    form.vsp->setDevice(printer);
    platform::AdoRecordset rows = rowsFrom(4);
    EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("0005"), 0, 3, QStringLiteral("熱炒")));
    // The whole file is compared, so one slip must add exactly one entry, closed with a carriage
    // return and line feed.
    EXPECT_EQ(readText(QStringLiteral("LOG/K2_熱炒_1.log")),
              QStringLiteral("2024-03-05 14:05:09 => [出單機_K2/熱炒:1][部門_熱炒][桌次_A-1] 菜條號: 0005\r\n"));
    // A name of dots alone gets an underscore in front: ".." becomes "_..", and ".log" follows. It
    // can then no longer be taken for the parent folder.
    EXPECT_EQ(printLogFileName(QStringLiteral("..")), u"_...log");
}

// The store's layout is chosen by its customer code before the form's
// settings: the 2018 layout wins over the V1IZ setting.
TEST(PerDishLayoutChoice, CustomerCodeFirstThenTheFormsSettings)
{
    // The choice is a plain function of code and settings, so these cases need no database, form
    // or printer. The code decides alone in the first two cases: KP_V1IZ differs and the layout
    // stays the same.
    const struct {
        QString custApp, v1iz;
        const PerDishLayout* expected;
    } cases[] = {
        {"KORVA", "Y", &perDishLayout2018()},
        {"KORVA", "N", &perDishLayout2018()},
        {"korva", "N", &standardPerDishLayout()},  // the code is compared exactly
        {"", "N", &standardPerDishLayout()},
        {"VESNO", "N", &standardPerDishLayout()},
    };
    for (const auto& c : cases) {
        TMSlipSettings settings;
        settings.KP_V1IZ = c.v1iz;
        // Layouts are told apart by procName, so two layouts must not share one, or a wrong choice
        // would pass unnoticed.
        EXPECT_EQ(choosePerDishLayout(c.custApp, settings).procName, c.expected->procName)
            << c.custApp.toStdString() << " " << c.v1iz.toStdString();
    }
}

// The 2018 layout against the standard one, for the same rows: the lines
// where the two differ, operation by operation, and where each leaves the
// cursor.
TEST_P(TMSlipTest, The2018LayoutDiffersFromTheStandardOnlyWhereItSays)
{
    const struct {
        QString custApp;
        int row;
        QString setting, slipNo;
        QStringList expected;
        int cursorAfter;
        QList<int> stamped;
    } cases[] = {
        // The standard layout, for comparison.
        {"", 1, "", "0007", {"p1 text (0,0 w11906) \"Arial\" 16 c0 a0 \"熱炒 0007  A-1\"",
          "p1 text (0,420 w11906) \"Arial\" 9 c0 a6 end \" 點單: U07          印單時間:14:05:09\"",
          "p1 row (0,667.7 h910.8) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"雞排飯-大 <加辣>\", \"2\"]",
          "p1 row (0,1578.5 h455.4) \"Arial\" 18 bold c0 border 3 \"150|3500;\" [\"\", \"/加蛋/起司*2-半熟\"]",
          "p1 text (0,2033.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         3, {2, 3}},
        // The table name alone in red, black again for a dish to cook; the remark
        // on a red row of its own; a modifier as many as its item unmarked; the
        // cursor back on the item; black again before the footer.
        {"KORVA", 1, "", "0007", {"p1 text (0,0 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 text (0,2.4 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,538.4 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,960.8 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07            印單:14:05:09\"",
          "p1 row (0,1233.8 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"雞排飯-大\", \"2\"]",
          "p1 text (0,1689.2 w11906) \"8 cpi (RED)\" 8 bold c255 a6 end \"  \"",
          "p1 text (0,1921.6 w11906) \"8 cpi (RED)\" 8 bold c255 a6 end \" \"",
          "p1 row (0,1924 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"^300|<3300;\" [\"\", \"加辣\"]",
          "p1 row (0,2379.4 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"300|3300;\" [\"\", \"/加蛋/起司 -半熟\"]",
          "p1 text (0,2834.8 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,2837.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         1, {2, 3}},
        // The red mark opens the slip: the table title needs no switch of its own.
        {"KORVA", 1, "chkPrintKPItemRED", "0010", {"p1 text (0,0 w11906) \"8 cpi (RED)\" 7 c255 a6 end \"<RED>\"",
          "p1 text (0,207.1 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,743.1 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,1165.5 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07            印單:14:05:09\"",
          "p1 row (0,1438.5 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"雞排飯-大\", \"2\"]",
          "p1 text (0,1893.9 w11906) \"8 cpi (RED)\" 8 bold c255 a6 end \"  \"",
          "p1 text (0,2126.3 w11906) \"8 cpi (RED)\" 8 bold c255 a6 end \" \"",
          "p1 row (0,2128.7 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"^300|<3300;\" [\"\", \"加辣\"]",
          "p1 row (0,2584.1 h455.4) \"8 cpi (RED)\" 18 bold c255 border 3 \"300|3300;\" [\"\", \"/加蛋/起司 -半熟\"]",
          "p1 text (0,3039.5 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,3041.9 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         1, {2, 3}},
        // A return stays red from the table title to the footer line.
        {"KORVA", 5, "", "0008", {"p1 text (0,0 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 text (0,2.4 w11906) \"Arial\" 20 bold c255 a6 end \"6\"",
          "p1 text (0,958.4 w11906) \"Arial\" 10 c255 a6 end \" 點單: U07            印單:14:05:09\"",
          "p1 row (0,1231.4 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"[退]牛肉麵  -1\", \"[退]\"]",
          "p1 text (0,1686.8 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,1689.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         5, {}},
        // A rush line: red, no modifiers, the cursor stays.
        {"KORVA", 6, "", "0009", {"p1 text (0,0 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 text (0,2.4 w11906) \"Arial\" 20 bold c255 a6 end \"7\"",
          "p1 text (0,958.4 w11906) \"Arial\" 10 c255 a6 end \" 點單: U07            印單:14:05:09\"",
          "p1 row (0,1231.4 h455.4) \"Arial\" 18 bold c255 border 3 \"<2750|^900;\" [\"[快]炒飯\", \"快上\"]",
          "p1 text (0,1686.8 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,1689.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         6, {}},
        // No modifiers: the next item is left where it is.
        {"KORVA", 4, "", "0011", {"p1 text (0,0 w11906) \"8 cpi (RED)\" 8 c255 a6 end \" \"",
          "p1 text (0,2.4 w11906) \"Arial\" 20 bold c255 a6 end \"5\"",
          "p1 text (0,538.4 w11906) \"8 cpi\" 8 bold c0 a6 end \" \"",
          "p1 text (0,960.8 w11906) \"Arial\" 10 c0 a6 end \" 點單: U07            印單:14:05:09\"",
          "p1 row (0,1233.8 h455.4) \"Arial\" 18 bold c0 border 3 \"<2750|^900;\" [\"紅茶\", \"1\"]",
          "p1 text (0,1689.2 w11906) \"Arial\" 10 c0 a6 \" (2024/03/05)  [客數: 3]\""},
         4, {}},
    };
    for (const auto& c : cases) {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
        // Row 1 is printed three times; marks from an earlier case must not satisfy the stamp
        // check of a later one.
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
        // The red mark is a per-user value that clearing xxPARAM does not reach. Left in place, it
        // would add the "<RED>" line to the cases after it.
        platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkPrintKPItemRED"));
        if (c.setting == u"chkPrintKPItemRED")
            userValue(c.setting, QStringLiteral("Y"));
        else if (!c.setting.isEmpty())
            param(c.setting, QStringLiteral("Y"));
        // Assigned before the load, because the customer code also takes part in working out the
        // settings.
        fdQM3::gCustApp = c.custApp;
        frmTMSlip& form = loadedForm();
        // With the bell off, no "control" operation follows the footer, so the footer is the last
        // expected line of each case.
        form.NoBell = true;
        platform::AdoRecordset rows = rowsFrom(c.row);
        EXPECT_TRUE(form.PrintKPortShortSize(rows, c.slipNo, 0, 3, QStringLiteral("熱炒")));
        const QStringList lines = ReceiptFormTest::lines();
        const QString label = c.custApp + u' ' + c.slipNo;
        // The filter drops only the "doc" header. The rest is compared as one text, so an extra,
        // missing or reordered operation fails, which the search for single lines in the
        // item-block test would not notice.
        EXPECT_EQ(lines.filter(QStringLiteral("p1 ")).join(u'\n').toStdString(), c.expected.join(u'\n').toStdString())
            << label.toStdString();
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), c.cursorAfter) << label.toStdString();
        for (int row : c.stamped)
            EXPECT_EQ(ksMark(row), c.slipNo) << label.toStdString() << " row " << row;
    }
}

// Every slip kind once as a PDF (in SCREENSHOT_DIR when set, to look at as a
// cook would) and once as ESC/POS bytes on a file-mapped receipt printer.
TEST_P(TMSlipTest, EverySlipKindPrintsAsPdfAndAsEscPos)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    // Without the variable, the PDFs go into the test's own folder; with it, they stay available
    // for viewing after the run.
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString escPos = QStringLiteral("ESC1");
    // One file takes the output of all four slips, which is why the counts at the end are totals
    // over the whole loop.
    platform::Printers::configure(escPos, path(QStringLiteral("escpos.bin")), QStringLiteral("escpos"));
    const struct {
        int row;
        QString name;
    } slips[] = {{1, "set_meal"}, {5, "return"}, {6, "rush"}, {8, "take_away"}};
    // The full list of names is built first, so that each printer counts as installed before the
    // form is loaded.
    QStringList printers{escPos};
    for (const auto& slip : slips)
        printers << QStringLiteral("PDF_") + slip.name;
    platform::Printers::setTestPrinters(printers);
    param(QStringLiteral("KPItemNoSeqIN"), QStringLiteral("Y"));
    frmTMSlip& form = loadedForm();
    for (const auto& slip : slips) {
        const QString pdfPrinter = QStringLiteral("PDF_") + slip.name;
        const QString pdf = pdfFolder + QStringLiteral("/kitchen_slip_") + slip.name + QStringLiteral(".pdf");
        platform::Printers::configure(pdfPrinter, pdf, QStringLiteral("pdf"));
        for (const QString& printer : {pdfPrinter, escPos}) {
            // A slip that rang turns the bell off for the next one. Without this line only the
            // first of the eight prints would ring, and the count of four in the ESC/POS file
            // would fail.
            form.NoBell = false;
            form.vsp->setDevice(printer);
            // Opened anew for each printer, because printing moves the cursor over the modifiers.
            platform::AdoRecordset rows = rowsFrom(slip.row);
            // The number carries the reprint sign, so nothing is stamped and the second printer
            // gets the rows in the same state as the first.
            EXPECT_TRUE(form.PrintKPortShortSize(rows, QStringLiteral("補0001"), 0, 3, QStringLiteral("熱炒")));
        }
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    }
    const QByteArray bytes = readBytes(QStringLiteral("escpos.bin"));
    // The letter B is written as \x42 because it is a hexadecimal digit: directly after \x1b it
    // would be read as part of that escape. The r in the two checks below is no such digit and can
    // stand as it is.
    EXPECT_EQ(bytes.count(QByteArray("\x1b\x42\x03\x02", 4)), 4);  // each slip rang
    EXPECT_EQ(bytes.count(QByteArray("\x1br\x01", 3)), 2);          // the return and the rush went red
    // The length must be given, since the sequence ends in a zero byte at which a plain string
    // would stop; the shortened pattern would also match the switches to red. Only a lower bound
    // is checked, as black may be selected more often than the two returns from red.
    EXPECT_GE(bytes.count(QByteArray("\x1br\x00", 3)), 2);          // and back to black
    EXPECT_TRUE(bytes.contains(QByteArray("\xc2\xfb\xb1\xc6\xb6\xba", 6)));  // 雞排飯 in CP950
}

// Runs each TEST_P of this suite once per engine; the layout choice above is a plain TEST and runs
// once.
INSTANTIATE_TEST_SUITE_P(Engines, TMSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
