// Owed marked-item tickets and what the kitchen does meanwhile, on both
// engines: an order imported while its ticket printer is away is moved to
// another table, given another time, released from the pre-orders or closed
// by the day-end (through the order screen's own code), and its tickets print
// once each, under the key and time the order has when the printer is back.
// An owed order whose rows cannot be found stays owed and is reported.
#include "TicketFixture.h"

#include <Clock.h>
#include <DayEnd.h>
#include <OrderChanges.h>
#include <OrderLists.h>
#include <Printers.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

const QString kOrder = QStringLiteral("外帶1號-1");
const QString kImportTime = QStringLiteral("14:05:09");  // the fixed clock when the order came in

class OwedTicketsTest : public TicketTest {
protected:
    // ZAN_PF with its ticket printer Record.
    void startService()
    {
        setIni(QStringLiteral("OFPrinter"), QStringLiteral("Record"));
        service.ticket = &ticket;
        start();
    }
    // The ticket printer away (a folder where the printer's file should
    // be): an order of two marked main items comes in and owes both tickets.
    void importWhilePrinterAway()
    {
        platform::Printers::configure(QStringLiteral("Record"), folder.path(), QStringLiteral("record"));
        drop(1, QStringLiteral("POS20240305A00001.PRT"),
             {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/03/05 14:05"), QStringLiteral("外帶"),
              QStringLiteral("雞腿飯"), QStringLiteral("  *加辣"), QStringLiteral("紅茶"), QStringLiteral("排骨飯"),
              QStringLiteral("  *去蔥")});
        ASSERT_TRUE(scanTwice());
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), 1);
        ASSERT_TRUE(gridHas(QStringLiteral("出單錯誤:Record=>外帶1號-1-14:05:09"))) << gridRows.join(u'\n').toStdString();
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 1);
    }
    // The printer back, and the owed tickets printed as at the next tick.
    void printerBack()
    {
        platform::Printers::configure(QStringLiteral("Record"), path(QStringLiteral("record.txt")), QStringLiteral("record"));
        service.import.dueTickets.printDue(QStringLiteral("Record"), &ticket, true);
    }
    // What the printer took: how often each ticket's head and main item.
    int printed(const QString& text) const { return int(readText(QStringLiteral("record.txt")).count(text)); }
};

struct KitchenChange {
    const char* what;
    // Changes the order as the kitchen does; gives its key and time after.
    std::function<void(QString& key, QString& time)> change;
};

ZAN::OrderChanges changes()
{
    return ZAN::OrderChanges(basADODB::gCnn, QString());
}

void moveToTable(QString& key, QString&)
{
    ZAN::OrderChanges moving = changes();
    ASSERT_TRUE(moving.moveToTable(key, QStringLiteral("內用5號"), *moving.openOrderSeq(key), QString(), key));
}

void changeTime(QString& key, QString& time)
{
    changes().changePickupTime(key, time, QStringLiteral("18:30:00"));
    time = QStringLiteral("18:30:00");
}

TEST_P(OwedTicketsTest, AnOwedTicketPrintsOnceUnderTheOrdersTableAndTimeWhenThePrinterIsBack)
{
    const KitchenChange cases[] = {
        {"moved to another table (改桌號)", moveToTable},
        {"its time changed (time button)", changeTime},
        {"moved, then its time changed",
         [](QString& key, QString& time) {
             moveToTable(key, time);
             changeTime(key, time);
         }},
        {"released from the pre-orders",
         [](QString& key, QString& time) {
             platform::Clock::setFixed(platform::Clock::now().addSecs(20 * 60));
             ZAN::OrderLists(basADODB::gCnn).releasePreOrder(key, time);
             time = QStringLiteral("14:25:00");
         }},
        {"closed by the day-end",
         [](QString&, QString&) { ZAN::DayEnd(basADODB::gCnn).close(QDate(2024, 3, 5), QStringLiteral("S001")); }},
        {"closed by the day-end, and its day cleared after",
         [](QString&, QString&) {
             ZAN::DayEnd(basADODB::gCnn).close(QDate(2024, 3, 5), QStringLiteral("S001"));
             platform::Clock::setFixed(platform::Clock::now().addDays(3));
             ZAN::DayEnd(basADODB::gCnn).clearOldRows(1);
         }},
    };
    startService();
    for (const KitchenChange& kitchen : cases) {
        SCOPED_TRACE(kitchen.what);
        importWhilePrinterAway();
        QString key = kOrder, time = kImportTime;
        kitchen.change(key, time);
        if (HasFatalFailure())
            return;
        printerBack();
        EXPECT_EQ(printed(QStringLiteral("\"桌次:") + key + u'"'), 2) << readText(QStringLiteral("record.txt")).toStdString();
        EXPECT_EQ(printed(QStringLiteral("\"點單:") + time + QStringLiteral(" 機:02\"")), 2);
        EXPECT_EQ(printed(QStringLiteral("\"雞腿飯\"")), 1);
        EXPECT_EQ(printed(QStringLiteral("\"排骨飯\"")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDueRow")), 0);
        printerBack();
        EXPECT_EQ(printed(QStringLiteral("\"雞腿飯\"")), 1) << "nothing is owed any more";

        for (const char* table : {"ORDERH", "ORDERI", "TicketDue", "TicketDueRow", "xxNO"})
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        // LOG too: the next case's file with the same bytes beside it, its
        // order gone, would be a file dropped again to bring that order
        // back, which prints no ticket.
        ASSERT_TRUE(QDir(path(QStringLiteral("LOG"))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("LOG"))));
        QFile::remove(path(QStringLiteral("record.txt")));
        gridRows.clear();
        platform::Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9)));
    }
}

struct UnfoundRows {
    const char* what;
    std::function<void()> make;
    long owedAfter;  // TicketDue rows after two passes
    QString said;    // in the window and the activity log, once
};

// An owed order whose rows cannot be found is never dropped: it stays owed,
// and the window and the activity log say why, once a run. Rows owed before
// the rows were listed (no HeadRNo) are found by the key and time they were
// owed under; such an order that is there without a marked item owes nothing.
TEST_P(OwedTicketsTest, AnOwedOrderWhoseRowsCannotBeFoundStaysOwedAndIsSaidOnce)
{
    const auto owedInTheOlderForm = [] {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO TicketDue (OrderPID, OrderTime) VALUES (?, '12:30')"), {kOrder});
    };
    const UnfoundRows cases[] = {
        {"its rows gone from the store (a backup without them put back)",
         [this] {
             importWhilePrinterAway();
             basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
         },
         1, QStringLiteral("菜條無法列印, 仍待列印:外帶1號-1-14:05:09, 點單明細已不在資料庫")},
        {"owed in the older form, its time changed since",
         [&] {
             addItem(QStringLiteral("雞腿飯"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("P*"));
             owedInTheOlderForm();
             changes().changePickupTime(kOrder, QStringLiteral("12:30"), QStringLiteral("18:30:00"));
         },
         1, QStringLiteral("菜條無法列印, 仍待列印:外帶1號-1-12:30, 此桌號與時間已無未結點單(已改桌、改時間或已日結)")},
        {"owed in the older form, without a marked item",
         [&] {
             addItem(QStringLiteral("紅茶"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("B"));
             owedInTheOlderForm();
         },
         0, QString()},
    };
    startService();
    for (const UnfoundRows& unfound : cases) {
        SCOPED_TRACE(unfound.what);
        unfound.make();
        if (HasFatalFailure())
            return;
        printerBack();
        printerBack();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), unfound.owedAfter);
        EXPECT_EQ(readText(QStringLiteral("record.txt")), QString()) << "nothing printed";
        if (!unfound.said.isEmpty()) {
            EXPECT_EQ(gridRows.filter(QStringLiteral("列印菜條|") + unfound.said).size(), 1) << gridRows.join(u'\n').toStdString();
            EXPECT_EQ(readText(QStringLiteral("ZAN_PF.LOG")).count(unfound.said), 1);
        } else {
            EXPECT_TRUE(readText(QStringLiteral("ZAN_PF.LOG")).contains(QStringLiteral("無法讀取點單明細檔:外帶1號-1/12:30")));
        }
        for (const char* table : {"ORDERH", "ORDERI", "TicketDue", "TicketDueRow", "xxNO"})
            basADODB::gCnn.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        gridRows.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OwedTicketsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
