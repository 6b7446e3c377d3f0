// The receipt-printer form's other documents and its printers: the
// table-change notice and the test tickets operation by operation, every
// slip of the form once as a PDF (in SCREENSHOT_DIR when set, to look at as
// a cook would) and once as ESC/POS bytes on a file-mapped receipt printer,
// and the drawn back end's second ink and buzzer.
#include "ReceiptFormFixture.h"

#include <PainterBackend.h>
#include <PrintFaces.h>

namespace testsupport {
namespace {

class SlipDocumentsTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        removeUserValues({"chkNoBell"});
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gOPDateKey = QStringLiteral("20240305");
        fdQM3::gKPFontSize = 14;
        frmTMSlip::instance().Form_Load();
    }
    void TearDown() override
    {
        removeUserValues({"chkNoBell"});
        ReceiptFormTest::TearDown();
    }
};

const QString kNotice = QStringLiteral(
    "doc \"ZAN\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0\n"
    "p1 text (500,300 w11406) \"Arial\" 14 c0 a6 end \"    <換桌通知>\"\n"
    "p1 text (0,704.2 w11906) \"Arial\" 18 bold c0 a6 end \" 5號桌.\"\n"
    "p1 text (500,1259.6 w11406) \"Arial\" 18 bold c0 a6 end \"     轉到: 8號桌\"\n"
    "p1 text (0,1715 w11906) \"Arial\" 12 bold c0 a6 end \"兩位先到\"\n"
    "p1 text (0,2068.6 w11906) \"Arial\" 10 c0 a6 end \"[2024/03/05 14:05]\"\n"
    "p1 text (0,2371.6 w11906) \"control\" 10 c0 a6 \"C\"");

// The notice whole, under the name the control has after another document; then the bell rule: only an exact "Y" or the cashier's
// printer keeps it silent, and an empty note still leaves its own line.
TEST_P(SlipDocumentsTest, TheTableChangeNoticeAndItsBell)
{
    frmTMSlip& form = frmTMSlip::instance();
    form.vsp->setDocName(QStringLiteral("ZAN"));
    EXPECT_EQ(form.PrintChgNote(kPrinter, QStringLiteral("5號桌"), QStringLiteral("8號桌"), QStringLiteral("兩位先到")),
              QVariant(true));
    EXPECT_EQ(lines().join(u'\n').toStdString(), kNotice.toStdString());
    EXPECT_TRUE(readText(QStringLiteral("k1.txt")).contains(QStringLiteral("轉到: 8號桌")));

    platform::Printers::configure(QStringLiteral("CPrinter"), path(QStringLiteral("c.txt")), QStringLiteral("record"));
    platform::Printers::setTestPrinters({kPrinter, QStringLiteral("CPrinter")});
    const struct {
        QString noBell, printer;
        bool rings;
    } cases[] = {{"Y", "K1", false}, {"y", "K1", true}, {"", "CPrinter", false}, {"N", "K1", true}};
    for (const auto& c : cases) {
        platform::SettingsStore::save(QStringLiteral("QM3"), QStringLiteral("KP"), QStringLiteral("chkNoBell"), c.noBell);
        EXPECT_EQ(form.PrintChgNote(c.printer, QStringLiteral("5"), QStringLiteral("8"), QString()), QVariant(true));
        const QStringList lines = ReceiptFormTest::lines();
        EXPECT_EQ(lines.filter(QStringLiteral("\"control\"")).size(), c.rings ? 1 : 0)
            << c.noBell.toStdString() << " " << c.printer.toStdString();
        // The empty note is a line of its own before the time line.
        EXPECT_TRUE(lines.filter(QStringLiteral("\"Arial\" 12 bold c0 a6 end \"\"")).size() == 1);
        EXPECT_TRUE(lines.filter(QStringLiteral("\"control\"")).isEmpty() ==
                    lines.last().contains(QStringLiteral("[2024/03/05 14:05]")));
    }
}

// The sample kitchen tickets: the quantity is the test number, the device
// fonts carry the second ink (or the text colour on drivers without them).
TEST_P(SlipDocumentsTest, TestTicketsPrintTheirSamples)
{
    ASSERT_TRUE(printFacesInstalled({"Arial"}));
    frmTMSlip& form = frmTMSlip::instance();
    // The plain sample keeps the spacing the previous slip left; a kitchen
    // slip leaves 110 % and 50 twips after a paragraph.
    form.vsp->setLineSpacing(110);
    form.vsp->setSpaceAfter(50);
    const struct {
        QString label;
        std::function<QVariant()> print;
        QStringList expected;  // operations that must be on the ticket
        QStringList absent;
    } cases[] = {
        {"TestPrint without a quantity", [&] { return form.TestPrint(kPrinter); },
         {"doc \".測試單號: 0101\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0",
          "p1 text (300,0 w11606) \"Arial\" 17 c0 a0 end \"測試出單機: K1\"",
          "p1 text (0,430.1 w11906) \"Arial\" 10 c0 a6 end \" 點單時間:14:05      印單時間:14:05:09\"",
          "p1 row (0,1089.1 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|>900;\" [\"一二三四五六七八九_品項-價別\", \"101\"]",
          "p1 row (0,1999.9 h253) \"8 cpi (RED)\" 10 bold c255 border 3 \"<2800|>900;\" [\"口味/備註\", \"\"]",
          "p1 text (0,2252.9 w11906) \"8 cpi\" 8 bold c0 a6 end \".\"",
          "p1 text (0,2355.3 w11906) \"Arial\" 8 c0 a6 \"              [服務員: UserID]\""},
         {}},
        {"TestPrint of quantity 7", [&] { return form.TestPrint(kPrinter, 7); },
         {"doc \".測試單號: 0007\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0",
          "p1 row (0,1089.1 h910.8) \"Arial\" 18 bold c0 border 3 \"<2800|>900;\" [\"一二三四五六七八九_品項-價別\", \"7\"]"},
         {}},
        {"TestPrintWin7: red by colour, no device font but the buzzer", [&] { return form.TestPrintWin7(kPrinter, 7); },
         {"doc \".測試單號: 0007\" device \"K1\" paper 11906x16838 orientation 0 margins 0,0,0,0",
          "p1 text (0,936.1 w11906) \"Arial\" 10 c255 a6 end \" 服務員代號: T001\"",
          "p1 row (0,1239.1 h910.8) \"Arial\" 18 bold c255 border 3 \"<2800|>900;\" [\"一二三四五_品項-口味備註(WIN7)\", \"7\"]",
          "p1 text (0,2149.9 w11906) \"Arial\" 8 c0 a6 \"              [服務員: UserID]\""},
         {"8 cpi", "口味/備註"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.print(), QVariant(true)) << c.label.toStdString();
        const QStringList lines = ReceiptFormTest::lines();
        for (const QString& line : c.expected)
            EXPECT_TRUE(lines.contains(line)) << c.label.toStdString() << " lacks " << line.toStdString() << "\n"
                                              << lines.join(u'\n').toStdString();
        for (const QString& piece : c.absent)
            EXPECT_TRUE(lines.filter(piece).isEmpty()) << c.label.toStdString() << " has " << piece.toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("\"control\" 10 c0 a6 end \"C\"")).size(), 1) << c.label.toStdString();
        EXPECT_EQ(form.vsp->DocName(), u"ZAN");
    }
}

// Three label-size pages (name, margins, font sizes); a printer whose name
// differs only in case is not installed.
TEST_P(SlipDocumentsTest, TheLabelSizeTestHasThreePagesAndNeedsAnInstalledPrinter)
{
    frmTMSlip& form = frmTMSlip::instance();
    EXPECT_EQ(form.Test_L90P35(QStringLiteral("k1")), QVariant(false));
    EXPECT_EQ(shownMessages.value(0), u"k1未安裝");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("k1.txt"))));
    EXPECT_EQ(form.Test_L90P35(kPrinter), QVariant(true));
    const QStringList lines = ReceiptFormTest::lines();
    EXPECT_EQ(form.vsp->record().pageCount, 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("doc \".出菜條號: 9999\"")));
    for (const QString& text : {QStringLiteral("p1 text (0,0 w11906) \"細明體\" 8 c0 a6 end \"0001桌號:測試桌-1\""),
                                QStringLiteral("\"細明體\" 11 c0 a6 end \"印單時間: 14:05\""),
                                QStringLiteral("\"細明體\" 8 c0 a6 end \"MarginTop:0\""),
                                QStringLiteral("\"細明體\" 8 c0 a6 end \"MarginRight:0\""),
                                QStringLiteral("\"細明體\" 12 c0 a6 end \"Font(12): 六七八九十\"")})
        EXPECT_EQ(lines.filter(text).size(), 1) << text.toStdString() << "\n" << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("\"control\"")).isEmpty());
}

// Every slip of the form, once to a PDF file and once as ESC/POS bytes.
TEST_P(SlipDocumentsTest, EverySlipPrintsAsPdfAndAsEscPos)
{
    const QString pdfFolder = qEnvironmentVariable("SCREENSHOT_DIR", folder.path());
    QDir().mkpath(pdfFolder);
    const QString escPos = QStringLiteral("ESC1");
    platform::Printers::configure(escPos, path(QStringLiteral("escpos.bin")), QStringLiteral("escpos"));
    basBase::gCustName = QStringLiteral("好味餐廳");
    fdQM3::gSlipRemark = QStringLiteral("謝謝光臨");
    const QString insertItem = QStringLiteral(
        "INSERT INTO ORDERI (RNo, OrderPID, OrderDate, TblName, OrderTime, TypeNo, ItemName, ItemType, Price, Qty, "
        "Amt, PriceCap, DelMark, Remark, OrderUserID, KPort, RefCheckNo) "
        "VALUES (?, ?, '2024-03-05', '5', '12:30:45', 10, ?, ?, ?, ?, ?, ?, ?, ?, 'U07', 'P1', 'C001')");
    const QList<QVariantList> items = {
        {1, "A-1", "雞排飯", "S1", 120, 2, 240, "大", "", "加辣"},
        {2, "A-1", "加蛋", "A1", 10, 1, 10, "", "", ""},
        {3, "A-1", "牛肉麵", "S1", 150, 2, 300, "", "1", "少辣"},
    };
    for (const QVariantList& row : items)
        basADODB::gCnn.execute(insertItem, row);
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, OrderDate, CheckNo) VALUES ('A-1', '2024-03-05', 'C001')"));
    basADODB::gCnn.execute(QStringLiteral(
        "INSERT INTO OCHECK (CheckNo, CheckAmt, OrderAmt, Service, CustTotal, ServID, BillTime) "
        "VALUES ('C001', 550, 550, 0, 3, 'S01', '')"));

    frmTMSlip& form = frmTMSlip::instance();
    int kdsRun = 0;
    const struct {
        QString name;
        std::function<bool(const QString& printer)> print;
    } slips[] = {
        {"per_dish_standard",
         [&](const QString& printer) {
             form.vsp->setDevice(printer);
             form.NoBell = false;
             platform::AdoRecordset rows =
                 basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE RNo >= 1 ORDER BY RNo"));
             return form.PrintKPortShortSize(rows, QStringLiteral("補0007"), 0, 3, QStringLiteral("熱炒"));
         }},
        {"kds_dish",
         [&](const QString& printer) {
             // The first run stamps the rows; the second finds them again once cleared.
             if (kdsRun++ > 0)
                 basADODB::gCnn.execute(QStringLiteral("UPDATE ORDERI SET KSMark = NULL"));
             QVariant slipNo;
             return form.PrintKDSitem(QStringLiteral("牛肉麵"), 1, 99, QStringLiteral("P1"), printer, QVariant(),
                                      QVariant(), slipNo)
                 .toBool();
         }},
        {"guest_check",
         [&](const QString& printer) { return form.PrintCheck(printer, QStringLiteral("C001"), false).toBool(); }},
        {"table_change",
         [&](const QString& printer) {
             return form.PrintChgNote(printer, QStringLiteral("5號桌"), QStringLiteral("8號桌"), QStringLiteral("兩位先到"))
                 .toBool();
         }},
        {"test_ticket", [&](const QString& printer) { return form.TestPrint(printer, 3).toBool(); }},
        {"test_ticket_win7", [&](const QString& printer) { return form.TestPrintWin7(printer, 3).toBool(); }},
        {"label_test_pages", [&](const QString& printer) { return form.Test_L90P35(printer).toBool(); }},
    };
    for (const auto& slip : slips) {
        const QString pdfPrinter = QStringLiteral("PDF_") + slip.name;
        const QString pdf = pdfFolder + QStringLiteral("/receipt_form_") + slip.name + QStringLiteral(".pdf");
        platform::Printers::configure(pdfPrinter, pdf, QStringLiteral("pdf"));
        platform::Printers::setTestPrinters({escPos, pdfPrinter});
        QFile::remove(path(QStringLiteral("escpos.bin")));
        EXPECT_TRUE(slip.print(pdfPrinter)) << slip.name.toStdString();
        EXPECT_TRUE(slip.print(escPos)) << slip.name.toStdString();
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
        EXPECT_TRUE(file.read(5).startsWith("%PDF-")) << slip.name.toStdString();
        EXPECT_TRUE(readBytes(QStringLiteral("escpos.bin")).startsWith("\x1b@")) << slip.name.toStdString();
    }
    // The last ESC/POS run was the label test pages; the sample ticket rang
    // and went red, the notice rang: their bytes are checked one by one.
    const struct {
        QString name;
        std::function<bool(const QString&)> print;
        int rings, redSwitches;
        QByteArray text;
    } bytesOf[] = {
        {"test_ticket", slips[4].print, 1, 1, QByteArray("\xb4\xfa\xb8\xd5", 4)},       // 測試
        {"table_change", slips[3].print, 1, 0, QByteArray("\xc2\xe0\xa8\xec", 4)},      // 轉到
        {"guest_check", slips[2].print, 0, 0, QByteArray("\xc0\xb3\xa6\xac", 4)},       // 應收
    };
    for (const auto& b : bytesOf) {
        QFile::remove(path(QStringLiteral("escpos.bin")));
        ASSERT_TRUE(b.print(escPos));
        const QByteArray bytes = readBytes(QStringLiteral("escpos.bin"));
        EXPECT_EQ(bytes.count(QByteArray("\x1b\x42\x03\x02", 4)), b.rings) << b.name.toStdString();
        EXPECT_EQ(bytes.count(QByteArray("\x1br\x01", 3)), b.redSwitches) << b.name.toStdString();
        EXPECT_TRUE(bytes.contains(b.text)) << b.name.toStdString();
    }
    // On a drawn printer the buzzer is a line in the activity log.
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("[PDF_table_change] 蜂鳴器 x1: ZAN")));
    basBase::gCustName.clear();
    fdQM3::gSlipRemark.clear();
}

// The drawn back end: "8 cpi (RED)" is red whatever the text colour; the
// buzzer draws nothing and is logged when the document goes out, never when a
// page is only drawn for the preview.
TEST_P(SlipDocumentsTest, TheDrawnBackEndInksTheSecondFontRedAndLogsTheBuzzer)
{
    platform::PrintDocument doc;
    doc.setDevice(kPrinter);
    doc.setPreview(true);
    doc.setDocName(QStringLiteral("紅字"));
    doc.StartDoc();
    doc.setTextColor(0);
    doc.setFontSize(20);
    doc.setFontName(QStringLiteral("8 cpi (RED)"));
    doc.Paragraph(QStringLiteral("RED RED"));
    doc.setFontName(QStringLiteral("control"));
    doc.Text(QStringLiteral("C"));
    doc.EndDoc();
    const QImage page = platform::PainterBackend::pageImage(doc.record(), 1, 96);
    int red = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80;
            dark += pixel.red() < 80 && pixel.green() < 80 && pixel.blue() < 80;
        }
    EXPECT_GT(red, 20) << page.save(path(QStringLiteral("red.png")));
    EXPECT_EQ(dark, 0);
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("蜂鳴器")));
    std::vector<QString> logged;
    platform::PainterBackend::setBuzzerLog([&](const QString& line) { logged.push_back(line); });
    EXPECT_TRUE(platform::PainterBackend::writePdf(doc.record(), path(QStringLiteral("red.pdf")), 0, 0));
    platform::PainterBackend::setBuzzerLog([](const QString& line) { basBase::WriteLog(line); });
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], u"[K1] 蜂鳴器 x1: 紅字");
}

// The documents do not depend on the engine: the KDS slip and the guest
// check have their own tests on both.
INSTANTIATE_TEST_SUITE_P(Engines, SlipDocumentsTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
