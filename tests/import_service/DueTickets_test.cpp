// The marked-item tickets an order owes, on both engines: a ticket printer
// that stops in the middle of an order (a pseudo-terminal that stops reading)
// costs the order only the tickets it did not take; a record that meets
// another program's lock is tried again, and only a record that never went
// in prints its one ticket again; a store made before the tickets were
// counted keeps its due orders.
#include "TicketFixture.h"

#include <AdoConnection.h>
#include <Cp950.h>
#include <DueTickets.h>
#include <PrintDocument.h>
#include <Printers.h>
#include <PseudoTerminal.h>
#include <StoreSchema.h>
#include <basADODB.h>
#include <basBase.h>
#include <fmZANPrint.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

const QString kOrder = QStringLiteral("外帶1號-1");
const QString kOrderTime = QStringLiteral("12:30");
// The main item of each of the order's three tickets, in print order.
const QStringList kMainItems = {QStringLiteral("雞腿飯"), QStringLiteral("排骨飯"), QStringLiteral("牛肉麵")};
const QByteArray kFeedAndCut("\x1b" "d\x04\x1bi");
const QByteArray kBuzzer = QByteArray::fromHex("1b420302");

// Printer bytes as text, so that a failure shows the tickets' items.
QString text(const QByteArray& bytes)
{
    return platform::Cp950::decode(bytes);
}

// A receipt printer's line passes the bytes as they are, without the
// terminal's newline translation.
bool makeRawLine(const QString& device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    const bool raw = fd >= 0 && ::tcgetattr(fd, &tio) == 0 && (::cfmakeraw(&tio), ::tcsetattr(fd, TCSANOW, &tio) == 0);
    if (fd >= 0)
        ::close(fd);
    return raw;
}

class DueTicketsTest : public TicketTest {
protected:
    // Three main items, each with its modifier: three tickets.
    void addThreeTicketOrder()
    {
        const QStringList modifiers = {QStringLiteral("加辣"), QStringLiteral("去蔥"), QStringLiteral("少辣")};
        for (qsizetype n = 0; n < kMainItems.size(); ++n) {
            addItem(kMainItems[n], QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("P*"));
            addItem(modifiers[n], QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("P*"));
        }
    }
    // The order's ticket made due as the import does, with its marked rows.
    void makeDue()
    {
        QList<qint64> marked;
        for (const QVariantMap& row : rows(QStringLiteral("SELECT RNo FROM ORDERI WHERE KPort = 'P*' ORDER BY RNo")))
            marked.append(row.value(QStringLiteral("rno")).toLongLong());
        basADODB::gCnn.executeBatch(import_service::DueTickets::dueStatements(1, kOrder, kOrderTime, marked));
    }
    // The order's tickets as ESC/POS jobs, each ending in its cut.
    QList<QByteArray> referenceTickets()
    {
        const QString file = path(QStringLiteral("tm-t88.prn"));
        QFile::remove(file);
        EXPECT_TRUE(ticket.PrintMarkItem(QStringLiteral("TM-T88"), kOrder, kOrderTime));
        const QByteArray bytes = readBytes(QStringLiteral("tm-t88.prn"));
        QFile::remove(file);
        QList<QByteArray> jobs;
        for (qsizetype from = 0, cut; (cut = bytes.indexOf(kFeedAndCut, from)) >= 0; from = cut + kFeedAndCut.size())
            jobs.append(bytes.mid(from, cut + kFeedAndCut.size() - from));
        return jobs;
    }
    // The due rows as "order:tickets taken".
    QStringList dueRows() const
    {
        QStringList due;
        for (const QVariantMap& row : rows(QStringLiteral("SELECT OrderPID, TicketsTaken FROM TicketDue ORDER BY RNo")))
            due.append(row.value(QStringLiteral("orderpid")).toString() + u':' + row.value(QStringLiteral("ticketstaken")).toString());
        return due;
    }
    // How often each ticket of the order reached the recording printer.
    QList<int> recordedTimes() const
    {
        const QString printed = readText(QStringLiteral("record.txt"));
        QList<int> times;
        for (const QString& item : kMainItems)
            times.append(int(printed.count(item)));
        return times;
    }
};

// The printer takes the first ticket and then stops reading, as a printer
// out of paper does: the order stays due with one ticket taken; once the
// printer reads again the second and third tickets print, the third with the
// buzzer, and the first never again.
TEST_P(DueTicketsTest, AnOrderCutOffAfterItsFirstTicketPrintsOnlyTheRestWhenThePrinterReadsAgain)
{
    addThreeTicketOrder();
    const QList<QByteArray> expected = referenceTickets();
    ASSERT_EQ(expected.size(), 3);
    ASSERT_FALSE(expected[1].contains(kBuzzer));
    ASSERT_TRUE(expected[2].contains(kBuzzer));

    PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    ASSERT_TRUE(makeRawLine(printer.devicePath()));
    platform::Printers::configure(QStringLiteral("Tickets"), printer.devicePath(), QStringLiteral("escpos"));
    platform::Printers::setTestPrinters({QStringLiteral("Tickets")});
    makeDue();
    int ended = 0;
    const QMetaObject::Connection stopAfterFirst =
        QObject::connect(fmZANPrint::instance().vsp, &platform::PrintDocument::endDocument, [&] {
            if (++ended == 2)  // the first ticket went out; the second is about to
                printer.stopReading();
        });
    import_service::DueTickets due(service.log);
    due.printDue(QStringLiteral("Tickets"), &ticket);
    QObject::disconnect(stopAfterFirst);
    EXPECT_EQ(text(printer.read(int(expected[0].size()))), text(expected[0]));
    EXPECT_TRUE(gridHas(QStringLiteral("出單錯誤:Tickets=>外帶1號-1-12:30"))) << gridRows.join(u'\n').toStdString();
    EXPECT_EQ(dueRows(), QStringList{kOrder + QStringLiteral(":1")});

    printer.resumeReading();
    due.printDue(QStringLiteral("Tickets"), &ticket, true);
    const QByteArray rest = expected[1] + expected[2];
    EXPECT_EQ(text(printer.read(int(rest.size()))), text(rest));
    EXPECT_TRUE(dueRows().isEmpty());
    due.printDue(QStringLiteral("Tickets"), &ticket, true);
    EXPECT_TRUE(printer.read(1, 200).isEmpty()) << "nothing is owed any more";
}

// Another program's hold on the due row, taken on a thread of its own (a
// connection belongs to the thread that opened it): on SQLite the write lock
// of the file, on PostgreSQL the row's lock. It lets go once releaseWhen says
// so, or when it is ended.
class HeldDueRow {
public:
    HeldDueRow(const QString& connectionText, bool postgres, std::function<bool()> releaseWhen)
        : thread_([=, this] { hold(connectionText, postgres, releaseWhen); })
    {
    }
    ~HeldDueRow() { end(); }
    // True once the hold is taken; false when it could not be.
    bool waitUntilHeld() const
    {
        QElapsedTimer waited;
        waited.start();
        while (!held_ && !failed_ && waited.elapsed() < 20000)
            QThread::msleep(10);
        return held_;
    }
    void end()
    {
        release_ = true;
        if (thread_.joinable())
            thread_.join();
    }

private:
    void hold(const QString& connectionText, bool postgres, const std::function<bool()>& releaseWhen)
    {
        try {
            platform::AdoConnection holder = platform::AdoConnection::create();
            holder.setConnectionString(connectionText);
            holder.open();
            holder.beginTrans();
            if (postgres)
                holder.execute(QStringLiteral("SELECT RNo FROM TicketDue FOR UPDATE"));
            else
                holder.execute(QStringLiteral("UPDATE TicketDue SET FileDate = FileDate"));
            held_ = true;
            QElapsedTimer waited;
            waited.start();
            while (!release_ && !releaseWhen() && waited.elapsed() < 60000)
                QThread::msleep(10);
            holder.rollbackTrans();
        } catch (...) {
            failed_ = true;
        }
    }

    std::atomic<bool> held_{false}, failed_{false}, release_{false};
    std::thread thread_;
};

struct HeldLockCase {
    const char* name;
    bool releasedAfterFirstFailedRecord;  // else held until the printing gave up
    QList<int> timesPrinted;              // per ticket, after the next try
};

class DueTicketsLockTest : public DueTicketsTest {
protected:
    void runCase(const HeldLockCase& lockCase)
    {
        addThreeTicketOrder();
        makeDue();
        const QString errorLog = basBase::gErrFile;
        auto recordFailed = [errorLog] {
            QFile file(errorLog);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("fmMain_PrintDueTickets");
        };
        HeldDueRow held(database.connectionText, isPostgreSQL(),
                        lockCase.releasedAfterFirstFailedRecord ? std::function<bool()>(recordFailed) : [] { return false; });
        ASSERT_TRUE(held.waitUntilHeld());
        basADODB::gCnn.setCommandTimeout(2);  // the lock waits of the test's store end within seconds
        import_service::DueTickets due(service.log);
        due.printDue(QStringLiteral("Record"), &ticket);
        held.end();
        EXPECT_TRUE(recordFailed()) << "the record met the lock";
        due.printDue(QStringLiteral("Record"), &ticket, true);  // the next tick
        EXPECT_EQ(recordedTimes(), lockCase.timesPrinted);
        EXPECT_TRUE(dueRows().isEmpty());
    }
};

// A held lock only delays the record of a ticket the printer took: tried
// again, it goes in and the ticket never prints twice. A lock held through
// every try ends the order's printing there: that one ticket prints again
// with the rest, and no other ticket twice.
TEST_P(DueTicketsLockTest, ARecordThatMeetsAHeldLockIsTriedAgain)
{
    const HeldLockCase cases[] = {
        {"released after the first failed record", true, {1, 1, 1}},
        {"held through every try", false, {2, 1, 1}},
    };
    for (const HeldLockCase& lockCase : cases) {
        SCOPED_TRACE(lockCase.name);
        runCase(lockCase);
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM ORDERI"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM TicketDue"));
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM TicketDueRow"));
        QFile::remove(path(QStringLiteral("record.txt")));
        QFile::remove(basBase::gErrFile);
    }
}

// A store made before the tickets were counted and their rows listed: its
// TicketDue gains the count and the head, and TicketDueRow comes (SQLite at
// the program's next connect, PostgreSQL when the table script runs again);
// the order it owed is found by its key and time and prints whole.
TEST_P(DueTicketsTest, AStoreMadeBeforeTheTicketsWereCountedKeepsItsDueOrders)
{
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE TicketDueRow"));
    basADODB::gCnn.execute(QStringLiteral("DROP TABLE TicketDue"));
    createTablesFromFile(basADODB::gCnn, QStringLiteral(FIXTURE_DIR "/ticketdue_uncounted.sql"));
    basADODB::gCnn.execute(QStringLiteral("INSERT INTO TicketDue (OrderPID, OrderTime) VALUES (?, ?)"), {kOrder, kOrderTime});
    addThreeTicketOrder();
    if (isPostgreSQL()) {
        StoreSchema::create(basADODB::gCnn);
    } else {
        basADODB::gCnn.execute(QStringLiteral("PRAGMA user_version = 0"));  // the schema of an older program
        ASSERT_TRUE(basADODB::ConnectADO(database.connectionText, basADODB::gCnn));
    }
    EXPECT_EQ(dueRows(), QStringList{kOrder + QStringLiteral(":0")});
    import_service::DueTickets due(service.log);
    due.printDue(QStringLiteral("Record"), &ticket);
    EXPECT_EQ(recordedTimes(), (QList<int>{1, 1, 1}));
    EXPECT_TRUE(dueRows().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDueRow")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DueTicketsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, DueTicketsLockTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
