// The ESC/POS kitchen ticket and dish slips on both engines: the raw records
// byte for byte for a fixture order on a file-mapped receipt printer, the
// ticket number drawn per port and day (and no ticket when none can be
// drawn), titles of first prints and reprints, the take-away rules, the sort
// modes of the list, and the refusals.
#include <AdoRecordset.h>
#include <Cp950.h>
#include <Databases.h>
#include <EscDishSlip.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <RecordingBackend.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <basBase.h>
#include <fdQM3.h>
#include <frmTMSlip.h>
#include "ReceiptFormFixture.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

QByteArray bytes(std::initializer_list<int> codes)
{
    QByteArray out;
    for (int code : codes)
        out += char(code);
    return out;
}
QByteArray big5(const QString& text) { return platform::Cp950::encode(text); }
QByteArray line(const QString& text) { return big5(text) + '\n'; }

const QByteArray ESC_INIT = bytes({0x1b, 0x40});
const QByteArray ALIGN_LEFT = bytes({0x1b, 0x61, 0});
const QByteArray SIZE_NORMAL = bytes({0x1b, 0x21, 0, 0x1c, 0x21, 0});
const QByteArray SIZE_WIDE = bytes({0x1b, 0x21, 32, 0x1c, 0x21, 4});
const QByteArray SIZE_DOUBLE = bytes({0x1b, 0x21, 48, 0x1c, 0x21, 12});
QByteArray spacing(int dots) { return bytes({0x1b, 0x33, dots}); }
const QByteArray FEED = bytes({0x1b, 0x64, 1});
const QByteArray CUT = bytes({0x1b, 0x69});
const QByteArray RULE = QByteArray(42, '-') + '\n';

class EscKPortTest : public ReceiptFormTest {
protected:
    void SetUp() override
    {
        ReceiptFormTest::SetUp();
        if (!storeReady())
            return;
        // The receipt printer takes the raw bytes into a file.
        platform::Printers::configure(kPrinter, path(QStringLiteral("k1.bin")), QStringLiteral("escpos"));
        fdQM3::gOPDATE = QStringLiteral("2024/03/05");
        fdQM3::gOPDateKey = QStringLiteral("20240305");
        fdQM3::gHideTimeMark = QStringLiteral("N");
        fdQM3::gCustApp.clear();
        removeUserValues({"chkNoBell", "chkPrintKPortCust"});
        execute("INSERT INTO xxCODE (CodeType, Code, Dscp) VALUES ('KPTYPE', 'K', '熱炒')");
        insertHead(QStringLiteral("A-1"), 1, QStringLiteral("5"));
        // The batch (12:30:45, port K1) in ListNo order, a row that never
        // prints, and rows of other batches.
        const QList<QVariantList> rows = {
            {"A-1", "5", "12:30:45", "K1", 1, 10, "雞排飯", "S1", 2, 240, "大", "加辣", "K"},
            {"A-1", "5", "12:30:45", "K1", 2, 10, "加蛋", "A1", 1, 10, "", "", "K"},
            {"A-1", "5", "12:30:45", "K1", 3, 30, "湯", "S2", 1, 0, "", "", "K"},
            {"A-1", "5", "12:30:45", "K1", 4, 20, "炒飯(小)", "S1", -1, -90, "小", "", "K"},
            {"A-1", "5", "12:30:45", "K1", 5, 10, "^說明", "S1", 1, 0, "", "", "K"},
            {"A-1", "5", "12:40:00", "K1", 6, 10, "滷肉飯", "S1", 1, 50, "", "", "K"},
            {"A-1", "5", "12:30:45", "K2", 7, 10, "奶茶", "S1", 1, 50, "", "", "B"},
        };
        for (const QVariantList& row : rows)
            insertItem(row);
    }
    static void execute(const char* sql, const QVariantList& values = {})
    {
        basADODB::gCnn.execute(QString::fromUtf8(sql), values);
    }
    static void insertHead(const QString& orderPID, int areaNo, const QString& tblName,
                           const QString& updDate = QStringLiteral("2024-03-05 12:30:45"))
    {
        execute("INSERT INTO ORDERH (OrderPID, AreaNo, TblName, CustTotal, ServID, Remark, FileDate, UpdDate) "
                "VALUES (?, ?, ?, 3, 'S01', '', '2024-03-05 12:30:45', ?)",
                {orderPID, areaNo, tblName, updDate});
    }
    static void insertItem(const QVariantList& row)
    {
        execute("INSERT INTO ORDERI (OrderPID, TblName, OrderTime, KPort, ListNo, TypeNo, ItemName, ItemType, Qty, "
                "Amt, PriceCap, Remark, RefKPType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                row);
    }
    static bool printBatch(const QString& orderPID = QStringLiteral("A-1"), const QString& list = QStringLiteral("Y"),
                           const QString& item = QStringLiteral("Y"), const QString& kPort = kPrinter)
    {
        return loadedForm().ESCKPort(orderPID, QStringLiteral("12:30:45"), kPort, kPrinter, list, item, false);
    }
    QByteArray printed() const { return readBytes(QStringLiteral("k1.bin")); }
    static QStringList counters()
    {
        QStringList out;
        platform::AdoRecordset rows =
            basADODB::gCnn.execute(QStringLiteral("SELECT NoCode, NoBy FROM xxNO ORDER BY NoCode, NoBy"));
        for (; !rows.eof(); rows.moveNext())
            out << rows.value(0).toString() + u'/' + rows.value(1).toString();
        return out;
    }

    // The list ticket of the fixture batch, as the printer receives it.
    static QByteArray listTicket(const QString& title, const QByteArray& itemLines, int itemCount, bool cut)
    {
        QByteArray out = ESC_INIT + ALIGN_LEFT + SIZE_WIDE + spacing(70) + line(" <<" + title + ">>") + SIZE_DOUBLE +
                         line(QStringLiteral("桌次: [A-1]  ")) + SIZE_NORMAL + spacing(70) + line(QStringLiteral(" ")) +
                         line(QStringLiteral("點單人員: S01")) + line(QStringLiteral("點單時間: 12:30     印單:14:05")) +
                         spacing(20) + line(QStringLiteral("               品名 x數量 ")) + RULE + spacing(80) +
                         SIZE_WIDE + itemLines + SIZE_NORMAL + RULE + spacing(20) +
                         big5(QStringLiteral("  <本次點單共%1項>").arg(itemCount)) + spacing(70) +
                         line(QStringLiteral("  <2024/03/05>")) + FEED;
        return cut ? out + CUT : out;
    }
    // One dish slip of the fixture order.
    static QByteArray dishSlip(const QString& title, const QByteArray& dishLines, bool cut)
    {
        QByteArray out = ESC_INIT + ALIGN_LEFT + SIZE_DOUBLE + line(QStringLiteral("     [A-1]")) + SIZE_NORMAL +
                         line(QString()) + spacing(70) +
                         line(QStringLiteral(" 點單時間:12:30          印單時間:14:05:09")) +
                         line(QStringLiteral(" 出菜單號:") + title) + RULE + SIZE_DOUBLE + dishLines + SIZE_NORMAL +
                         RULE + line(QStringLiteral("  <2024/03/05>")) + FEED;
        return cut ? out + CUT : out;
    }
    static QByteArray padded(const QString& text, int width = 40)
    {
        QByteArray b = big5(text);
        return b + QByteArray(width - b.size(), ' ') + '\n';
    }
};

// What EscTextLF hands the printer: the text and LF as CP950, unchanged,
// each call one record of the document; a text too long for one record is
// refused whole with the error box.
TEST_P(EscKPortTest, TheLineSenderDeliversCp950BytesUnchanged)
{
    const QString threeHundred(299, u'a');
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        {QString(), "\n"},
        {QStringLiteral("雞排"), QByteArray::fromHex("c2fbb1c60a")},
        {QString(QChar(27)) + QChar(33) + QChar(48), bytes({0x1b, 0x21, 0x30, 0x0a})},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QByteArray("a\0b\n", 4)},
        {QStringLiteral("許功蓋"), big5(QStringLiteral("許功蓋")) + '\n'},  // trail bytes 0x5C stay as they are
        {threeHundred, threeHundred.toLatin1() + '\n'},
    };
    if (isPostgreSQL())
        GTEST_SKIP() << "the senders do not touch the database";
    frmTMSlip& form = loadedForm();
    for (const auto& c : cases) {
        QFile::remove(path(QStringLiteral("k1.bin")));
        form.vsp->setDevice(kPrinter);
        form.vsp->setPreview(false);
        form.vsp->StartDoc();
        form.EscTextLF(c.text);
        form.vsp->EndDoc();
        EXPECT_EQ(printed().toHex(' ').toStdString(), c.expected.toHex(' ').toStdString()) << c.text.left(10).toStdString();
        EXPECT_EQ(platform::RecordingBackend::render(form.vsp->record()).filter(QStringLiteral(" raw ")).size(), 1);
    }
    // 32767 bytes with the LF fit one record; one more is refused whole.
    QFile::remove(path(QStringLiteral("k1.bin")));
    form.vsp->StartDoc();
    form.EscTextLF(QString(32766, u'x'));
    form.EscTextLF(QString(32767, u'y'));
    form.vsp->EndDoc();
    EXPECT_EQ(printed().size(), 32767);
    EXPECT_FALSE(printed().contains('y'));
    EXPECT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("frmTMSlip_EscTextLF")));
}

// The fixture batch: the list ticket, then one slip per row in ListNo order,
// every byte as the printer gets it; the number is drawn once per ticket.
TEST_P(EscKPortTest, TheFixtureBatchPrintsByteForByte)
{
    param(QStringLiteral("KPESC_CUT"), QStringLiteral("Y"));
    EXPECT_TRUE(printBatch());
    const QString title = QStringLiteral("熱炒出菜單-0001");
    const QByteArray itemLines = line(QStringLiteral("雞排飯-大 x2  ->加辣")) + line(QStringLiteral(" (加蛋)  x1")) +
                                 line(QStringLiteral(" -湯 x1")) + line(QStringLiteral("炒飯(小)-小 x-1"));
    QByteArray expected = listTicket(title, itemLines, 4, true);
    expected += dishSlip(title, padded(QStringLiteral("雞排飯-大 x2")) + line(QStringLiteral(" <加辣>")), true);
    expected += dishSlip(title, padded(QStringLiteral(" (加蛋)  x1")), true);
    expected += dishSlip(title, padded(QStringLiteral(" -湯 x1")), true);
    expected += dishSlip(title, padded(QStringLiteral("[退] 炒飯(小) -1份!")), true);
    EXPECT_EQ(platform::Cp950::decode(printed()).toStdString(), platform::Cp950::decode(expected).toStdString());
    EXPECT_EQ(printed(), expected);
    // The title line in Big5 as an independent encoder writes it.
    EXPECT_TRUE(printed().startsWith(QByteArray::fromHex("1b40" "1b6100" "1b2120" "1c2104" "1b3346" "203c3c"
                                                         "bcf6aaa3" "a558b5e6b3e6" "2d30303031" "3e3e0a")));

    frmTMSlip& form = frmTMSlip::instance();
    EXPECT_EQ(form.KPortSlipNo, u"1");
    EXPECT_EQ(form.TicketTitle, title);
    EXPECT_TRUE(form.NoBell);
    EXPECT_EQ(form.vsp->DocName(), u"ZAN");
    EXPECT_EQ(counters(), QStringList{QStringLiteral("K1/20240305")});
    // The ticket writes no marks.
    platform::AdoRecordset marked = basADODB::gCnn.execute(
        QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE KSMark IS NOT NULL OR KPMark IS NOT NULL"));
    EXPECT_EQ(marked.value(0).toInt(), 0);

    // The next ticket of the port and day takes the next number; without
    // the cut setting the documents end with the feed.
    QFile::remove(path(QStringLiteral("k1.bin")));
    basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM"));
    EXPECT_TRUE(printBatch(QStringLiteral("A-1"), QStringLiteral("Y"), QStringLiteral("N")));
    EXPECT_EQ(printed(), listTicket(QStringLiteral("熱炒出菜單-0002"), itemLines, 4, false));
}

// Titles and ticket numbers: first prints by the order head's dates and the
// hide setting, reprints by the first row's KPMark, the counter's keys by the
// length of the port code, a station without a name.
TEST_P(EscKPortTest, TitlesAndCountersFollowTheBatch)
{
    const struct {
        QString label, kpMark, refKPType, hideTimeMark, kPort, updDate;
        QString title, slipNo;
        QStringList counters;
    } cases[] = {
        {"first", "", "K", "N", "K1", "2024-03-05 12:30:45", "熱炒出菜單-0001", "1", {"K1/20240305"}},
        {"added", "", "K", "N", "K1", "2024-03-05 12:50:00", "熱炒加點單-0001", "1", {"K1/20240305"}},
        {"hidden", "", "K", "P", "K1", "2024-03-05 12:50:00", "熱炒出菜單", "1", {"K1/20240305"}},
        {"long port", "", "K", "N", "KITCHEN", "2024-03-05 12:30:45", "熱炒出菜單-0001", "1", {"CHEN/240305KP"}},
        {"unnamed station", "", "X9", "N", "K1", "2024-03-05 12:30:45", "X9出菜單-0001", "1", {"K1/20240305"}},
        {"reprint", "0123", "K", "N", "K1", "2024-03-05 12:30:45", "熱炒補印單-0123", "123", {}},
        {"reprint to pass", "0123", "AK", "N", "K1", "2024-03-05 12:30:45", "AK出菜單-0123", "123", {}},
        {"reprint hidden", "0123", "K", "Y", "K1", "2024-03-05 12:30:45", "熱炒出菜單", "123", {}},
        {"reprint short", "0123", "K", "P", "K1", "2024-03-05 12:30:45", "熱炒出菜單-C23", "123", {}},
    };
    for (const auto& c : cases) {
        execute("DELETE FROM xxNO");
        execute("DELETE FROM ORDERH");
        insertHead(QStringLiteral("A-1"), 1, QStringLiteral("5"), c.updDate);
        execute("UPDATE ORDERI SET KPMark = ?, RefKPType = ?, KPort = ? WHERE ListNo = 1",
                {c.kpMark.isEmpty() ? QVariant() : QVariant(c.kpMark), c.refKPType, c.kPort});
        execute("UPDATE ORDERI SET KPort = ? WHERE ListNo BETWEEN 2 AND 5", {c.kPort});
        fdQM3::gHideTimeMark = c.hideTimeMark;
        // Neither list nor slips: the number is still drawn.
        EXPECT_TRUE(printBatch(QStringLiteral("A-1"), QStringLiteral("N"), QStringLiteral("N"), c.kPort))
            << c.label.toStdString();
        const frmTMSlip& form = frmTMSlip::instance();
        EXPECT_EQ(form.TicketTitle, c.title) << c.label.toStdString();
        EXPECT_EQ(form.KPortSlipNo, c.slipNo) << c.label.toStdString();
        EXPECT_EQ(counters(), c.counters) << c.label.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("k1.bin"))));
}

// Take-away orders (area 90 and up, or an order key that says so) and the
// two settings that leave their tickets or slips out.
TEST_P(EscKPortTest, TakeAwayOrdersFollowTheirSettings)
{
    insertHead(QStringLiteral("外帶-7"), 1, QStringLiteral("外帶7"));
    insertHead(QStringLiteral("B-2"), 95, QStringLiteral("B2"));
    insertHead(QStringLiteral("C-3"), 89, QStringLiteral("C3"));
    for (const char* order : {"外帶-7", "B-2", "C-3"})
        insertItem({QString::fromUtf8(order), "", "12:30:45", "K1", 1, 10, "水餃", "S1", 1, 80, "", "", "K"});
    const struct {
        QString order, setting;
        bool listPrinted;
        int slips;
        int numbers;
    } cases[] = {
        {"外帶-7", "KPNoTakeOut", false, 0, 0},
        {"B-2", "KPNoTakeOut", false, 0, 0},
        {"C-3", "KPNoTakeOut", true, 1, 1},  // area 89 is a table
        {"B-2", "TakeOutNoSlip", true, 0, 1},
        {"外帶-7", "TakeOutNoSlip", true, 0, 1},
    };
    for (const auto& c : cases) {
        execute("DELETE FROM xxPARAM");
        execute("DELETE FROM xxNO");
        QFile::remove(path(QStringLiteral("k1.bin")));
        param(c.setting, QStringLiteral("Y"));
        const QString label = c.order + u' ' + c.setting;
        EXPECT_TRUE(printBatch(c.order)) << label.toStdString();
        const QString out = platform::Cp950::decode(printed());
        EXPECT_EQ(out.contains(QStringLiteral("<<熱炒")), c.listPrinted) << label.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("出菜單號:")), c.slips) << label.toStdString();
        EXPECT_EQ(counters().size(), c.numbers) << label.toStdString();
    }
}

// The list's sort modes: grouped lines with summed quantities and a count of
// printed lines; the slips still follow ListNo, one per row.
TEST_P(EscKPortTest, TheListFollowsTheSortModeAndTheSlipsTheRows)
{
    // A second 雞排飯 like the first, and menu numbers that reverse two dishes.
    insertItem({"A-1", "5", "12:30:45", "K1", 8, 10, "雞排飯", "S1", 1, 120, "大", "加辣", "K"});
    execute("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName) VALUES (10, 2, '雞排飯'), (10, 1, '加蛋'), "
            "(30, 1, '湯'), (20, 1, '炒飯(小)')");
    const QString chicken = QStringLiteral("雞排飯-大 x2  ->加辣");
    const struct {
        QString mode;
        QStringList lines;
        int tie;  // lines tie and tie + 1 agree in every sorted column: either order
    } cases[] = {
        {"", {chicken, " (加蛋)  x1", " -湯 x1", "炒飯(小)-小 x-1", "雞排飯-大 x1  ->加辣"}, -1},
        {"X", {chicken, " (加蛋)  x1", " -湯 x1", "炒飯(小)-小 x-1", "雞排飯-大 x1  ->加辣"}, -1},
        {"G", {" (加蛋)  x1", " -湯 x1", "炒飯(小)-小 x-1", "雞排飯-大 x3  ->加辣"}, -1},
        {"Y", {" (加蛋)  x1", "雞排飯-大 x3  ->加辣", "炒飯(小)-小 x-1", " -湯 x1"}, -1},
        {"S", {" (加蛋)  x1", chicken, "雞排飯-大 x1  ->加辣", "炒飯(小)-小 x-1", " -湯 x1"}, 1},
        {"T", {chicken, " (加蛋)  x1", "雞排飯-大 x1  ->加辣", "炒飯(小)-小 x-1", " -湯 x1"}, -1},
    };
    for (const auto& c : cases) {
        execute("DELETE FROM xxPARAM");
        QFile::remove(path(QStringLiteral("k1.bin")));
        if (!c.mode.isEmpty())
            param(QStringLiteral("KPSortByType"), c.mode);
        EXPECT_TRUE(printBatch()) << c.mode.toStdString();
        const QString out = platform::Cp950::decode(printed());
        // The lines between the list's double-width switch and the normal size.
        const QByteArray listStart = spacing(80) + SIZE_WIDE;
        const qsizetype from = printed().indexOf(listStart) + listStart.size();
        const QByteArray list = printed().mid(from, printed().indexOf(SIZE_NORMAL, from) - from);
        const QStringList expected = c.lines;
        QStringList got = platform::Cp950::decode(list).split(u'\n', Qt::SkipEmptyParts);
        if (c.tie >= 0 && got.size() > c.tie + 1 && got[c.tie] == expected.value(c.tie + 1))
            got.swapItemsAt(c.tie, c.tie + 1);
        EXPECT_EQ(got.join(u'|').toStdString(), expected.join(u'|').toStdString()) << c.mode.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("<本次點單共%1項>").arg(c.lines.size()))) << c.mode.toStdString();
        EXPECT_EQ(out.count(QStringLiteral("出菜單號:")), 5) << c.mode.toStdString();
        EXPECT_LT(out.indexOf(QStringLiteral("[退] 炒飯")), out.lastIndexOf(QStringLiteral("雞排飯-大 x1")));
    }
}

// The calls that lose their ticket answer False, print nothing and say why.
TEST_P(EscKPortTest, ALostTicketAnswersFalseAndSaysWhy)
{
    frmTMSlip& form = loadedForm();
    EXPECT_FALSE(form.ESCKPort("A-1", "12:30:45", "K1", "", "Y", "Y", false));
    EXPECT_FALSE(form.ESCKPort("A-1", "12:30:45", "K1", "k1", "Y", "Y", false));
    EXPECT_FALSE(form.ESCKPort("Z-9", "12:30:45", "K1", "K1", "Y", "Y", false));
    execute("UPDATE ORDERH SET OPDate = '2024-03-04'");
    EXPECT_FALSE(form.ESCKPort("A-1", "12:30:45", "K1", "K1", "Y", "Y", false));  // closed orders are not printed
    execute("UPDATE ORDERH SET OPDate = NULL");
    // No number can be drawn: no ticket under a number that may come again.
    execute("DROP TABLE xxNO");
    EXPECT_FALSE(form.ESCKPort("A-1", "12:30:45", "K1", "K1", "Y", "Y", false));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("k1.bin"))));
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("=> 廚房印表機設定錯誤(pvPrinter), 無法列印:\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("=> 廚房印表機尚未安裝(pvPrinter), 無法列印:k1\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("=> 無法讀取點單主檔:Z-9\r\n")));
    EXPECT_EQ(log.count(QStringLiteral("=> 無法讀取點單主檔:A-1\r\n")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("=> 編號程序錯誤-KPort:K1/NoBy:20240305\r\n")));
    // A batch without rows prints nothing and is no failure.
    EXPECT_TRUE(form.ESCKPort("A-1", "09:00:00", "K1", "K1", "Y", "Y", false));
    EXPECT_FALSE(form.jobRunning());
}

// The order remark of a table that others were joined to names them; the
// raw ticket leaves it on the form for the slips that follow.
TEST_P(EscKPortTest, TheOrderRemarkNamesTheJoinedTables)
{
    execute("UPDATE ORDERH SET Remark = '桌數:3' WHERE OrderPID = 'A-1'");
    execute("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CheckNo, Remark) VALUES "
            "('B-7', 2, 7, '7', '', '主:5'), ('B-6', 2, 6, '6', '123456', '主:5'), "
            "('B-8', 2, 8, '8', '1234567', '主:5'), ('B-9', 2, 9, '9', '', '主:9')");
    execute("INSERT INTO ORDERH (OrderPID, AreaNo, TblNo, TblName, CheckNo, Remark, OPDate) VALUES "
            "('B-4', 2, 4, '4', '', '主:5', '2024-03-04')");
    EXPECT_TRUE(printBatch(QStringLiteral("A-1"), QStringLiteral("N"), QStringLiteral("N")));
    EXPECT_EQ(frmTMSlip::instance().OrderRemark, u"桌數:3/6/7");
    // The remark is not printed on the raw ticket.
    EXPECT_TRUE(printBatch());
    EXPECT_FALSE(platform::Cp950::decode(printed()).contains(QStringLiteral("桌數")));
}

// A ticket asked for while one is printing (a timer firing in its event
// pump) is refused and logged; the first prints whole.
TEST_P(EscKPortTest, ASecondTicketStartedInsideATicketIsRefused)
{
    frmTMSlip& form = loadedForm();
    bool nestedAnswer = true, nestedRan = false;
    QTimer::singleShot(0, &form, [&] {
        nestedRan = true;
        nestedAnswer = form.ESCKPort("A-1", "12:30:45", "K1", "K1", "Y", "Y", false);
    });
    EXPECT_TRUE(form.ESCKPort("A-1", "12:30:45", "K1", "K1", "Y", "N", false));
    ASSERT_TRUE(nestedRan);
    EXPECT_FALSE(nestedAnswer);
    EXPECT_EQ(platform::Cp950::decode(printed()).count(QStringLiteral("<<熱炒")), 1);
    EXPECT_EQ(counters(), QStringList{QStringLiteral("K1/20240305")});
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("ESCKPort: 另一張單列印中, 稍後再印: A-1")));
}

TEST_P(EscKPortTest, APrinterThatRefusesTheJobLosesTheTicket)
{
    platform::Printers::configure(kPrinter, folder.path(), QStringLiteral("escpos"));  // a folder: no file
    EXPECT_FALSE(printBatch());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("ESCKPort")));
    EXPECT_FALSE(frmTMSlip::instance().jobRunning());
}

// The dish line of a slip, and how it is cut into two double-size lines.
TEST(EscDishLine, NameTypeCaptionAndQuantity)
{
    const struct {
        QString name, type, cap;
        double qty;
        QString expected;
    } cases[] = {
        {"雞排飯", "S1", "大", 2, "雞排飯-大 x2"},
        {"湯", "S2", "", 1.5, " -湯 x1.5"},
        {"湯", "SX", "", 1, " -湯 x1"},
        {"加蛋", "A1", "", 1, " (加蛋)  x1"},
        {"加蛋", "TN", "", 1, " (加蛋)  x1"},
        {"炒飯(小)", "S1", "小", 1, "炒飯(小) x1"},
        {"炒飯(小)", "S1", "例", 1, "炒飯(小) x1"},
        {"炒飯(小)", "S1", "大", 1, "炒飯(小)-大 x1"},
        {"炒飯", "S1", "小", 1, "炒飯-小 x1"},
        {"牛肉麵", "S1", "", -2, "[退] 牛肉麵 -2份!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escDishSlip::dishLine(c.name, c.type, c.cap, c.qty).toStdString(), c.expected.toStdString());
}

TEST_P(EscKPortTest, ALongDishLineIsCutIntoTwoDoubleSizeLines)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the slip reads only its record set";
    const QString twentyTwo = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二");  // 22 characters
    const QString fortyTwo = twentyTwo + QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    const struct {
        QString name;
        QByteArray dishLines;
    } cases[] = {
        {twentyTwo, padded(twentyTwo.left(20)) + line(twentyTwo.mid(20) + QStringLiteral(" x1"))},
        {fortyTwo, padded(fortyTwo.left(20)) + line(fortyTwo.mid(20, 20))},
    };
    param(QStringLiteral("KPAddTblName"), QStringLiteral("Y"));
    frmTMSlip& form = loadedForm();
    form.TicketTitle = QStringLiteral("熱炒出菜單-0042");
    form.NoBell = false;
    for (const auto& c : cases) {
        QFile::remove(path(QStringLiteral("k1.bin")));
        execute("UPDATE ORDERI SET ItemName = ? WHERE ListNo = 7", {c.name});
        platform::AdoRecordset rows =
            basADODB::gCnn.execute(QStringLiteral("SELECT * FROM ORDERI WHERE ListNo >= 6 ORDER BY ListNo"));
        rows.moveNext();
        form.vsp->setDevice(kPrinter);
        EXPECT_TRUE(form.ESCKPortItem(rows, QStringLiteral("熱炒出菜單-0042"), 0, 3, QStringLiteral("熱炒")));
        EXPECT_EQ(rows.value(QStringLiteral("ListNo")).toInt(), 7);  // the cursor stays
        QByteArray expected = dishSlip(QStringLiteral("熱炒出菜單-0042"), c.dishLines, false);
        expected.insert(expected.lastIndexOf(FEED), line(QStringLiteral("   桌: 5")));
        EXPECT_EQ(platform::Cp950::decode(printed()).toStdString(), platform::Cp950::decode(expected).toStdString());
        EXPECT_EQ(form.vsp->record().docName, u"[出單機_K1][部門_熱炒][桌次_A-1] 菜條號: 熱炒出菜單-0042");
        EXPECT_TRUE(form.NoBell);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EscKPortTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
