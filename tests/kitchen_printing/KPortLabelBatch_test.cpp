// The label batches of the label print form on both engines: the
// kitchen-port batch (slip numbers per port and business day, marks written
// only once the printer took the document, reprints, set-meal rows, the
// labels handed to the renderers, the bell as raw bytes on a file-mapped
// printer) and the 35 mm item-label batch ("0909" marks, reprints, the label
// per row); a printer that fails or a number that cannot be drawn leaves
// every row as it was. The database, printers and rows come from
// KPortBatchFixture.h, which the older form's batch tests share.
#include "KPortBatchFixture.h"

#include <AdoRecordset.h>
#include <Databases.h>
#include <EscPosBackend.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <fdQM3.h>
#include <fdQM3_money.h>
#include <frmL90.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

const QString kOtherType = QStringLiteral("NONE");  // no renderer: empty pages

class LabelBatchTest : public KPortBatchFixture {
protected:
    void SetUp() override
    {
        KPortBatchFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        frmL90& form = frmL90::instance();
        form.Form_Load();
        form.KPortSlipNo = 0;
    }

    // 雞排 with two set parts, a separator, 紅茶 x3, a 套餐 of type PT x3,
    // a note row, and a row of another port.
    static void insertWorkedOrder(const QString& orderPID = QStringLiteral("A-1"))
    {
        insertItems(orderPID, {
                                  {1, "雞排", "S1", 1, 60, "不辣"},
                                  {2, "薯條", "A1", 1, 0},
                                  {3, "可樂", "A1", 2, 5, "去冰"},
                                  {4, "------", "", 1, 0},
                                  {5, "紅茶", "S1", 3, 30},
                                  {6, "套餐", "PT", 3, 100},
                                  {7, "^備註", "", 1, 0},
                                  {8, "湯", "S1", 1, 40, "", "K2"},
                              });
    }

    static frmL90& form() { return frmL90::instance(); }
    static bool printKPort(const QString& kPortType, const QString& printer = kLabelPrinter,
                           const QString& orderPID = QStringLiteral("A-1"), const QString& kPort = QStringLiteral("K1"),
                           const QString& kpMark = QString())
    {
        return form().PrintKPort(orderPID, QStringLiteral("12:30:45"), kPort, printer, kpMark, kPortType);
    }
    // The printed labels file as the recording back end wrote it.
    QStringList printedLines() const
    {
        const QString text = readText(QStringLiteral("labels.txt"));
        return text.isEmpty() ? QStringList() : text.trimmed().split(QStringLiteral("\r\n"));
    }
    // The texts of the page of the last document, in order.
    static QStringList pageTexts(int page)
    {
        QStringList texts;
        for (const platform::PrintOperation& op : form().vsp->record().operations)
            if (op.page == page && op.kind == platform::PrintOperation::Text)
                texts << op.text;
        return texts;
    }
};

// The first batch of a port: labels for the whole rows, one per portion of
// 紅茶, one for the PT row; a number per labelled row in ListNo order; the
// separator, the note, the set parts and the other port's row unmarked
// (the 35 mm slip marks the set parts it prints under its main row).
TEST_P(LabelBatchTest, TheFirstBatchNumbersAndMarksItsRows)
{
    const struct {
        QString kPortType;
        QStringList marks;
    } cases[] = {
        {kOtherType, {"0001", "", "", "", "0002", "0003", "", ""}},
        {QStringLiteral("L90P35"), {"0001", "0001", "0001", "", "0002", "0003", "", ""}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.kPortType.toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        QFile::remove(path(QStringLiteral("labels.txt")));
        insertWorkedOrder();
        ASSERT_TRUE(printKPort(row.kPortType));
        EXPECT_EQ(marks(8), row.marks);
        EXPECT_EQ(form().KPortSlipNo, 1);
        const platform::PrintRecord& record = form().vsp->record();
        EXPECT_EQ(record.docName, QStringLiteral(".熱廚標籤: "));
        EXPECT_EQ(record.pageCount, 5);  // 雞排, 紅茶 x3, 套餐
        EXPECT_EQ(record.marginLeft, 0);
        EXPECT_EQ(record.marginTop, 0);
        EXPECT_TRUE(printedLines().first().startsWith(QStringLiteral("doc \".熱廚標籤: \" device \"LBL\"")));
        EXPECT_TRUE(reprintLog().isEmpty());
    }
}

// What each label hands its renderer, read off the 35 mm slip: the slip
// number (with the portion), the label's number of the batch total (the
// separator's quantity counts in the total, the PT row counts 1), and the
// set parts under the main row.
TEST_P(LabelBatchTest, EveryLabelCarriesItsNumberPortionAndCount)
{
    insertWorkedOrder();
    ASSERT_TRUE(printKPort(QStringLiteral("L90P35")));
    const QStringList expected[] = {
        {"K1-0001 [14:05]", "桌: A-1", "雞排x1", "[不辣] $60", "/薯條/可樂*2-去冰"},
        {"K1-0002-1 14:05", "桌: A-1", "紅茶", " $30"},
        {"K1-0002-2 14:05", "桌: A-1", "紅茶", " $30"},
        {"K1-0002-3 14:05", "桌: A-1", "紅茶", " $30"},
        {"K1-0003 [14:05]", "桌: A-1", "套餐x3", " $300"},
    };
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pageTexts(page), expected[page - 1]);
    }
    // The count text of the kitchen label: label i of 6 (雞排 1, 紅茶 3,
    // the separator's 1 and the PT row counted once).
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
    ASSERT_TRUE(printKPort(QStringLiteral("WINP35")));
    EXPECT_EQ(pageTexts(1).first(), QStringLiteral("14:05-012 數.1/6"));
    EXPECT_EQ(pageTexts(5).first(), QStringLiteral("14:05-012 數.5/6"));
    // The set meal reaches the main row's label as text and amount.
    const QString firstLabel = pageTexts(1).join(u' ');
    EXPECT_TRUE(firstLabel.contains(QStringLiteral("薯條 可樂-去冰*2"))) << firstLabel.toStdString();
    EXPECT_TRUE(firstLabel.contains(QStringLiteral("$70"))) << firstLabel.toStdString();
}

// A set-meal row that opens the port is labelled as a row of its own and
// takes the set-meal rows after it; "AN" and "TN" rows count in the batch
// total although they get no label, so the last label stays below it.
TEST_P(LabelBatchTest, SetMealRowsFoldIntoTheRowBeforeThem)
{
    insertItems("A-1", {
                           {1, "加蛋", "TN", 1, 10},
                           {2, "起司", "AN", 1, 15},
                           {3, "牛排", "S1", 1, 300},
                           {4, "醬", "A1", 1, 0, "黑胡椒"},
                       });
    ASSERT_TRUE(printKPort(QStringLiteral("WINP35")));
    EXPECT_EQ(form().vsp->record().pageCount, 2);
    EXPECT_EQ(pageTexts(1).first(), QStringLiteral("14:05-012 數.1/3"));
    EXPECT_EQ(pageTexts(2).first(), QStringLiteral("14:05-012 數.2/3"));
    EXPECT_TRUE(pageTexts(1).join(u' ').contains(QStringLiteral("起司"))) << pageTexts(1).join(u' ').toStdString();
    EXPECT_TRUE(pageTexts(2).join(u' ').contains(QStringLiteral("醬-黑胡椒"))) << pageTexts(2).join(u' ').toStdString();
    EXPECT_EQ(marks(4), (QStringList{"0001", "", "0002", ""}));
}

// A second batch of the same rows prints them again under "補" and their
// old number, records each reprint and keeps the marks; a row added since
// gets the next number of the port and day. Another port and another day
// count from 1.
TEST_P(LabelBatchTest, NumbersRunPerPortAndDayAndReprintsKeepTheirMarks)
{
    insertWorkedOrder();
    ASSERT_TRUE(printKPort(QStringLiteral("L90P35")));
    insertItems("A-1", {{9, "滷蛋", "S1", 1, 15}});
    ASSERT_TRUE(printKPort(QStringLiteral("L90P35")));
    EXPECT_EQ(marks(9), (QStringList{"0001", "0001", "0001", "", "0002", "0003", "", "", "0004"}));
    EXPECT_EQ(reprintLog(), (QStringList{"QMKPortSrv|補印菜條|A-1:雞排(1)", "QMKPortSrv|補印菜條|A-1:紅茶(5)",
                                         "QMKPortSrv|補印菜條|A-1:套餐(6)"}));
    EXPECT_TRUE(pageTexts(1).first().startsWith(QStringLiteral("K1-補0001 ")));
    EXPECT_EQ(form().KPortSlipNo, 2);

    ASSERT_TRUE(printKPort(QStringLiteral("L90P35"), kLabelPrinter, "A-1", "K2"));
    EXPECT_EQ(ksMark(8), QStringLiteral("0001"));

    fdQM3::gOPDateKey = QStringLiteral("20240306");
    insertItems("A-1", {{10, "白飯", "S1", 1, 10}}, "13:00:00");
    ASSERT_TRUE(form().PrintKPort("A-1", "13:00:00", "K1", kLabelPrinter, QString(), kOtherType));
    EXPECT_EQ(ksMark(10), QStringLiteral("0001"));
    EXPECT_EQ(form().KPortSlipNo, 1);
}

// A printer that refuses the document, and a slip number that cannot be
// drawn: False, the document dropped, no row marked (never "0000"), no
// queued set-part mark left behind, and the numbers given back, so the
// next batch prints the rows as new under the numbers they would have had.
TEST_P(LabelBatchTest, AFailedBatchLeavesEveryRowAsItWas)
{
    insertWorkedOrder();
    EXPECT_FALSE(printKPort(QStringLiteral("L90P35"), kBrokenPrinter));
    EXPECT_EQ(marks(8), QStringList(8, QString()));
    EXPECT_FALSE(form().vsp->IsDocOpen());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintKPort")));

    ASSERT_TRUE(printKPort(QStringLiteral("L90P35")));
    EXPECT_EQ(ksMark(1), QStringLiteral("0001"));

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    QFile::remove(path(QStringLiteral("labels.txt")));
    EXPECT_FALSE(printKPort(QStringLiteral("L90P35")));
    EXPECT_EQ(marks(8), QStringList(8, QString()));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("labels.txt"))));
    EXPECT_FALSE(form().vsp->IsDocOpen());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("編號程序錯誤-KPort:K1/NoBy:20240305")));
}

// The calls that print nothing: each answer, its activity-log line, no
// document, no mark; an order key with an apostrophe is an ordinary key.
TEST_P(LabelBatchTest, CallsThatPrintNothing)
{
    insertWorkedOrder();
    insertHead(QStringLiteral("B'2"), 3);
    const struct {
        const char* what;
        QString orderPID, kPort, printer;
        bool answer;
        QString logLine;
    } cases[] = {
        {"no open head", "Z-9", "K1", kLabelPrinter, false, "無法讀取點單主檔:Z-9"},
        {"nothing for the port", "A-1", "K7", kLabelPrinter, true, ""},
        {"apostrophe in the key, no rows", "B'2", "K1", kLabelPrinter, true, ""},
        {"no printer", "A-1", "K1", "", false, "標籤印表機設錯, 無法列印:"},
        {"printer not installed", "A-1", "K1", "LBX", false, "標籤印表機未安裝, 無法列印:LBX"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        EXPECT_EQ(printKPort(kOtherType, row.printer, row.orderPID, row.kPort), row.answer);
        const QString log = readText(QStringLiteral("ZAN.LOG"));
        if (row.logLine.isEmpty())
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        else
            EXPECT_TRUE(log.trimmed().endsWith(row.logLine)) << log.toStdString();
        EXPECT_EQ(marks(8), QStringList(8, QString()));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("labels.txt"))));
    }
}

// The bell comes first, also for a call that prints nothing: the drawer
// pulse as a raw job to the label printer (its drawer port drives the
// kitchen's bell); nothing with chkNoBell "Y"; a printer drawn to a file
// logs its bell.
TEST_P(LabelBatchTest, TheBellIsTheDrawerPulseToTheLabelPrinter)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the bell does not depend on the engine";
    const QByteArray pulse("\x1B\x70\x30\x32\xFA", 5);
    const struct {
        const char* what;
        QString noBell, printer;
        QByteArray bytes;
        QString logLine;
    } cases[] = {
        {"bell on", "N", kBellPrinter, pulse, ""},
        {"no setting", "", kBellPrinter, pulse, ""},
        {"bell off", "Y", kBellPrinter, QByteArray(), ""},
        {"printer drawn to a file", "", kLabelPrinter, QByteArray(), "[LBL] 蜂鳴器 x1: BEEP"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QFile::remove(path(QStringLiteral("bell.bin")));
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"),
                                      row.noBell);
        EXPECT_TRUE(printKPort(kOtherType, row.printer, "A-1", "K7"));
        const bool rang = QFile::exists(path(QStringLiteral("bell.bin")));
        EXPECT_EQ(rang ? readBytes(QStringLiteral("bell.bin")) : QByteArray(), row.bytes);
        EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).contains(u"蜂鳴器"), !row.logLine.isEmpty());
    }
    EXPECT_TRUE(shownMessages.isEmpty());

    // On a label printer of ESC/POS text mode the bell is a job of its own,
    // ahead of the batch's document, byte for byte; the printer's buzzer
    // stays silent.
    QFile::remove(path(QStringLiteral("bell.bin")));
    platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"), "N");
    insertWorkedOrder();
    ASSERT_TRUE(printKPort(QStringLiteral("WINP35"), kBellPrinter));
    platform::EscPosBackend::Options options;
    options.charTwips = platform::Printers::config(kBellPrinter).charTwips;
    options.buzzer = platform::Printers::config(kBellPrinter).buzzer;
    EXPECT_EQ(readBytes(QStringLiteral("bell.bin")).toHex(),
              (pulse + platform::EscPosBackend::render(form().vsp->record(), options)).toHex());

    // A printer that refuses the pulse is logged; the batch goes on.
    platform::Printers::configure(kBellPrinter, path(QStringLiteral("gone/bell.bin")), QStringLiteral("escpos"));
    EXPECT_TRUE(printKPort(kOtherType, kBellPrinter, "A-1", "K7"));
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("處理程序: (PrintKPort)")));
}

// Take-out orders: with PrintLabelTakeOut "Y" an ordinary table below area
// 90 labels and counts only its take-out rows; area 90 and a take-out key
// label every row.
TEST_P(LabelBatchTest, TakeOutLabelsOnlyTheTakeOutRowsOfATable)
{
    insertHead(QStringLiteral("B-2"), 90);
    insertHead(QStringLiteral("外帶-3"), 3);
    int rowNumber = 0;
    for (const QString orderPID : {"A-1", "B-2", "外帶-3"}) {
        insertItems(orderPID, {{rowNumber + 1, "雞排", "S1", 1, 60, "", "K1", "內用"},
                               {rowNumber + 2, "紅茶", "S1", 2, 30, "", "K1", "外帶"}});
        rowNumber += 2;
    }
    form().PrintLabelTakeOut = QStringLiteral("Y");
    const struct {
        QString orderPID;
        int pages;
    } cases[] = {{"A-1", 2}, {"B-2", 3}, {"外帶-3", 3}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.orderPID.toStdString());
        ASSERT_TRUE(printKPort(QStringLiteral("WINP35"), kLabelPrinter, row.orderPID));
        EXPECT_EQ(form().vsp->record().pageCount, row.pages);
        EXPECT_TRUE(pageTexts(1).first().endsWith(u'/' + QString::number(row.pages)));
    }
}

// The batch number: drawn when neither the caller nor the first row gives
// one, else taken from them; both given keeps the last batch's number.
TEST_P(LabelBatchTest, TheBatchNumberComesFromTheCallerTheRowOrTheNumbering)
{
    insertWorkedOrder();
    const struct {
        QString kpMark, firstRowKPMark;
        long expected;
    } cases[] = {{"", "", 1}, {"17", "", 17}, {"", "23", 23}, {"17", "23", 23}, {"", "", 2}};
    for (const auto& row : cases) {
        SCOPED_TRACE((row.kpMark + u'/' + row.firstRowKPMark).toStdString());
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KPMark = ? WHERE RNo = 1"), {row.firstRowKPMark});
        const QString kpMark = row.kpMark;
        ASSERT_TRUE(printKPort(kOtherType, kLabelPrinter, "A-1", "K1", kpMark));
        EXPECT_EQ(form().KPortSlipNo, row.expected);
        EXPECT_EQ(kpMark, row.kpMark);
    }
}

// The 35 mm item-label batch: a label per row (set parts folded into the
// remark), "0909" on every row and part once the document was accepted; a
// second run changes no row and records a reprint per item row; a refused
// document marks nothing.
TEST_P(LabelBatchTest, TheItemLabelBatchMarksAfterItsDocument)
{
    insertItems("A-1", {
                           {1, "雞排", "S1", 1, 60, "不辣"},
                           {2, "薯條", "A1", 1, 0},
                           {3, "可樂", "A1", 2, 5, "去冰"},
                           {4, "紅茶", "S1", 0, 30},
                           {5, "^備註", "", 1, 0},
                           {6, "加蛋", "TN", 1, 10, "全熟"},
                       });
    form().KPortSlipNo = 42;
    EXPECT_FALSE(form().PrintP35("A-1", "12:30:45", "K1", kBrokenPrinter));
    EXPECT_EQ(marks(6), QStringList(6, QString()));

    ASSERT_TRUE(form().PrintP35("A-1", "12:30:45", "K1", kLabelPrinter));
    EXPECT_EQ(marks(6), (QStringList{"0909", "0909", "0909", "0909", "", "0909"}));
    const QStringList printed = printedLines();
    const QStringList expected = {
        "doc \".出菜單號: 0042 ->A-1\" device \"LBL\"",
        "\"[A5] 500017  1/2\"", "\"雞排x1\"", "\"不辣-/薯條/可樂*2-去冰\"", "\"$60\"",
        "\"[A5] 500017  2/2\"", "\"[快]紅茶\"", "\"-/加蛋-全熟\"", "\"$30\"",
    };
    QStringList texts;
    for (const QString& line : printed)
        if (line.startsWith(u"doc "))
            texts << line.left(line.indexOf(QStringLiteral(" paper")));
        else if (line.contains(QStringLiteral(" text ")))
            texts << line.mid(line.lastIndexOf(QStringLiteral(" \"")) + 1);
    EXPECT_EQ(texts.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_TRUE(reprintLog().isEmpty());

    ASSERT_TRUE(form().PrintP35("A-1", "12:30:45", "K1", kLabelPrinter));
    EXPECT_EQ(marks(6), (QStringList{"0909", "0909", "0909", "0909", "", "0909"}));
    EXPECT_EQ(reprintLog(), (QStringList{"QMKPortSrv|補印標籤|A-1:雞排(1)", "QMKPortSrv|補印標籤|A-1:紅茶(4)"}));

    // The missing head goes to the application log.
    EXPECT_FALSE(form().PrintP35("Z-9", "12:30:45", "K1", kLabelPrinter));
    EXPECT_TRUE(reprintLog().last().endsWith(QStringLiteral("|PrintP35|無法讀取點單主檔:Z-9")));
    EXPECT_FALSE(form().PrintP35("A-1", "12:30:45", "K1", QString()));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("標籤印表機設定錯誤, 無法列印:")));
}

// The store whose labels go by price caption and item code.
TEST_P(LabelBatchTest, TheItemLabelBatchInTheCustomersOrder)
{
    insertItems("A-1", {{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "可樂", "S1", 1, 20}});
    const QStringList itemCodes = {"2", "1", "3"};
    for (int row = 1; row <= 3; ++row)
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET ItemCode = ? WHERE RNo = ?"),
                               {itemCodes[row - 1], row});
    fdQM3::gCustApp = QStringLiteral("TOVREL");
    ASSERT_TRUE(form().PrintP35("A-1", "12:30:45", "K1", kLabelPrinter));
    // 薯條 (no longer after its item: a label of its own), 雞排, 可樂.
    EXPECT_EQ(pageTexts(1).at(1), QStringLiteral("薯條x1"));
    EXPECT_EQ(pageTexts(2).at(1), QStringLiteral("雞排x1"));
    EXPECT_EQ(pageTexts(3).at(1), QStringLiteral("可樂x1"));
    EXPECT_EQ(marks(3), (QStringList{"0909", "0909", "0909"}));
}

// Both batches once as PDF on the 35 mm label (in SCREENSHOT_DIR when set).
TEST_P(LabelBatchTest, BothBatchesPrintAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString kportPdf = pdfFolder + QStringLiteral("/KPortLabelBatch.pdf");
    const QString itemPdf = pdfFolder + QStringLiteral("/ItemLabelBatch.pdf");
    platform::Printers::configure(QStringLiteral("PDF_KPORT"), kportPdf, QStringLiteral("pdf"),
                                  QStringLiteral("40x30"));
    platform::Printers::configure(QStringLiteral("PDF_ITEM"), itemPdf, QStringLiteral("pdf"), QStringLiteral("35x25"));
    platform::Printers::setTestPrinters({QStringLiteral("PDF_KPORT"), QStringLiteral("PDF_ITEM")});
    insertWorkedOrder();
    QFile::remove(kportPdf);
    QFile::remove(itemPdf);
    ASSERT_TRUE(printKPort(QStringLiteral("WINP40"), QStringLiteral("PDF_KPORT")));
    ASSERT_TRUE(form().PrintP35("A-1", "12:30:45", "K1", QStringLiteral("PDF_ITEM")));
    for (const QString& pdf : {kportPdf, itemPdf}) {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5) == "%PDF-");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LabelBatchTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
