// The older item-slip form's kitchen-port batch on both engines: where it
// parts from the label form's batch (no take-out rule, slips for rush calls
// and returns, set-meal rows left to its slips), the slip numbers per port
// and business day, the marks written only once the printer took the
// document, reprints, the bell, and a failed print that leaves every row as
// it was.
#include "KPortBatchFixture.h"

#include <AdoRecordset.h>
#include <Databases.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <fdQM3.h>
#include <fdQM3_money.h>
#include <fmZANPrint.h>
#include <frmL90.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

const QString kP35 = QStringLiteral("L90P35");

class ZANPrintBatchTest : public KPortBatchFixture {
protected:
    void SetUp() override
    {
        KPortBatchFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        frmL90::instance().Form_Load();
        frmL90::instance().PrintLabelTakeOut = QStringLiteral("N");
        form().Form_Load();
        form().KPortSlipNo = 0;
        form().SlipRemark1.clear();
    }
    void TearDown() override
    {
        frmL90::instance().PrintLabelTakeOut.clear();
        KPortBatchFixture::TearDown();
    }

    static void setting(const QString& key, const QString& value)
    {
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), key, value);
    }
    // Rows of the order "A-1".
    static void insertItems(const QList<Item>& items, const QString& time = QStringLiteral("12:30:45"))
    {
        KPortBatchFixture::insertItems(QStringLiteral("A-1"), items, time);
    }
    static fmZANPrint& form() { return fmZANPrint::instance(); }
    static bool printKPort(const QString& kPortType, const QString& printer = kLabelPrinter,
                           const QString& kPort = QStringLiteral("K1"), const QString& orderPID = QStringLiteral("A-1"))
    {
        return form().PrintKPort(orderPID, QStringLiteral("12:30:45"), kPort, printer, QString(), kPortType);
    }
    // Each page's texts of the form's last document, joined by " | ".
    static QStringList pages(const platform::PrintDocument& vsp)
    {
        QStringList list(vsp.record().pageCount);
        for (const platform::PrintOperation& op : vsp.record().operations)
            if (op.kind == platform::PrintOperation::Text && op.page >= 1 && op.page <= list.size())
                list[op.page - 1] += (list[op.page - 1].isEmpty() ? QString() : QStringLiteral(" | ")) + op.text;
        return list;
    }
    static QStringList headers(const platform::PrintDocument& vsp)
    {
        QStringList list;
        for (const QString& page : pages(vsp))
            list << page.section(QStringLiteral(" | "), 0, 0);
        return list;
    }
};

// The same order through both forms' batches: the label form prints rows
// above 0 only, folds the set-meal rows after a row into its labels and
// skips them, and with PrintLabelTakeOut a table's take-out rows only; the
// older batch gives every row a slip in ListNo order and leaves the set
// meals to its slips (which gather them only under a single slip).
TEST_P(ZANPrintBatchTest, WhereTheOlderBatchPartsFromTheLabelForms)
{
    insertItems({
        {1, "雞排", "S1", 2, 60},
        {2, "薯條", "A1", 1, 0},
        {3, "紅茶", "S1", -1, 30},
        {4, "綠茶", "S1", 0, 30},
        {5, "加蛋", "A1", 1, 10},
        {6, "湯", "S1", 1, 40, "", "K1", "外帶"},
    });
    const struct {
        const char* what;
        bool older;
        QString takeOut;
        QStringList headers, marks;
    } cases[] = {
        {"label form", false, "N",
         {"K1-0001-1 14:05", "K1-0001-2 14:05", "K1-0002 [14:05]"},
         {"0001", "", "", "", "", "0002"}},
        {"label form, take-out rows of a table", false, "Y", {"K1-0001 [14:05]"}, {"", "", "", "", "", "0001"}},
        {"older form", true, "N",
         {"K1-0001-1 14:05", "K1-0001-2 14:05", "K1-0002 [14:05]", "K1-0003 [14:05]", "K1-0004 [14:05]",
          "K1-0005 [14:05]", "K1-0006 [14:05]"},
         {"0001", "0002", "0003", "0004", "0005", "0006"}},
        {"older form knows no take-out rule", true, "Y",
         {"K1-0001-1 14:05", "K1-0001-2 14:05", "K1-0002 [14:05]", "K1-0003 [14:05]", "K1-0004 [14:05]",
          "K1-0005 [14:05]", "K1-0006 [14:05]"},
         {"0001", "0002", "0003", "0004", "0005", "0006"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        frmL90::instance().PrintLabelTakeOut = row.takeOut;
        const bool printed = row.older
                                 ? printKPort(kP35)
                                 : frmL90::instance().PrintKPort("A-1", "12:30:45", "K1", kLabelPrinter, QString(), kP35);
        ASSERT_TRUE(printed);
        const platform::PrintDocument& vsp = row.older ? *form().vsp : *frmL90::instance().vsp;
        EXPECT_EQ(headers(vsp), row.headers);
        EXPECT_EQ(marks(6), row.marks);
        EXPECT_EQ(vsp.record().docName, QStringLiteral(".熱廚標籤: "));
    }
    // The older slips of the return and the rush call.
    const QStringList older = pages(*form().vsp);
    EXPECT_TRUE(older[3].contains(QStringLiteral("[退]紅茶 1份"))) << older[3].toStdString();
    EXPECT_TRUE(older[4].contains(QStringLiteral("[快]綠茶"))) << older[4].toStdString();
}

// How the older slips and the batch share the set-meal rows, the label
// counter against the batch total, separators, and label types without a
// layout, each read off the slips' headers and the marks afterwards.
TEST_P(ZANPrintBatchTest, RowsSlipsAndSetMeals)
{
    const struct {
        const char* what;
        QList<Item> items;
        QString kPortType;
        QStringList headers, marks;
    } cases[] = {
        {"a single slip lists its set parts and marks them",
         {{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "可樂", "A1", 2, 5}, {4, "湯", "S1", 1, 40}},
         kP35,
         {"K1-0001 [14:05]", "K1-0002 [14:05]"},
         {"0001", "0001", "0001", "0002"}},
        {"portions leave the set part a slip of its own",
         {{1, "雞排", "S1", 2, 60}, {2, "薯條", "A1", 1, 0}},
         kP35,
         {"K1-0001-1 14:05", "K1-0001-2 14:05", "K1-0002 [14:05]"},
         {"0001", "0002"}},
        {"a rush call leaves its set part a slip of its own",
         {{1, "雞排", "S1", 0, 60}, {2, "薯條", "A1", 1, 0}},
         kP35,
         {"K1-0001 [14:05]", "K1-0002 [14:05]"},
         {"0001", "0002"}},
        {"a set part that opens the port gathers nothing",
         {{1, "薯條", "A1", 1, 0}, {2, "可樂", "A1", 1, 0}},
         kP35,
         {"K1-0001 [14:05]", "K1-0002 [14:05]"},
         {"0001", "0002"}},
        {"a separator gets no slip and no number",
         {{1, "雞排", "S1", 1, 60}, {2, "------", "", 1, 0}, {3, "湯", "S1", 1, 40}},
         kP35,
         {"K1-0001 [14:05]", "K1-0002 [14:05]"},
         {"0001", "", "0002"}},
        {"the counter runs past the total over a return",
         {{1, "雞排", "S1", 2, 60}, {2, "紅茶", "S1", -1, 30}},
         QStringLiteral("WINP40"),
         {" A5 N0012", " A5 N0012", " A5 N0012"},
         {"0001", "0002"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        insertItems(row.items);
        ASSERT_TRUE(printKPort(row.kPortType));
        EXPECT_EQ(headers(*form().vsp), row.headers);
        EXPECT_EQ(marks(row.items.size()), row.marks);
    }
    // The last case's slips: label i of the batch total 2 (the return
    // counts nothing in it).
    const QStringList slips = pages(*form().vsp);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(slips[i].contains(QStringLiteral("Q:%1/2").arg(i + 1))) << slips[i].toStdString();

    // The single slip lists the parts it marked.
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
    insertItems(cases[0].items);
    ASSERT_TRUE(printKPort(kP35));
    EXPECT_TRUE(pages(*form().vsp).first().endsWith(QStringLiteral("/薯條/可樂*2")))
        << pages(*form().vsp).first().toStdString();

    // Types without a layout: one empty page per slip a row would get, and
    // every row numbered and marked, set parts included.
    for (const QString type : {"WINP35X", "WINL35", "SAVO40"}) {
        SCOPED_TRACE(type.toStdString());
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxNO"));
        insertItems({{1, "雞排", "S1", 2, 60}, {2, "薯條", "A1", 1, 0}, {3, "湯", "S1", 1, 40}});
        ASSERT_TRUE(printKPort(type));
        EXPECT_EQ(form().vsp->record().pageCount, 4);
        EXPECT_EQ(pages(*form().vsp), QStringList(4, QString()));
        EXPECT_EQ(marks(3), (QStringList{"0001", "0002", "0003"}));
    }
}

// "WINP35" and "L90P35" both print the 35 mm slip; only "WINP35" has the
// table header.
TEST_P(ZANPrintBatchTest, BothThirtyFiveMillimetreTypesUseTheOlderSlip)
{
    insertItems({{1, "雞排", "S1", 1, 60}});
    ASSERT_TRUE(printKPort(kP35));
    EXPECT_EQ(headers(*form().vsp), QStringList{"K1-0001 [14:05]"});
    ASSERT_TRUE(printKPort(QStringLiteral("WINP35")));
    EXPECT_EQ(headers(*form().vsp), QStringList{"[A5] 14:05"});
    EXPECT_TRUE(pages(*form().vsp).first().contains(QStringLiteral("番號:0012 數.1/1")))
        << pages(*form().vsp).first().toStdString();
}

// A second batch prints the rows again under "補" and their old number,
// records each reprinted row (not the parts its slip lists) and keeps every
// mark; a row added since gets the port's next number. Another port and
// another business day count from 1.
TEST_P(ZANPrintBatchTest, NumbersRunPerPortAndDayAndReprintsKeepTheirMarks)
{
    insertItems({{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "紅茶", "S1", 2, 30},
                 {4, "湯", "S1", 1, 40, "", "K2"}});
    ASSERT_TRUE(printKPort(kP35));
    EXPECT_EQ(form().KPortSlipNo, 1);
    insertItems({{5, "滷蛋", "S1", 1, 15}});
    ASSERT_TRUE(printKPort(kP35));
    EXPECT_EQ(form().KPortSlipNo, 2);
    EXPECT_EQ(marks(5), (QStringList{"0001", "0001", "0002", "", "0003"}));
    EXPECT_EQ(headers(*form().vsp),
              (QStringList{"K1-補0001 [14:05]", "K1-補0002-1 14:05", "K1-補0002-2 14:05", "K1-0003 [14:05]"}));
    EXPECT_EQ(reprintLog(),
              (QStringList{"QMKPortSrv|補印菜條|A-1:雞排(1)", "QMKPortSrv|補印菜條|A-1:紅茶(3)"}));

    ASSERT_TRUE(printKPort(kP35, kLabelPrinter, QStringLiteral("K2")));
    EXPECT_EQ(marks(4).last(), QStringLiteral("0001"));

    fdQM3::gOPDateKey = QStringLiteral("20240306");
    insertItems({{6, "白飯", "S1", 1, 10}}, QStringLiteral("13:00:00"));
    ASSERT_TRUE(form().PrintKPort("A-1", "13:00:00", "K1", kLabelPrinter, QString(), kP35));
    EXPECT_EQ(marks(6).last(), QStringLiteral("0001"));
    EXPECT_EQ(form().KPortSlipNo, 1);
}

// A printer that refuses the document, and a slip number that cannot be
// drawn: False, the document dropped, no row or set part marked (never
// "0000"), nothing left queued; the next batch prints the rows as new.
TEST_P(ZANPrintBatchTest, AFailedBatchLeavesEveryRowAsItWas)
{
    insertItems({{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "紅茶", "S1", -1, 30}});
    EXPECT_FALSE(printKPort(kP35, kBrokenPrinter));
    EXPECT_EQ(marks(3), QStringList(3, QString()));
    EXPECT_FALSE(form().vsp->IsDocOpen());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintKPort")));
    EXPECT_TRUE(reprintLog().isEmpty());

    ASSERT_TRUE(printKPort(kP35));
    EXPECT_EQ(marks(3), (QStringList{"0001", "0001", "0002"}));

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = ''"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE xxNO"));
    QFile::remove(path(QStringLiteral("labels.txt")));
    EXPECT_FALSE(printKPort(kP35));
    EXPECT_EQ(marks(3), QStringList(3, QString()));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("labels.txt"))));
    EXPECT_FALSE(form().vsp->IsDocOpen());
}

// An item slip drawn on its own, not by a batch, marks its set parts at once
// with its own number. Another order's kitchen-port batch after it neither
// drops those marks when it fails nor writes anything of that slip when it
// prints: it writes its own rows and parts only.
TEST_P(ZANPrintBatchTest, ASlipDrawnOnItsOwnKeepsItsSetPartMarksFromTheNextBatch)
{
    insertItems({{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "可樂", "A1", 2, 5}});
    insertHead(QStringLiteral("B-2"), 3);
    KPortBatchFixture::insertItems(QStringLiteral("B-2"), {{4, "牛排", "S1", 1, 300}, {5, "醬", "A1", 1, 0}});
    platform::AdoRecordset rows =
        basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE OrderPID = 'A-1' ORDER BY RNo"));
    platform::PrintDocument& vsp = *form().vsp;
    vsp.setDevice(kLabelPrinter);
    vsp.StartDoc();
    EXPECT_TRUE(form().PrintItem_P35(rows, QStringLiteral("0035"), 0, 4, QStringLiteral("K1"), 1, 1, kP35));
    vsp.EndDoc();
    EXPECT_EQ(marks(5), (QStringList{"", "0035", "0035", "", ""}));

    EXPECT_FALSE(printKPort(kP35, kBrokenPrinter, QStringLiteral("K1"), QStringLiteral("B-2")));
    EXPECT_EQ(marks(5), (QStringList{"", "0035", "0035", "", ""}));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = '' WHERE OrderPID = 'A-1'"));
    ASSERT_TRUE(printKPort(kP35, kLabelPrinter, QStringLiteral("K1"), QStringLiteral("B-2")));
    EXPECT_EQ(marks(5), (QStringList{"", "", "", "0001", "0001"}));
}

// The calls that print nothing: each answer and activity-log line, no
// document, no mark, and the batch number left alone where the call stops
// before it is drawn.
TEST_P(ZANPrintBatchTest, CallsThatPrintNothing)
{
    insertItems({{1, "雞排", "S1", 1, 60}});
    const struct {
        const char* what;
        QString orderPID, kPort, printer;
        bool answer;
        QString logLine;
        long batchNumber;
    } cases[] = {
        {"no open head", "Z-9", "K1", kLabelPrinter, false, "無法讀取點單主檔:Z-9", 7},
        {"nothing for the port", "A-1", "K7", kLabelPrinter, true, "", 7},
        {"no printer", "A-1", "K1", "", false, "標籤印表機設錯, 無法列印:", 1},
        {"printer not installed", "A-1", "K1", "LBX", false, "標籤印表機未安裝, 無法列印:LBX", 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        form().KPortSlipNo = 7;
        EXPECT_EQ(printKPort(kP35, row.printer, row.kPort, row.orderPID), row.answer);
        const QString log = readText(QStringLiteral("ZAN.LOG"));
        if (row.logLine.isEmpty())
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        else
            EXPECT_TRUE(log.trimmed().endsWith(row.logLine)) << log.toStdString();
        EXPECT_EQ(form().KPortSlipNo, row.batchNumber);
        EXPECT_EQ(marks(1), QStringList{QString()});
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("labels.txt"))));
    }
}

// The bell before anything else, also for a call that prints nothing: the
// drawer pulse to the label printer unless the bell is off.
TEST_P(ZANPrintBatchTest, TheBellIsTheDrawerPulseToTheLabelPrinter)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the bell does not depend on the engine";
    const struct {
        const char* what;
        QString noBell;
        QByteArray bytes;
    } cases[] = {
        {"bell on", "N", QByteArray("\x1B\x70\x30\x32\xFA", 5)},
        {"no setting", "", QByteArray("\x1B\x70\x30\x32\xFA", 5)},
        {"bell off", "Y", QByteArray()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        QFile::remove(path(QStringLiteral("bell.bin")));
        setting(QStringLiteral("chkNoBell"), row.noBell);
        EXPECT_TRUE(printKPort(kP35, kBellPrinter, QStringLiteral("K7")));
        const bool rang = QFile::exists(path(QStringLiteral("bell.bin")));
        EXPECT_EQ(rang ? readBytes(QStringLiteral("bell.bin")) : QByteArray(), row.bytes);
    }
}

// The older batch once as PDF on the 40 mm label (in SCREENSHOT_DIR when set).
TEST_P(ZANPrintBatchTest, OlderBatchAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the output does not depend on the engine";
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString pdf = pdfFolder + QStringLiteral("/ZANPrintBatch.pdf");
    platform::Printers::configure(QStringLiteral("PDF_ZAN"), pdf, QStringLiteral("pdf"), QStringLiteral("40x30"));
    platform::Printers::setTestPrinters({QStringLiteral("PDF_ZAN")});
    QFile::remove(pdf);
    insertItems({{1, "雞排", "S1", 1, 60}, {2, "薯條", "A1", 1, 0}, {3, "紅茶", "S1", 2, 30},
                 {4, "綠茶", "S1", -1, 30}});
    ASSERT_TRUE(printKPort(QStringLiteral("WINP40"), QStringLiteral("PDF_ZAN")));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

INSTANTIATE_TEST_SUITE_P(Engines, ZANPrintBatchTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         engineName);

}  // namespace
}  // namespace testsupport
