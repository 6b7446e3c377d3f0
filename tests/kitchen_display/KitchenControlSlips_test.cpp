// The kitchen control screen's per-dish slips: the text slip's bytes, the
// text slip on a file-mapped "LPT1" (only with the "CPrinter" printer),
// added after what the port's file holds, as the dish-out tickets are, and
// the receipt-printer slip of KC01Printer through the slip form, numbered per
// business day, on the recording back end and as a PDF.
#include "KitchenControlFixture.h"

#include <Clock.h>
#include <Cp950.h>
#include <ItemOutTickets.h>
#include <KitchenControlSlips.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <VbRuntime.h>
#include <basADODB.h>
#include <fdQM3.h>
#include <fmKC03.h>
#include <frmTMSlip.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kctest {
namespace {

// Expected texts are written as Unicode literals and encoded here, so they can be compared with
// the raw bytes a slip sends to the port.
QByteArray cp950(const QString& text)
{
    return platform::Cp950::encode(text);
}

TEST(KitchenControlTextSlip, DishTextByItemTypeAndQuantity)
{
    // Each row pins one rule of the dish text. Type S2 puts " -" before the name, while A1 and T1
    // put the name in parentheses with a space after it. The size follows as "-大"; when it is
    // empty, only the spaces around it remain, which is why the T1 row has two before "x3". A
    // quantity of -2 adds the "[退]" prefix, drops the "x", keeps the minus sign and ends in "份!".
    const struct {
        const char* type;
        const char* cap;
        double qty;
        const char* expected;
    } cases[] = {
        {"", "", 2, "宮保雞丁 x2"},
        {"S2", "", 1, " -宮保雞丁 x1"},
        {"A1", "大", 1, " (宮保雞丁) -大 x1"},
        {"T1", "", 3, " (宮保雞丁)  x3"},
        {"", "小", -2, "[退] 宮保雞丁-小 -2份!"},
    };
    for (const auto& c : cases) {
        ZAN::TextSlipContent slip;
        slip.itemName = QStringLiteral("宮保雞丁");
        slip.itemType = QString::fromUtf8(c.type);
        slip.priceCap = QString::fromUtf8(c.cap);
        slip.quantity = c.qty;
        EXPECT_EQ(ZAN::textSlipDishText(slip), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(KitchenControlTextSlip, BytesOfTheSlip)
{
    ZAN::TextSlipContent slip;
    slip.orderKey = QStringLiteral("A1-1");
    slip.headRemark = QStringLiteral("生日");
    slip.orderTime = QStringLiteral("13:55:02");
    slip.itemName = QStringLiteral("宮保雞丁");
    slip.priceCap = QStringLiteral("大");
    slip.quantity = 2;
    slip.remark = QStringLiteral("不辣");
    slip.price = 120;
    slip.amount = 240;
    // The length is passed explicitly because the second sequence contains zero bytes; without it
    // QByteArray would stop at the first one and the expected value would be too short.
    const QByteArray big("\x1B\x21\x30\x1C\x21\x0C", 6), normal("\x1B\x21\x00\x1C\x21\x00", 6);
    const QByteArray rule = QByteArray(32, '-') + "\r\n";
    // The order time loses its seconds (13:55:02 becomes 13:55) while the print time keeps them.
    // The large setting is on for the order head and again for the dish and its remark, and each
    // time the normal one follows before the next small text.
    const QByteArray expected = big + cp950(QStringLiteral("    A1-1\r\n  [生日]\r\n")) + normal + "\x1B\x33\x46" +
                                "\r\n" + cp950(QStringLiteral("點單時間:13:55   印單時間:14:05:09\r\n")) + rule + big +
                                cp950(QStringLiteral(" 宮保雞丁-大 x2\r\n <不辣>\r\n")) + normal + rule +
                                "\x1B\x64\x05\x1B\x69\x01";
    // The print time is an argument rather than read from the clock, so the whole slip can be
    // compared byte for byte.
    EXPECT_EQ(ZAN::textSlipBytes(slip, QTime(14, 5, 9)), expected);

    // A long dish goes on two lines (18 characters, then the rest); a free
    // item without remark says so alone.
    slip.headRemark.clear();
    slip.remark.clear();
    slip.priceCap.clear();
    slip.itemName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一");  // 21 + " x2" = 24
    // The price stays at 120, so the "[招待]" line expected below comes from the zero amount and not
    // from a zero price.
    slip.amount = 0;
    const QByteArray bytes = ZAN::textSlipBytes(slip, QTime(14, 5, 9));
    EXPECT_TRUE(bytes.contains(cp950(QStringLiteral("    A1-1\r\n"))));
    EXPECT_FALSE(bytes.contains(cp950(QStringLiteral("  ["))));
    // The leading space is not counted in the 18 characters, and the continuation line gets no
    // space of its own: " " plus 18 characters, then "九十一 x2".
    EXPECT_TRUE(bytes.contains(big + cp950(QStringLiteral(" 一二三四五六七八九十一二三四五六七八\r\n九十一 x2\r\n[招待]\r\n")) +
                               normal));
}

// Redirects both print paths into files of the test folder: LPT1 through the port settings, and
// the receipt printer through a recording back end whose output is read back as text. Tests then
// choose which printers count as installed with setTestPrinters, and an empty printer name in
// printServedDishSlip selects the text slip.
class KitchenControlSlips : public KitchenControlTest {
protected:
    void SetUp() override
    {
        KitchenControlTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be checked here before the rest of the setup goes on.
        if (IsSkipped() || HasFatalFailure())
            return;
        lpt = path(QStringLiteral("lpt1.bin"));
        writeBytes(QStringLiteral("lpt1.bin"), {});  // the printer's device, there before anyone writes
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"), lpt);
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"),
                                      folder.path());
        platform::Printers::configure(QStringLiteral("菜口印表機"), path(QStringLiteral("kc.txt")), QStringLiteral("record"));
        // The same day that the dish-out ticket test gives gOPDate as 2024/03/05, here without
        // slashes.
        fdQM3::gOPDateKey = QStringLiteral("20240305");
    }
    // The settings and the test printer list are held outside this object and would carry over
    // into later tests. GoogleTest also calls this after a SetUp that stopped early, when the keys
    // may not have been saved.
    void TearDown() override
    {
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"));
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"));
        platform::Printers::clearTestPrinters();
        KitchenControlTest::TearDown();
    }
    QString lpt;
};

TEST_P(KitchenControlSlips, TextSlipGoesToTheParallelPortOnlyWithCPrinter)
{
    addHead(QStringLiteral("A1-1"), QStringLiteral("生日"));
    // Three ordered with a delMark of "1": the slip is expected to show the remaining two, as
    // "x2".
    const qint64 line = addLine({.qty = 3, .delMark = QStringLiteral("1"), .remark = QStringLiteral("不辣")});

    platform::Printers::setTestPrinters({QStringLiteral("Other")});
    ZAN::printServedDishSlip(basADODB::gCnn, line, QString());
    EXPECT_TRUE(readBytes(QStringLiteral("lpt1.bin")).isEmpty());  // no CPrinter: never written, even with a working port

    platform::Printers::setTestPrinters({ZAN::kTextSlipPrinter});
    ZAN::printServedDishSlip(basADODB::gCnn, line, QString());
    const QByteArray written = readBytes(QStringLiteral("lpt1.bin"));
    EXPECT_TRUE(written.contains(cp950(QStringLiteral("    A1-1\r\n  [生日]\r\n"))));
    EXPECT_TRUE(written.contains(cp950(QStringLiteral(" 宮保雞丁 x2\r\n <不辣>\r\n"))));
    EXPECT_TRUE(written.endsWith("\x1B\x64\x05\x1B\x69\x01"));
    EXPECT_TRUE(shownMessages.isEmpty());

    // A port that cannot be opened says so, and the log keeps the slip the
    // kitchen did not get.
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("LPT1"),
                                  path(QStringLiteral("no/such/folder/lp0")));
    ZAN::printServedDishSlip(basADODB::gCnn, line, QString());
    // Comparing the whole list also proves that the failed port is reported exactly once.
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("連接埠無法使用:LPT1")});
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("連接埠無法使用:LPT1, 菜條未列印:A1-1 宮保雞丁 x2")))
        << readText(QStringLiteral("ZAN.LOG")).toStdString();
}

// LPT1 mapped to a file that holds a longer ticket printed before: two
// slips of the control screen and then a dish-out ticket follow it, each
// whole, in the order they were printed, as the pass printer prints them.
TEST_P(KitchenControlSlips, SlipsAndADishOutTicketFollowWhatThePortsFileHolds)
{
    addHead(QStringLiteral("A1-1"), QStringLiteral("生日"));
    const qint64 chicken = addLine({.remark = QStringLiteral("不辣")});
    const qint64 noodles = addLine({.item = QStringLiteral("牛肉麵"), .qty = 2});
    const ZAN::TextSlipContent longer{.orderKey = QStringLiteral("外帶12號-3"),
                                      .headRemark = QStringLiteral("POS20240305A00012.PRT"),
                                      .orderTime = QStringLiteral("12:01:00"),
                                      .itemName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一"),
                                      .quantity = 3,
                                      .remark = QStringLiteral("少冰少糖去辣多蔥加麵")};
    // Two copies make the old content longer than both new slips together, so writing from the
    // start of the file would leave a visible mix of old and new bytes.
    const QByteArray earlier = ZAN::textSlipBytes(longer, QTime(12, 5, 0)).repeated(2);
    writeBytes(QStringLiteral("lpt1.bin"), earlier);

    platform::Printers::setTestPrinters({ZAN::kTextSlipPrinter});
    // The slips carry the print time to the second, so the expected bytes match only while the
    // clock gives this same time during the calls below.
    const QTime printed = platform::Clock::now().time();
    ZAN::printServedDishSlip(basADODB::gCnn, chicken, QString());
    ZAN::printServedDishSlip(basADODB::gCnn, noodles, QString());
    ZAN::gOPDate = QStringLiteral("2024/03/05");
    ASSERT_TRUE(ZAN::ItemOutTickets(basADODB::gCnn).LPTKPortItem(long(noodles), ZAN::kTextSlipPort));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // The slips as the two lines make them, printed at the test's clock.
    ZAN::TextSlipContent slip{.orderKey = QStringLiteral("A1-1"), .headRemark = QStringLiteral("生日"),
                              .orderTime = QStringLiteral("13:55:02"), .itemName = QStringLiteral("宮保雞丁"),
                              .quantity = 1, .remark = QStringLiteral("不辣"), .price = 120, .amount = 120};
    const QByteArray firstSlip = ZAN::textSlipBytes(slip, printed);
    // Both lines belong to the same order, so the head and order time stay; only the dish,
    // quantity, remark and amount (2 x 120 = 240) change.
    slip.itemName = QStringLiteral("牛肉麵");
    slip.quantity = 2;
    slip.remark.clear();
    slip.amount = 240;
    const QByteArray secondSlip = ZAN::textSlipBytes(slip, printed);
    ASSERT_GT(earlier.size(), firstSlip.size() + secondSlip.size()) << "the file held more than the slips";

    const QByteArray written = readBytes(QStringLiteral("lpt1.bin"));
    // This has to be fatal, because the ticket is cut out below by the lengths of these three
    // parts.
    ASSERT_TRUE(written.startsWith(earlier + firstSlip + secondSlip)) << written.toStdString();
    // The dish-out ticket whole after them: its order, its dish, its one cut at its end.
    const QByteArray ticket = written.mid(earlier.size() + firstSlip.size() + secondSlip.size());
    const QByteArray cut("\x1B\x69\x01", 3);
    EXPECT_TRUE(ticket.startsWith("\x1B\x21\x30\x1C\x21\x0C" + cp950(QStringLiteral("    A1-1\r\n  [生日]\r\n"))))
        << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(cp950(QStringLiteral("牛肉麵 x2\r\n")))) << ticket.toStdString();
    EXPECT_TRUE(ticket.endsWith(cut));
    // Together with the check on the ending, a count of one rules out a cut in the middle of the
    // ticket or a second ticket after it.
    EXPECT_EQ(ticket.count(cut), 1);
}

TEST_P(KitchenControlSlips, ReceiptPrinterSlipIsNumberedPerBusinessDay)
{
    const qint64 line = addLine({.qty = 2, .remark = QStringLiteral("不辣")});
    platform::Printers::setTestPrinters({QStringLiteral("菜口印表機")});
    // The same line is printed twice, so the number must advance with each print and not with each
    // dish line.
    for (const char* number : {"0001", "0002"}) {
        ZAN::printServedDishSlip(basADODB::gCnn, line, QStringLiteral("菜口印表機"));
        const QString slip = readText(QStringLiteral("kc.txt"));
        EXPECT_TRUE(slip.contains(QString::fromLatin1(number))) << slip.toStdString();
        EXPECT_TRUE(slip.contains(QStringLiteral("宮保雞丁"))) << slip.toStdString();
        EXPECT_TRUE(slip.contains(QStringLiteral("菜口"))) << slip.toStdString();
    }
    // A printer that is not installed prints nothing and says nothing.
    QFile::remove(path(QStringLiteral("kc.txt")));
    ZAN::printServedDishSlip(basADODB::gCnn, line, QStringLiteral("不在的印表機"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("kc.txt"))));
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_P(KitchenControlSlips, ReceiptPrinterSlipAsPdf)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the slip's look does not depend on the engine";
    // Setting SCREENSHOT_DIR sends the PDF to a folder of choice for viewing; otherwise it goes to
    // the test folder. The local name hides the fixture's member, hence the this->.
    const QString folder = qEnvironmentVariable("SCREENSHOT_DIR", this->folder.path());
    QDir().mkpath(folder);
    const QString pdf = QDir(folder).filePath(QStringLiteral("fmKC01_dish_slip.pdf"));
    platform::Printers::configure(QStringLiteral("PDF"), pdf, QStringLiteral("pdf"));
    platform::Printers::setTestPrinters({QStringLiteral("PDF")});
    const qint64 line = addLine({.table = QStringLiteral("外帶3"), .qty = 2, .remark = QStringLiteral("少油")});
    ZAN::printServedDishSlip(basADODB::gCnn, line, QStringLiteral("PDF"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the PDF signature is checked, so a change in the slip's layout will not fail here and
    // has to be looked at in the file.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// Runs each TEST_P above once per database engine; the two plain TESTs on the text slip's bytes
// need no database and run once.
INSTANTIATE_TEST_SUITE_P(Engines, KitchenControlSlips,
                         ::testing::Values(testsupport::Engine::SQLite, testsupport::Engine::PostgreSQL),
                         testsupport::engineName);

}  // namespace
}  // namespace kctest
