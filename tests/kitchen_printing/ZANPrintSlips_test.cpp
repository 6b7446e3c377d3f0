// The older item-slip form's kitchen item slips, 35 mm item label, price tag,
// port operations and ESC/POS label stream: what each draws or writes (the
// store's label settings, which this form has none of, set against it), the
// set parts gathered and marked only when the batch writes them (both
// engines), the errors under the form's own names, and each drawn piece
// once as PDF.
#include "SlipTestSupport.h"

#include <Cp950.h>
#include <Databases.h>
#include <ItemLabelLayouts.h>
#include <LabelPorts.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <fmZANPrint.h>
#include <frmL90.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

using slips::ksMark;
using slips::param;
using slips::rowsFrom;

const QString kWidePrinter = QStringLiteral("LBL");   // wide enough that no line wraps
const QString kLabelPrinter = QStringLiteral("L1");   // the real 40 x 30 mm label

// A recorded line as the slip tests compare it: a text by its size ("b"
// for bold), its characters and "⏎" when it ends its line; a rule by its
// length; anything else as the recorder writes it.
QString brief(const QString& line)
{
    static const QRegularExpression text(
        QStringLiteral("^p\\d+ text \\(.*?\\) \".*?\" (\\S+)( bold)? c\\d+ a\\d+( end)? \"(.*)\"$"));
    static const QRegularExpression rule(QStringLiteral("^p\\d+ line \\((\\S+),\\S+\\)-\\((\\S+),\\S+\\)$"));
    if (const auto m = text.match(line); m.hasMatch())
        return m.captured(1) + (m.captured(2).isEmpty() ? QString() : QStringLiteral("b")) + u' ' + m.captured(4) +
               (m.captured(3).isEmpty() ? QString() : QStringLiteral(" ⏎"));
    if (const auto m = rule.match(line); m.hasMatch())
        return QStringLiteral("rule ") + QString::number(m.captured(2).toDouble() - m.captured(1).toDouble());
    return line;
}

std::string joined(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

QByteArray cp(const QString& text)
{
    return platform::Cp950::encode(text);
}

class ZANPrintSlipTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        platform::Printers::configure(kWidePrinter, path(QStringLiteral("out/wide.txt")), QStringLiteral("record"),
                                      QStringLiteral("120x30"));
        platform::Printers::configure(kLabelPrinter, path(QStringLiteral("out/l1.txt")), QStringLiteral("record"),
                                      QStringLiteral("40x30"));
        platform::Printers::setTestPrinters({kWidePrinter, kLabelPrinter});
        resetGlobals();
        // The store's label settings, loaded by the label print form: the
        // older form must print as if none of them were there.
        param(QStringLiteral("KPLabelFontSize"), QStringLiteral("20"));
        param(QStringLiteral("KPLabelNoPrice"), QStringLiteral("Y"));
        param(QStringLiteral("KPLabelFontSKT"), QStringLiteral("Y"));
        param(QStringLiteral("PrintLabelFontSize"), QStringLiteral("16"));
        frmL90::instance().Form_Load();
        fdQM3::gHideTimeMark = QStringLiteral("A");
        fmZANPrint& form = fmZANPrint::instance();
        form.Form_Load();
        form.SlipRemark1.clear();
        form.vsp->setDevice(kWidePrinter);
        form.vsp->setLineSpacing(100);  // an earlier item slip leaves 110
        form.vsp->setTextAlign(0);      // the labels keep the alignment they find
        insertOrder();

        QDir().mkpath(outFolder());
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"),
                                      outFolder());
        LabelPorts::setWaitForTests([this](float seconds) { waits << seconds; });
    }
    void TearDown() override
    {
        for (qint16 no = 1; no < 20; ++no)
            LabelPorts::close(no);
        LabelPorts::setWaitForTests({});
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"),
                                        QStringLiteral("OutputFolder"));
        platform::Printers::clearTestPrinters();
        resetGlobals();
        StoreDatabaseTest::TearDown();
    }
    static void resetGlobals()
    {
        fdQM3::gHideTimeMark.clear();
        fdQM3::gHideCheckNo.clear();
        fdQM3::gCustApp.clear();
        fdQM3::gProdAPP = QStringLiteral("N");
        basBase::gDateSep = QStringLiteral("/");
    }

    static void insertOrder() { slips::insertItemSlipOrder(); }

    // The recorded lines of one document that the calls draw on the older
    // form, started as the kitchen-port batch starts it (every margin 0).
    static QStringList drawn(const std::function<void(fmZANPrint&)>& calls)
    {
        fmZANPrint& form = fmZANPrint::instance();
        platform::PrintDocument& vsp = *form.vsp;
        vsp.setMarginLeft(0);
        vsp.setMarginTop(0);
        vsp.setMarginRight(0);
        vsp.setMarginBottom(0);
        vsp.setFontName(QStringLiteral("細明體"));
        vsp.StartDoc();
        calls(form);
        vsp.EndDoc();
        QStringList lines = platform::RecordingBackend::render(vsp.record());
        lines.removeFirst();  // the document line
        return lines;
    }
    static QStringList briefly(const QStringList& lines)
    {
        QStringList out;
        for (const QString& line : lines)
            out << brief(line);
        return out;
    }

    QString outFolder() const { return path(QStringLiteral("out")); }
    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QList<float> waits;
};

using Slip = std::function<bool(fmZANPrint&, platform::AdoRecordset&)>;

Slip p40(const QVariant& split = 0, const QString& slipNo = QStringLiteral("0035"))
{
    return [=](fmZANPrint& f, platform::AdoRecordset& r) { return f.PrintItem_P40(r, slipNo, split, 2, "K1", 5, 2, "WINP40"); };
}
Slip p35(const QString& portType, const QVariant& split = 0, const QString& slipNo = QStringLiteral("0035"))
{
    return [=](fmZANPrint& f, platform::AdoRecordset& r) { return f.PrintItem_P35(r, slipNo, split, 2, "K1", 5, 2, portType); };
}

// Both slips for every kind of row: never bold, the label size 12 whatever
// the store's KPLabelFontSize, the price always, the table number as read
// (the store's HideTimeMark "A" would fold 61 to 1), "x" and the quantity on
// the 40 mm whole row also for one portion; where the record set stands
// afterwards and how many set parts wait for their marks.
TEST_P(ZANPrintSlipTest, OlderSlipsOfEveryKindOfRow)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    const QString parts = QStringLiteral("12 /薯條/可樂*2-去冰 ⏎");
    const QStringList p40Head{"12  A5 N0061 ⏎", "10 03/05 14:05  Q:2/5 ⏎", "rule 2000"};
    const QStringList tableHead{"12 [A5] 14:05 ⏎", "10 番號:0061 數.2/5 ⏎", "rule 1600"};
    const QStringList portHead{"8 K1-0035 [14:05] ⏎", "10 桌: A-1 ⏎", "rule 1600"};
    const struct {
        const char* what;
        Slip slip;
        QString set;  // the first row's columns, as SQL
        QStringList expected;
        int cursorAfter;
        int partsMarked;  // drawn on its own: marked at once
    } cases[] = {
        {"40 mm, one portion whole", p40(), "", p40Head + QStringList{"12 雞排x1[不辣] $60 ⏎", parts}, 3, 2},
        {"40 mm, three portions whole", p40(), "Qty = 3, Amt = 180",
         p40Head + QStringList{"12 雞排x3[不辣] $180 ⏎", parts}, 3, 2},
        {"40 mm, half a portion", p40(), "Qty = 0.5, Amt = 30",
         p40Head + QStringList{"12 雞排x0.5[不辣] $30 ⏎", parts}, 3, 2},
        {"40 mm, one slip a portion", p40(2), "Qty = 3", p40Head + QStringList{"12 雞排[不辣] $60 ⏎"}, 1, 0},
        {"40 mm return", p40(), "Qty = -2, Amt = -120", p40Head + QStringList{"12 [退]雞排 2份[不辣] ⏎", parts}, 3, 2},
        {"40 mm rush", p40(), "Qty = 0", p40Head + QStringList{"12 [快]雞排[不辣] ⏎"}, 1, 0},
        {"35 mm, the worked slip", p35("WINP35"), "Qty = 2, Amt = 120",
         tableHead + QStringList{"12 雞排x2 ⏎", "12 [不辣] $120 ⏎", parts}, 3, 2},
        {"35 mm kitchen-port header, table line at 10 points", p35("L90P35"), "",
         portHead + QStringList{"12 雞排x1 ⏎", "12 [不辣] $60 ⏎", parts}, 3, 2},
        {"35 mm, the amount line without a remark", p35("WINP35"), "Remark = ''",
         tableHead + QStringList{"12 雞排x1 ⏎", "12  $60 ⏎", parts}, 3, 2},
        {"35 mm portion of 7 characters", p35("L90P35", 1), "ItemName = '一二三四五六七'",
         QStringList{"8 K1-0035-1 14:05 ⏎", "10 桌: A-1 ⏎", "rule 1600", "12 一二三四五六七 ⏎", "12 [不辣] $60 ⏎"}, 1, 0},
        {"35 mm portion of 8 characters", p35("L90P35", 1), "ItemName = '一二三四五六七八'",
         QStringList{"8 K1-0035-1 14:05 ⏎", "10 桌: A-1 ⏎", "rule 1600", "12 一二三四五六七八[不辣] $60 ⏎"}, 1, 0},
        {"35 mm whole row of 7 characters", p35("WINP35"), "ItemName = '一二三四五六七'",
         tableHead + QStringList{"12 一二三四五六七x1[不辣] $60 ⏎", parts}, 3, 2},
        {"35 mm market price", p35("WINP35"), "PriceCap = '時價', Price = 350, Amt = 350",
         tableHead + QStringList{"12 雞排-時價(350)x1[不辣] $350 ⏎", parts}, 3, 2},
        {"35 mm complimentary", p35("WINP35"), "DelMark = 'f', Amt = 0",
         tableHead + QStringList{"12 雞排[招待]x1 ⏎", "12 [不辣] $0 ⏎", parts}, 3, 2},
        {"35 mm return", p35("WINP35"), "Qty = -2", tableHead + QStringList{"12 [退]雞排 2份[不辣] ⏎", parts}, 3, 2},
        {"35 mm rush", p35("WINP35"), "Qty = 0", tableHead + QStringList{"12 [快]雞排[不辣] ⏎"}, 1, 0},
        {"35 mm reprint lists its parts but marks none", p35("WINP35", 0, QStringLiteral("補0035")), "",
         tableHead + QStringList{"12 雞排x1 ⏎", "12 [不辣] $60 ⏎", parts}, 3, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        insertOrder();
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET TblSeq = 61"));
        if (!row.set.isEmpty())
            basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET ") + row.set + QStringLiteral(" WHERE RNo = 1"));
        platform::AdoRecordset rows = rowsFrom(1);
        const QStringList lines = drawn([&](fmZANPrint& f) { EXPECT_TRUE(row.slip(f, rows)); });
        EXPECT_EQ(joined(briefly(lines)), joined(row.expected));
        EXPECT_EQ(rows.value(QStringLiteral("RNo")).toInt(), row.cursorAfter);
        EXPECT_EQ(int(ksMark(2) != u"<null>") + int(ksMark(3) != u"<null>"), row.partsMarked);
    }
}

// The 35 mm slip's header: the check-number form only under a table header,
// and the form's own store text (as its 35 mm labels last read it) in place
// of the table and time, cut to 20 bytes without parting a character.
TEST_P(ZANPrintSlipTest, OlderSlipHeadersFollowTheFormsOwnText)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    fmZANPrint& form = fmZANPrint::instance();
    auto head = [&](const Slip& slip) {
        platform::AdoRecordset rows = rowsFrom(1);
        return briefly(drawn([&](fmZANPrint& f) { slip(f, rows); })).mid(0, 2);
    };
    fdQM3::gHideCheckNo = QStringLiteral("Y");
    EXPECT_EQ(head(p35("WINP35")), (QStringList{"12 [A5] 14:05 ⏎", "10 號:12301  數.2/5 ⏎"}));
    EXPECT_EQ(head(p35("L90P35")), (QStringList{"8 K1-0035 [14:05] ⏎", "10 桌: A-1 ⏎"}));
    // The store text reaches the slip only through the form's labels.
    param(QStringLiteral("SlipRemark1"), QStringLiteral(" 歡迎光臨本店下次再來謝謝您 "));  // 26 bytes
    EXPECT_EQ(head(p35("WINP35")).first(), u"12 [A5] 14:05 ⏎");
    drawn([](fmZANPrint& f) {
        ItemLabelArgs none;
        none.pvCount = 0;
        EXPECT_TRUE(f.WINP35(none));
    });
    EXPECT_EQ(form.SlipRemark1, u"歡迎光臨本店下次再來謝謝您");
    EXPECT_EQ(head(p35("WINP35")), (QStringList{"8 歡迎光臨本店下次再來 ⏎", "10 號:12301  數.2/5 ⏎"}));
}

// A slip drawn on its own marks the set parts it lists at once with its own
// number, as it gathers them (the main row's mark is its caller's); inside a
// batch's drawing the marks go to the batch instead and the rows stay as
// they are; a reprint marks nothing.
TEST_P(ZANPrintSlipTest, SetPartMarksGoToTheSlipsBatchOrAtOnce)
{
    fmZANPrint& form = fmZANPrint::instance();
    auto marks = [] { return QStringList{ksMark(1), ksMark(2), ksMark(3), ksMark(4)}; };
    auto drawAlone = [&](const Slip& slip) {
        platform::AdoRecordset rows = rowsFrom(1);
        drawn([&](fmZANPrint& f) { EXPECT_TRUE(slip(f, rows)); });
    };
    drawAlone(p40(0, QStringLiteral("0041")));
    EXPECT_EQ(marks(), (QStringList{"<null>", "0041", "0041", "<null>"}));

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
    QList<LabelPrintForm::RowMark> batchMarks;
    {
        LabelPrintForm::PartMarksOfBatch batch(form, batchMarks);
        drawAlone(p35(QStringLiteral("WINP35"), 0, QStringLiteral("0042")));
    }
    EXPECT_EQ(marks(), (QStringList{"<null>", "<null>", "<null>", "<null>"}));
    ASSERT_EQ(batchMarks.size(), 2);
    EXPECT_EQ(batchMarks[0].rowNo, 2);
    EXPECT_EQ(batchMarks[1].mark, u"0042");

    // A reprint keeps the marks the parts have.
    drawAlone(p35(QStringLiteral("WINP35"), 0, QStringLiteral("0042")));
    drawAlone(p35(QStringLiteral("WINP35"), 0, QStringLiteral("補0043")));
    EXPECT_EQ((QStringList{ksMark(2), ksMark(3)}), (QStringList{"0042", "0042"}));
}

TEST_P(ZANPrintSlipTest, AFailedSlipAnswersFalseUnderItsName)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the errors do not depend on the engine";
    const QString withoutPrice = QStringLiteral(
        "SELECT RNo, OrderPID, TblName, OrderTime, ListNo, ItemName, ItemType, Qty, PriceCap, Remark, Amt, TypeNo, "
        "DelMark, TblSeq, OrderUserID FROM ORDERI ORDER BY RNo");
    for (const auto& [name, slip] : {std::pair{"PrintItem_P40", p40()}, std::pair{"PrintItem_P35", p35("WINP35")}}) {
        SCOPED_TRACE(name);
        platform::AdoRecordset rows = basADODB::gCnn.execute(withoutPrice);
        bool answered = true;
        const QStringList lines = drawn([&](fmZANPrint& f) { answered = slip(f, rows); });
        EXPECT_FALSE(answered);
        EXPECT_TRUE(lines.isEmpty());  // nothing drawn before the columns were read
        EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QString::fromLatin1(name)));
    }
    EXPECT_TRUE(shownMessages.isEmpty());  // silently, in the error log only
}

ItemLabelArgs winp35Args(const QVariant& count, const QString& name, const QString& checkNo = QStringLiteral("7"),
                         const QString& note = QStringLiteral("外帶/不辣"))
{
    ItemLabelArgs args;
    args.pvCount = count;
    args.pvItemName = name;
    args.pvPrice = QStringLiteral("60");
    args.pvItemNote = note;
    args.pvCheckNo = checkNo;
    args.pvTotalCount = 3;
    args.pvPrintCount = 0;
    args.pvTblName = QStringLiteral("A1");
    return args;
}

// The older 35 mm item label on the real label size: one label a portion,
// never bold, the item line at 11 points (10 above 22 characters) with the
// price whatever KPLabelNoPrice holds, and the table footer without the
// check number 250 twips above the foot, or one line of its size where the
// line is taller (here 253 twips), so that it stays on its label.
TEST_P(ZANPrintSlipTest, OlderItemLabelWhole)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    fmZANPrint::instance().vsp->setDevice(kLabelPrinter);
    EXPECT_EQ(joined(drawn([](fmZANPrint& f) { EXPECT_TRUE(f.WINP35(winp35Args(2, QStringLiteral("雞排")))); })),
              joined({
                  "p1 text (0,0 w2268) \"細明體\" 8 c0 a0 end \"14:05-7 數.1/3\"",
                  "p1 line (0,184)-(1600,184)",
                  "p1 text (0,234 w2268) \"細明體\" 11 c0 a0 end \"雞排 [不辣] $60\"",
                  "p1 text (0,1448 w2268) \"細明體\" 11 c0 a0 \"[A1]\"",
                  "newpage 2",
                  "p2 text (0,0 w2268) \"細明體\" 8 c0 a0 end \"14:05-7 數.2/3\"",
                  "p2 line (0,184)-(1600,184)",
                  "p2 text (0,234 w2268) \"細明體\" 11 c0 a0 end \"雞排 [不辣] $60\"",
                  "p2 text (0,1448 w2268) \"細明體\" 11 c0 a0 \"[A1]\"",
              }));
}

// After an item slip of the form (line spacing 110) the footer's line is
// taller still and rises with it.
TEST_P(ZANPrintSlipTest, OlderItemLabelFooterStaysOnItsLabel)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    fmZANPrint& form = fmZANPrint::instance();
    form.vsp->setDevice(kLabelPrinter);
    for (const int spacing : {100, 110, 150}) {
        SCOPED_TRACE(spacing);
        form.vsp->setLineSpacing(spacing);
        const QStringList lines =
            drawn([](fmZANPrint& f) { EXPECT_TRUE(f.WINP35(winp35Args(2, QStringLiteral("雞排")))); });
        EXPECT_EQ(lines.filter(QStringLiteral("newpage")), QStringList{QStringLiteral("newpage 2")});
        EXPECT_EQ(lines.filter(QStringLiteral("[A1]")).size(), 2);
        EXPECT_TRUE(lines.filter(QStringLiteral("[A1]")).first().startsWith(QStringLiteral("p1 ")));
    }
}

TEST_P(ZANPrintSlipTest, OlderItemLabelLines)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    const QString name17 = QStringLiteral("一二三四五六七八九十一二三四五六七");  // with " [不辣]": 22 characters
    const struct {
        const char* what;
        ItemLabelArgs args;
        QString custApp, prodApp, dateSep, slipRemark;
        QStringList expected;
    } cases[] = {
        {"22 characters at 11 points", winp35Args(1, name17), "", "N", "/", "",
         {"8 14:05-7 數.1/3 ⏎", "rule 1600", "11 " + name17 + " [不辣] $60 ⏎", "11 [A1]"}},
        {"23 characters at 10 points", winp35Args(1, name17 + u'八'), "", "N", "/", "",
         {"8 14:05-7 數.1/3 ⏎", "rule 1600", "10 " + name17 + "八 [不辣] $60 ⏎", "11 [A1]"}},
        {"no check number: the time alone", winp35Args(1, QStringLiteral("茶"), QString(), QString()), "", "N", "/", "",
         {"8 14:05- ⏎", "rule 1600", "11 茶 $60 ⏎", "11 [A1]"}},
        {"the customer TULO adds no table characters", winp35Args(1, QStringLiteral("茶")), "TULO", "N", "/", "",
         {"8 14:05-7 數.1/3 ⏎", "rule 1600", "11 茶 [不辣] $60 ⏎", "11 [A1]"}},
        {"a production store with dashed dates prints no price", winp35Args(1, QStringLiteral("茶")), "", "Y", "-", "",
         {"8 14:05-7 數.1/3 ⏎", "rule 1600", "11 茶 [不辣] ⏎", "11 [A1]"}},
        {"the store text in place of the table", winp35Args(1, QStringLiteral("茶")), "", "N", "/",
         "謝謝光臨歡迎再來謝謝光臨",  // 24 bytes
         {"8 14:05-7 數.1/3 ⏎", "rule 1600", "11 茶 [不辣] $60 ⏎", "8 謝謝光臨歡迎再來謝謝"}},
        {"no portions: nothing", winp35Args(0, QStringLiteral("茶")), "", "N", "/", "", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        fdQM3::gCustApp = row.custApp;
        fdQM3::gProdAPP = row.prodApp;
        basBase::gDateSep = row.dateSep;
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'SlipRemark1'"));
        if (!row.slipRemark.isEmpty())
            param(QStringLiteral("SlipRemark1"), row.slipRemark);
        EXPECT_EQ(joined(briefly(drawn([&](fmZANPrint& f) { EXPECT_TRUE(f.WINP35(row.args)); }))),
                  joined(row.expected));
        EXPECT_EQ(fmZANPrint::instance().SlipRemark1, row.slipRemark);
    }
    // A count that is no number fails under the form's name, with no step mark.
    ItemLabelArgs broken = winp35Args(1, QStringLiteral("茶"));
    broken.pvPrintCount = QStringLiteral("x");
    drawn([&](fmZANPrint& f) { EXPECT_FALSE(f.WINP35(broken)); });
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("fmZANPrint_WINP35")));
    EXPECT_FALSE(shownMessages[0].contains(QStringLiteral("fmZANPrint_WINP35.")));
}

// The price tag in the form's label size, whatever KPLabelFontSize says.
TEST_P(ZANPrintSlipTest, PriceTagInTheLabelSize)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the layout does not depend on the engine";
    EXPECT_EQ(joined(briefly(drawn([](fmZANPrint& f) {
                  EXPECT_TRUE(f.WIN_30S(2, QStringLiteral("A01"), 35));
                  EXPECT_TRUE(f.WIN_30S(0, QStringLiteral("A02"), 35));
              }))),
              joined({"12  A01 ⏎", "12 NT 35元", "newpage 2", "12  A01 ⏎", "12 NT 35元"}));
    drawn([](fmZANPrint& f) { EXPECT_FALSE(f.WIN_30S(QStringLiteral("many"), QStringLiteral("A01"), 35)); });
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("fmZANPrint_WIN_30S")));
}

// The older ESC/POS label stream to a file-mapped port: the stream of the
// label print form with the price line always written (the store's
// KPLabelNoPrice "Y" notwithstanding), the form's own store text afresh in
// the footer, the name split at 18 bytes without parting a character.
TEST_P(ZANPrintSlipTest, OlderLabelStreamByteForByte)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    const QByteArray start("\x1b@\x1b\x33\x00", 5);
    const QByteArray feed("\x1c(L\x02\x00" "B0", 7);
    auto label = [&](const QByteArray& head, const QByteArray& name1, const QByteArray& name2, const QByteArray& remark,
                     const QByteArray& footer) {
        return head + "\r\n" + QByteArray(20, '-') + "\r\n  " + name1 + "\r\n  " + name2 + "\r\n  " + remark +
               "\r\n" + QByteArray(16, ' ') + "$60\r\n" + footer + "\r\n" + feed;
    };
    const struct {
        const char* what;
        QString name, slipRemark;
        int count;
        QByteArray labels;
    } cases[] = {
        {"two labels", "雞排", "", 2,
         label(cp("A5-0035  數.1/2"), cp("雞排"), "", cp("不辣"), QByteArray(16, ' ') + "[A5]") +
             label(cp("A5-0035  數.2/2"), cp("雞排"), "", cp("不辣"), QByteArray(16, ' ') + "[A5]")},
        {"a split that would part a character", "A一二三四五六七八九十", " 謝謝光臨 ", 1,
         label(cp("A5-0035  數.1/2"), cp("A一二三四五六七八"), cp("九十"), cp("不辣"),
               QByteArray(12, ' ') + cp("謝謝光臨"))},
        {"no labels: the setup alone", "雞排", "", 0, {}},
    };
    fmZANPrint& form = fmZANPrint::instance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'SlipRemark1'"));
        if (!row.slipRemark.isEmpty())
            param(QStringLiteral("SlipRemark1"), row.slipRemark);
        // An older, longer job in the file: the port starts empty.
        QString port = outFolder() + QStringLiteral("/l90.bin");
        QFile old(port);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(400, 'x'));
        old.close();
        qint16 fileNo = 0;
        ASSERT_TRUE(form.openport(port, fileNo));
        waits.clear();
        EXPECT_TRUE(form.L90P35(row.count, row.name, 60, QString(), QStringLiteral("不辣"), fileNo,
                                QStringLiteral("0035"), 2, 0, QStringLiteral("A5")));
        form.CutLabel(fileNo);
        LabelPorts::close(fileNo);
        EXPECT_EQ(fileBytes(port), start + row.labels + QByteArray("\x1bi"));
        EXPECT_EQ(waits, QList<float>{0.5f});
        EXPECT_EQ(form.SlipRemark1, row.slipRemark.trimmed());
    }
}

// The port operations under the form's own names: a port that is neither
// mapped nor inside the output folder is refused with the box, the stream
// to a port no longer open fails, and the drawer does nothing.
TEST_P(ZANPrintSlipTest, PortOperationsRefuseAndReportUnderTheFormsName)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the port does not depend on the engine";
    fmZANPrint& form = fmZANPrint::instance();
    writeBytes(QStringLiteral("outside.bin"), "keep me");
    QString outside = path(QStringLiteral("outside.bin"));
    qint16 fileNo = 77;
    EXPECT_FALSE(form.openport(outside, fileNo));
    EXPECT_EQ(fileNo, 77);
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("連接埠無法使用:") + outside});
    EXPECT_EQ(fileBytes(outside), QByteArray("keep me"));

    shownMessages.clear();
    QString port = outFolder() + QStringLiteral("/gone.bin");
    ASSERT_TRUE(form.openport(port, fileNo));
    LabelPorts::close(fileNo);
    EXPECT_FALSE(form.L90P35(1, QStringLiteral("茶"), 30, QString(), QString(), fileNo, QString(), 1, 0, QString()));
    form.CutLabel(fileNo);
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("fmZANPrint_L90P35")));
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("fmZANPrint_CutLabel")));
    form.OpenDrawer(QStringLiteral("anything"));
    EXPECT_EQ(fileBytes(port), QByteArray());
}

// Each drawn piece once as a PDF on the real label (in SCREENSHOT_DIR when set).
TEST_P(ZANPrintSlipTest, EachOlderPieceAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const struct {
        QString name;
        std::function<bool(fmZANPrint&)> print;
    } pieces[] = {
        {"P40", [](fmZANPrint& f) { platform::AdoRecordset r = rowsFrom(1); return p40()(f, r); }},
        {"P35", [](fmZANPrint& f) { platform::AdoRecordset r = rowsFrom(1); return p35("WINP35")(f, r); }},
        {"WINP35", [](fmZANPrint& f) { return f.WINP35(winp35Args(1, QStringLiteral("招牌牛肉麵"))); }},
        {"WIN_30S", [](fmZANPrint& f) { return f.WIN_30S(1, QStringLiteral("A01"), 35); }},
    };
    fmZANPrint& form = fmZANPrint::instance();
    for (const auto& piece : pieces) {
        SCOPED_TRACE(piece.name.toStdString());
        const QString pdf = pdfFolder + QStringLiteral("/OlderSlip_") + piece.name + QStringLiteral(".pdf");
        QFile::remove(pdf);
        platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"), QStringLiteral("40x30"));
        platform::Printers::setTestPrinters({kWidePrinter, kLabelPrinter, QStringLiteral("PDF")});
        form.vsp->setDevice(QStringLiteral("PDF"));
        drawn([&](fmZANPrint& f) { EXPECT_TRUE(piece.print(f)); });
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ZANPrintSlipTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
