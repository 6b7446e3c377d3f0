// The order label batch on both engines: which rows of an order get labels
// and how they are numbered across the job, the notes built from set parts,
// the check number, the refusals that print nothing, and failures that send
// nothing; the batch never marks a row.
#include "ItemLabelFixture.h"

#include <AdoRecordset.h>
#include <VbRuntime.h>

namespace testsupport {
namespace {

class OrderLabelBatchTest : public ItemLabelTest {
protected:
    void SetUp() override
    {
        ItemLabelTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        setting(QStringLiteral("KP"), QStringLiteral("txtLabelPrinter"), kPrinter);
        setting(QStringLiteral("LP"), QStringLiteral("chkLP_K"), QString());
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('KPTYPE', 'D1', '熱炒')"));
        // A small item line, so that the notes of the tests fit on one line.
        param(QStringLiteral("PrintLabelFontSize"), QStringLiteral("7"));
        frmL90::instance().Form_Load();
    }
    void TearDown() override
    {
        platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("txtLabelPrinter"));
        platform::SettingsStore::remove(QStringLiteral("QM3"), QStringLiteral("LP"), QStringLiteral("chkLP_K"));
        ItemLabelTest::TearDown();
    }
    static void setting(const QString& section, const QString& key, const QString& value)
    {
        platform::SettingsStore::save(QStringLiteral("QM3"), section, key, value);
    }

    static void head(const QString& orderPID, int areaNo, int tblNo, const QString& checkNo, bool open = true)
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, TblSeq, CheckNo, OPDate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {orderPID, areaNo, tblNo, QStringLiteral("A1"), 3, checkNo,
             open ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("2024-03-05"))});
    }
    // One row of order A1-3: list number, name, type, quantity, remark,
    // service type, station; order time 12:30:00 unless given; marked "0007"
    // when it was printed at the kitchen before.
    static void item(int listNo, const QString& name, const QString& type, double qty, const QString& remark = {},
                     const QString& servType = QStringLiteral("外帶"), const QString& station = QStringLiteral("D1"),
                     const QString& orderTime = QStringLiteral("12:30:00"), const QString& ksMark = {})
    {
        basADODB::gCnn.execute(
            QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, ListNo, ItemName, ItemType, Qty, Price, PriceCap, Remark, "
                           "ServType, RefKPType, KSMark) VALUES ('A1-3', ?, ?, ?, ?, ?, 85, '', ?, ?, ?, ?)"),
            {orderTime, listNo, name, type, qty, remark, servType, station, ksMark});
    }

    // The take-out order: a noodle soup with two parts, tea, a kitchen
    // station's soup, green tea and a set box; rows of another order time
    // and a closed row that are no part of the batch.
    static void takeOutOrder()
    {
        head(QStringLiteral("A1-3"), 91, 0, QStringLiteral("A012345015"));
        item(1, QStringLiteral("牛肉麵"), {}, 2, QStringLiteral("外帶"));
        item(2, QStringLiteral("薯條"), QStringLiteral("A1"), 1);
        item(3, QStringLiteral("可樂"), QStringLiteral("A1"), 2, QStringLiteral("少冰"));
        item(4, QStringLiteral("紅茶"), {}, 1, {}, QStringLiteral("內用"), QStringLiteral("D1"), QStringLiteral("12:30:00"),
             QStringLiteral("0007"));
        item(5, QStringLiteral("湯"), {}, 1, {}, QStringLiteral("外帶"), QStringLiteral("K1"));
        item(6, QStringLiteral("綠茶"), {}, 1);
        item(7, QStringLiteral("套餐"), QStringLiteral("PT"), 3);
        item(8, QStringLiteral("水餃"), {}, 1, {}, QStringLiteral("外帶"), QStringLiteral("D1"), QStringLiteral("12:50:00"));
        item(9, QStringLiteral("退菜"), {}, -1);
    }

    // The documents the printer received: per document its name, then per
    // label its texts joined by " | ".
    QStringList printedJobs() const
    {
        QStringList jobs;
        if (!QFile::exists(path(QStringLiteral("l1.txt"))))
            return jobs;
        QString label;
        auto endLabel = [&] {
            if (!label.isEmpty())
                jobs << label;
            label.clear();
        };
        for (const QString& line : readText(QStringLiteral("l1.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("doc "))) {
                endLabel();
                jobs << line.section(u'"', 0, 1) + u'"';
            } else if (line.startsWith(QStringLiteral("newpage"))) {
                endLabel();
            } else if (!textOf(line).isEmpty()) {
                QString text = textOf(line);
                if (text.startsWith(QStringLiteral("end ")))
                    text.remove(0, 4);
                label += (label.isEmpty() ? QString() : QStringLiteral(" | ")) + text.mid(1, text.size() - 2);
            }
        }
        endLabel();
        return jobs;
    }
    static QStringList marks()
    {
        QStringList found;
        platform::AdoRecordset rows =
            basADODB::gCnn.execute(QStringLiteral("SELECT KSMark FROM ORDERI ORDER BY ListNo, RNo"));
        for (; !rows.eof(); rows.moveNext())
            found << vb::CStr(rows.value(QStringLiteral("KSMark")));
        return found;
    }
};

TEST_P(OrderLabelBatchTest, TakeOutOrderNumbersEveryLabelOfTheJob)
{
    takeOutOrder();
    const QStringList before = marks();
    EXPECT_TRUE(frmL90::instance().printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
    EXPECT_EQ(printedJobs(), (QStringList{
                                 "doc \".熱炒標籤: \"",
                                 "14:05-015 數.1/5 | 牛肉麵 [薯條 可樂-少冰*2 ] $85 | [A1-015]",
                                 "14:05-015 數.2/5 | 牛肉麵 [薯條 可樂-少冰*2 ] $85 | [A1-015]",
                                 "14:05-015 數.3/5 | 紅茶 $85 | [A1-015]",
                                 "14:05-015 數.4/5 | 綠茶 $85 | [A1-015]",
                                 "[14:05] 015  數.5/5 | 套餐 | 份數:           3 | [A1]",
                             }));
    EXPECT_EQ(marks(), before);  // the batch marks nothing
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_P(OrderLabelBatchTest, WhichRowsGetLabels)
{
    const struct {
        const char* name;
        int areaNo, tblNo;
        QString kitchenRows;  // chkLP_K
        QString checkNo;
        QStringList labels;   // each label's item line (or the single label's name) and count
    } cases[] = {
        // Kitchen stations get labels only when the store says so.
        {"kitchen rows", 91, 0, QStringLiteral("Y"), QStringLiteral("A012345015"),
         {"牛肉麵 [薯條 可樂-少冰*2 ] $85 1/7", "牛肉麵 [薯條 可樂-少冰*2 ] $85 2/7", "紅茶 $85 3/7", "湯 $85 4/7",
          "綠茶 $85 5/7", "套餐 6/7", "便當盒 7/7"}},
        // A dine-in order labels its take-out rows; its set box counts
        // whatever its service type.
        {"dine-in", 3, 5, QString(), QStringLiteral("12"),
         {"牛肉麵 [薯條 可樂-少冰*2 ] $85 1/5", "牛肉麵 [薯條 可樂-少冰*2 ] $85 2/5", "綠茶 $85 3/5", "套餐 4/5"}},
        // Table number 0 is a take-out order whatever the area.
        {"table 0", 3, 0, QString(), QStringLiteral("12"),
         {"牛肉麵 [薯條 可樂-少冰*2 ] $85 1/6", "牛肉麵 [薯條 可樂-少冰*2 ] $85 2/6", "紅茶 $85 3/6", "綠茶 $85 4/6",
          "套餐 5/6", "便當盒 6/6"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERH"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        takeOutOrder();
        basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERH SET AreaNo = ?, TblNo = ?, CheckNo = ?"),
                               {row.areaNo, row.tblNo, row.checkNo});
        item(10, QStringLiteral("便當盒"), QStringLiteral("PT"), 1, {}, QStringLiteral("內用"));
        setting(QStringLiteral("LP"), QStringLiteral("chkLP_K"), row.kitchenRows);
        QFile::remove(path(QStringLiteral("l1.txt")));
        EXPECT_TRUE(frmL90::instance().printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
        QStringList labels;
        const QString checkNo = row.checkNo.size() >= 8 ? row.checkNo.mid(7, 3) : QStringLiteral("003");
        for (const QString& label : printedJobs().mid(1)) {
            const QStringList parts = label.split(QStringLiteral(" | "));
            const QString count = parts[0].mid(parts[0].indexOf(u'.') + 1);
            EXPECT_TRUE(parts[0].contains(checkNo)) << parts[0].toStdString();
            labels << parts[1] + u' ' + count;
        }
        EXPECT_EQ(labels, row.labels);
    }
}

// The 40 mm labels go through the same batch; a label type the batch does
// not know prints an empty job; a separator gets no label; a part that opens
// the list is labelled on its own, outside the total.
TEST_P(OrderLabelBatchTest, OtherLabelTypesAndOddRows)
{
    head(QStringLiteral("A1-3"), 91, 0, QStringLiteral("A012345015"));
    item(1, QStringLiteral("加蛋"), QStringLiteral("A1"), 1);
    item(2, QStringLiteral("炒飯"), {}, 1, QStringLiteral("少油"));
    item(3, QStringLiteral("起司"), QStringLiteral("AN"), 1);
    item(4, QStringLiteral("---"), {}, 1);
    item(5, QStringLiteral("炒麵"), {}, 1);
    const struct {
        QString type;
        QStringList jobs;
    } cases[] = {
        {QStringLiteral("WINP40"),
         {"doc \".熱炒標籤: \"", "A1 03/05 14:05-015 數1/4 | 加蛋 | [A1]", "A1 03/05 14:05-015 數2/4 | 炒飯 | [A1]",
          "A1 03/05 14:05-015 數3/4 | 炒麵 | [A1]"}},
        {QStringLiteral("QLMP40"),
         {"doc \".熱炒標籤: \"", "好味餐廳 | 015-1/4 | [A1] | 加蛋 | $85 | A1 | 03/05 14:05",
          "好味餐廳 | 015-2/4 | [A1] | 炒飯 | $85 | A1 | 03/05 14:05", "好味餐廳 | 015-3/4 | [A1] | 炒麵 | $85 | A1 | 03/05 14:05"}},
        {QStringLiteral("winp35"), {"doc \".熱炒標籤: \""}},
    };
    for (const auto& row : cases) {
        QFile::remove(path(QStringLiteral("l1.txt")));
        EXPECT_TRUE(frmL90::instance().printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), row.type));
        EXPECT_EQ(printedJobs(), row.jobs) << row.type.toStdString();
    }
    // The note of the fried rice: its remark, "/" and its part.
    QFile::remove(path(QStringLiteral("l1.txt")));
    EXPECT_TRUE(frmL90::instance().printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP40")));
    EXPECT_TRUE(readText(QStringLiteral("l1.txt")).contains(QStringLiteral("[\"少油/起司 \", \"$85\"]")));
}

// The refusals print nothing and say why in the activity log.
TEST_P(OrderLabelBatchTest, RefusalsPrintNothing)
{
    takeOutOrder();
    head(QStringLiteral("B2-1"), 91, 0, QStringLiteral("A012345015"), false);
    const struct {
        const char* name;
        QString printer, tblName, orderTime;
        QVariant tblSeq;
        bool result;
        QString logLine;  // "" when nothing is logged
    } cases[] = {
        {"no label printer", QString(), "A1", "12:30:00", 3, false, QStringLiteral("標籤印表機設錯, 無法列印:")},
        {"printer not installed", QStringLiteral("L9"), "A1", "12:30:00", 3, false,
         QStringLiteral("標籤印表機未安裝, 無法列印:L9")},
        {"closed order", kPrinter, "B2", "12:30:00", 1, false, QStringLiteral("無法讀取點單主檔:B2-1")},
        {"no such order", kPrinter, "C3", "12:30:00", 1, false, QStringLiteral("無法讀取點單主檔:C3-1")},
        {"no rows at that time", kPrinter, "A1", "13:00:00", 3, true, QString()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
        setting(QStringLiteral("KP"), QStringLiteral("txtLabelPrinter"), row.printer);
        EXPECT_EQ(frmL90::instance().printlabel(row.tblName, row.tblSeq, row.orderTime, QStringLiteral("WINP35")), row.result);
        EXPECT_EQ(printedJobs(), QStringList());
        if (row.logLine.isEmpty())
            EXPECT_FALSE(QFile::exists(path(QStringLiteral("ZAN.LOG"))));
        else
            EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral(" => ") + row.logLine + QStringLiteral("\r\n")))
                << readText(QStringLiteral("ZAN.LOG")).toStdString();
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

// A label that cannot be drawn or a printer that refuses the job: the batch
// answers False, sends nothing (no job short of labels or with a wrong
// total) and leaves every row as it was; the next batch prints whole.
TEST_P(OrderLabelBatchTest, AFailedJobSendsNothingAndMarksNothing)
{
    takeOutOrder();
    const QStringList before = marks();
    frmL90& form = frmL90::instance();

    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET Qty = 40000 WHERE ItemName = '綠茶'"));
    EXPECT_FALSE(form.printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
    EXPECT_EQ(printedJobs(), QStringList());
    EXPECT_FALSE(form.vsp->IsDocOpen());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("frmL90_WINP35")));
    basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET Qty = 1 WHERE ItemName = '綠茶'"));

    platform::Printers::configure(kPrinter, path(QStringLiteral("missing/l1.txt")), QStringLiteral("record"),
                                  QStringLiteral("40x30"));
    EXPECT_FALSE(form.printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("PrintLabel")));
    EXPECT_FALSE(form.vsp->IsDocOpen());
    EXPECT_EQ(marks(), before);

    platform::Printers::configure(kPrinter, path(QStringLiteral("l1.txt")), QStringLiteral("record"), QStringLiteral("40x30"));
    EXPECT_TRUE(form.printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
    EXPECT_EQ(printedJobs().size(), 6);
    EXPECT_EQ(marks(), before);
}

TEST_P(OrderLabelBatchTest, OrderLabelsAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the PDF does not depend on the engine";
    takeOutOrder();
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString pdf = pdfFolder + QStringLiteral("/OrderLabels_WINP35.pdf");
    QFile::remove(pdf);
    platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"), QStringLiteral("40x30"));
    platform::Printers::setTestPrinters({kPrinter, QStringLiteral("PDF")});
    setting(QStringLiteral("KP"), QStringLiteral("txtLabelPrinter"), QStringLiteral("PDF"));
    EXPECT_TRUE(frmL90::instance().printlabel(QStringLiteral("A1"), 3, QStringLiteral("12:30:00"), QStringLiteral("WINP35")));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

INSTANTIATE_TEST_SUITE_P(Engines, OrderLabelBatchTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
