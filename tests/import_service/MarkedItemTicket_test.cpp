// The marked-item ticket: an order's marked rows laid out one ticket per main
// item, compared whole through the recording back end; the same order as a
// PDF and as ESC/POS bytes on a file-mapped printer; and what the import logs
// for an order without marked items and for a ticket that cannot be sent.
#include "TicketFixture.h"

#include <Cp950.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <fmZANPrint.h>

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

class MarkedItemTicketTest : public TicketTest {
protected:
    // Two main items that carry modifiers, a set part, and rows that are not
    // the ticket's: another port, another order time, a closed day.
    void addOrder()
    {
        addItem(QStringLiteral("雞腿飯"), QStringLiteral("S1"), QStringLiteral("2"), QStringLiteral("P*"));
        addItem(QStringLiteral("白飯"), QStringLiteral("S2"), QStringLiteral("1"), QStringLiteral("P*"));
        addItem(QStringLiteral("加辣"), QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("P*"));
        addItem(QStringLiteral("紅茶"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("B"));
        addItem(QStringLiteral("排骨飯"), QString(), QStringLiteral("1"), QStringLiteral("P*"));
        addItem(QStringLiteral("去蔥"), QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("P*"));
        addItem(QStringLiteral("牛肉麵"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("P*"), QStringLiteral("12:45"));
        addItem(QStringLiteral("滷肉飯"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("P*"), QStringLiteral("12:30"), true);
    }
};

const QString kTicketHead = QStringLiteral(
    "doc \"外帶1號-1-12:30\" device \"%1\" paper %2 orientation 0 margins 90,0,0,0\n"
    "p1 text (90,50 w%3) \"Arial\" 12 bold c0 a0 end \"桌次:外帶1號-1\"\n"
    "p1 text (90,353.6 w%3) \"Arial\" 12 bold c0 a0 end \"\"\n"
    "p1 text (90,657.2 w%3) \"Arial\" 12 c0 a0 end \"點單:12:30 機:02\"\n"
    "p1 line (90,1010.8)-(3650,1010.8)\n");

TEST_P(MarkedItemTicketTest, EachMainItemGetsItsTicketAndOnlyTheLastRings)
{
    addOrder();
    EXPECT_TRUE(ticket.PrintMarkItem(QStringLiteral("Record"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    const QString head = kTicketHead.arg(QStringLiteral("Record"), QStringLiteral("11906x16838"), QStringLiteral("11816"));
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_EQ(tickets[0], head + QStringLiteral(
        "p1 row (90,1010.8 h450.8) \"Arial\" 14 c0 border 10 \"^650|<3000;\" [\"2\", \"雞腿飯\"]\n"
        "p1 row (90,1461.6 h450.8) \"Arial\" 14 c0 border 10 \"^650|<3000;\" [\"1\", \"    白飯\"]\n"
        "p1 row (90,1912.4 h450.8) \"Arial\" 14 c0 border 10 \"^650|<3000;\" [\"\", \"    加辣\"]\n"
        "p1 line (90,2363.2)-(3650,2363.2)\n"
        "p1 text (90,2413.2 w11816) \"Arial\" 12 c0 a0 end \"列印時間: 14:05:09\""));
    EXPECT_EQ(tickets[1], head + QStringLiteral(
        "p1 row (90,1010.8 h450.8) \"Arial\" 14 c0 border 10 \"^650|<3000;\" [\"1\", \"排骨飯\"]\n"
        "p1 row (90,1461.6 h450.8) \"Arial\" 14 c0 border 10 \"^650|<3000;\" [\"\", \"    去蔥\"]\n"
        "p1 line (90,1912.4)-(3650,1912.4)\n"
        "p1 text (90,1962.4 w11816) \"Arial\" 12 c0 a0 end \"列印時間: 14:05:09\"\n"
        "p1 text (90,2348.8 w11816) \"control\" 12 c0 a0 end \"C\""));
    EXPECT_TRUE(ticket.lastFailure().isEmpty());
    // Both reached the printer, each a job of its own.
    EXPECT_EQ(readText(QStringLiteral("record.txt")).count(QStringLiteral("doc \"外帶1號-1-12:30\"")), 2);
}

// On a receipt printer each ticket is one ESC/POS job: text in the printer's
// font, rules as dashes, fed and cut; the control font's "C" becomes the
// buzzer command, on the last ticket only.
TEST_P(MarkedItemTicketTest, OnAReceiptPrinterTheBuzzerRingsAfterTheLastTicket)
{
    addOrder();
    EXPECT_TRUE(ticket.PrintMarkItem(QStringLiteral("TM-T88"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    const QByteArray rule = ' ' + QByteArray(39, '-') + '\n';
    auto line = [](const QString& text) { return platform::Cp950::encode(text) + '\n'; };
    const QByteArray head = QByteArray("\x1b@") + line(QStringLiteral(" 桌次:外帶1號-1")) + line(QStringLiteral(" ")) +
                            line(QStringLiteral(" 點單:12:30 機:02")) + rule;
    const QByteArray printed = line(QStringLiteral(" 列印時間: 14:05:09"));
    const QByteArray feedAndCut("\x1b" "d\x04\x1bi");
    const QByteArray expected =
        head + line(QStringLiteral("    2   雞腿飯")) + line(QStringLiteral("    1       白飯")) +
        line(QStringLiteral("            加辣")) + rule + printed + feedAndCut +
        head + line(QStringLiteral("    1   排骨飯")) + line(QStringLiteral("            去蔥")) + rule + printed +
        QByteArray::fromHex("1b420302") + feedAndCut;
    EXPECT_EQ(readBytes(QStringLiteral("tm-t88.prn")).toHex(' '), expected.toHex(' '));
}

TEST_P(MarkedItemTicketTest, TheSameOrderAsAPdf)
{
    addOrder();
    QFile::remove(pdfPath());
    EXPECT_TRUE(ticket.PrintMarkItem(QStringLiteral("PDF"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    QFile pdf(pdfPath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_EQ(tickets.size(), 2);  // the file holds the last ticket, with the buzzer line drawn as nothing
}

TEST_P(MarkedItemTicketTest, WhatIsNotPrinted)
{
    addOrder();
    // No marked row at that time: a line in the activity log, no fault.
    EXPECT_FALSE(ticket.PrintMarkItem(QStringLiteral("Record"), QStringLiteral("外帶1號-1"), QStringLiteral("12:50")));
    EXPECT_TRUE(ticket.lastFailure().isEmpty());
    EXPECT_TRUE(platform::Cp950::decode(readBytes(QStringLiteral("ZAN_PF.LOG")))
                    .contains(QStringLiteral("無法讀取點單明細檔:外帶1號-1/12:50")));
    // A printer not installed: nothing printed, a fault.
    EXPECT_FALSE(ticket.PrintMarkItem(QStringLiteral("record"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    EXPECT_FALSE(ticket.lastFailure().isEmpty());
    // A printer that cannot take the job: a fault with its reason, and the
    // error log has the step.
    platform::Printers::configure(QStringLiteral("Record"), folder.path(), QStringLiteral("record"));
    EXPECT_FALSE(ticket.PrintMarkItem(QStringLiteral("Record"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    EXPECT_TRUE(ticket.lastFailure().contains(folder.path())) << ticket.lastFailure().toStdString();
    EXPECT_TRUE(platform::Cp950::decode(readBytes(QStringLiteral("ZAN_PF.ERR"))).contains(QStringLiteral("fmZANPrint_PrintMarkItem")));
    EXPECT_TRUE(tickets.isEmpty() || !fmZANPrint::instance().vsp->IsDocOpen());
    EXPECT_EQ(tickets.size(), 1) << "the order's second ticket waits with the first: its printer is not tried again";
}

// The import prints the ticket of each order; an order without marked items
// is no error line, a ticket that cannot be sent is one, with its reason.
TEST_P(MarkedItemTicketTest, TheImportLogsOnlyRealFaults)
{
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("Record"));
    service.ticket = &ticket;
    start();
    drop(1, QStringLiteral("POS20240501A00001.PRT"),
         {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"), QStringLiteral("外帶"),
          QStringLiteral("紅茶")});
    ASSERT_TRUE(scanTwice());
    EXPECT_FALSE(gridRows.join(u'\n').contains(QStringLiteral("出單錯誤:"))) << gridRows.join(u'\n').toStdString();
    EXPECT_TRUE(tickets.isEmpty());

    platform::Printers::configure(QStringLiteral("Record"), folder.path(), QStringLiteral("record"));
    drop(1, QStringLiteral("POS20240501A00002.PRT"),
         {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:31"), QStringLiteral("外帶"),
          QStringLiteral("雞腿飯"), QStringLiteral("  *加辣")});
    ASSERT_TRUE(scanTwice());
    const QString rows = gridRows.join(u'\n');
    EXPECT_TRUE(rows.contains(QStringLiteral("列印菜條|出單錯誤:Record=>外帶1號-2-")) && rows.contains(folder.path()))
        << rows.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, MarkedItemTicketTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
