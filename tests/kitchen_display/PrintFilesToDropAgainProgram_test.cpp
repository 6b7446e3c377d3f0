// The print files restore-store.sh names, followed to the end as a
// restaurant's IT person follows them, beside the real ZAN_PF: each restore
// names the files whose orders were made after its backup was taken and
// that the restored store lacks, each print file once, however many
// restores, copies dropped again, day-ends and clean-ups of closed orders
// came before; put into POS1 exactly as named, every print file is an order
// once, dated as it was first, and prints no marked-item ticket again.
// Counted by the orders the store holds and the tickets on the printer.
#include "DropAgainFixture.h"

#include <Cp950.h>

#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

QByteArray sample(const char* kind)
{
    QFile file(QStringLiteral(SAMPLES_DIR "/POS20240501%1.PRT").arg(QLatin1String(kind)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kA = QStringLiteral("POS20240501A00001.PRT");
const QString kT = QStringLiteral("POS20240501T00012.PRT");
const QString kU = QStringLiteral("POS20240501U00003.PRT");
// The second part of a ticket its POS wrote in two goes: no table line, no
// date line; the POS wrote it on the evening of the 1st.
const QString kLastPart = QStringLiteral("POS20240501T00901.PRT");
QByteArray lastPartBytes()
{
    return platform::Cp950::encode(QStringLiteral("牛肉麵\r\n   x1\r\n"));
}
const QDateTime kLastPartWritten(QDate(2024, 5, 1), QTime(20, 15));

class PrintFilesToDropAgainTest : public DropAgainTest {
protected:
    // The start of the sequence as it was tried: A imported, backup 1
    // (bak1.db) made, then T and U imported, and the second part of a
    // ticket where asked.
    void startTheSequence(bool withTheSecondPart)
    {
        startImporting();
        drop(kA, sample("A00001"));
        ASSERT_TRUE(imported());
        ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak1.db")));
        drop(kT, sample("T00012"));
        drop(kU, sample("U00003"));
        if (withTheSecondPart)
            drop(kLastPart, lastPartBytes(), kLastPartWritten);
        ASSERT_TRUE(imported());
    }
};

// The sequence as it was tried: A, backup 1, T, U (and the second part of a
// ticket without a date line), the store's files removed, backup 1 restored:
// it names T, U and the part; dropped again they are filed beside the first
// ones under names of their own. Backup 2 (every order), the store's files
// removed again, backup 2 restored: it names nothing; a file imported after
// backup 2 is named alone. At each step every print file is an order once,
// and the part dropped again keeps the date and time its first import gave
// it, not the copy's.
TEST_F(PrintFilesToDropAgainTest, TwoRestoresEachFollowedByTheNamedFilesGiveEachOrderOnce)
{
    ASSERT_NO_FATAL_FAILURE(startTheSequence(true));
    const QString partDated = datedOf(kLastPart);
    EXPECT_EQ(partDated, QStringLiteral("2024-05-01 20:15:00"));

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList first = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(first), (QStringList{kT, kLastPart, kU})) << said.toStdString();
    EXPECT_EQ(orders(), once({kA}));
    ASSERT_NO_FATAL_FAILURE(dropAgain(first));
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart}));
    EXPECT_EQ(datedOf(kLastPart), partDated) << "the part dropped again was dated by the copy";
    EXPECT_EQ(QDir(file(QStringLiteral("LOG"))).entryList({QStringLiteral("POS20240501T00012*")}, QDir::Files).size(), 2)
        << "filed beside the first under a name of its own";

    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak2.db")));
    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    EXPECT_EQ(restoreNaming(QStringLiteral("bak2.db")), QStringList()) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("the store lacks"))) << said.toStdString();
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart}));

    const QString later = QStringLiteral("POS20240501A00002.PRT");
    drop(later, ticketOf(QDate(2024, 5, 1), 7));
    ASSERT_TRUE(imported());
    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList third = restoreNaming(QStringLiteral("bak2.db"));
    EXPECT_EQ(namesOf(third), QStringList{later}) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(third));
    EXPECT_EQ(orders(), once({kA, kT, kU, kLastPart, later}));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// Only part of what the first restore named dropped again (T, not U), and a
// new file after: the same backup restored again names T once (its first
// file, though LOG holds its copy too), U and the new file; dropped again,
// each is an order once.
TEST_F(PrintFilesToDropAgainTest, PartOfTheNamedFilesDroppedBeforeTheNextRestore)
{
    ASSERT_NO_FATAL_FAILURE(startTheSequence(false));

    const QStringList first = restoreNaming(QStringLiteral("bak1.db"));
    ASSERT_EQ(namesOf(first), (QStringList{kT, kU})) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain({file(QStringLiteral("LOG/")) + kT}));
    const QString later = QStringLiteral("POS20240501A00002.PRT");
    drop(later, ticketOf(QDate(2024, 5, 1), 7));
    ASSERT_TRUE(imported());
    EXPECT_EQ(orders(), once({kA, kT, later}));

    const QStringList second = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(second), (QStringList{later, kT, kU})) << said.toStdString();
    EXPECT_EQ(orders(), once({kA}));
    ASSERT_NO_FATAL_FAILURE(dropAgain(second));
    EXPECT_EQ(orders(), once({kA, kT, kU, later}));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// Days of service: each day's tickets, its day-end, and the clean-up of
// closed orders (what is closed before yesterday goes), a terminal that
// numbers its files anew each day (the 2nd's first file under the 1st's
// name, filed beside it). Backup 1 after the 2nd's day-end; the 3rd's
// tickets; backup 1 restored names the 3rd's alone: nothing of the closed
// days. Dropped again; backup 2; the 4th's tickets; backup 2 restored names
// the 4th's alone, not the copies of the 3rd's. At the end every ticket of
// the days the store keeps is an order once, and no closed day's came back.
TEST_F(PrintFilesToDropAgainTest, DaysOfServiceWithDayEndsAndCleanUpsNameNothingOfAClosedDay)
{
    startImporting();
    const QDate first(2024, 5, 1);
    const auto nameOf = [](int day, int n) {
        return QStringLiteral("POS202405%1A%2.PRT").arg(day, 2, 10, QChar(u'0')).arg(n, 5, 10, QChar(u'0'));
    };
    // The day's tickets from the first number on, each its own, imported.
    const auto serve = [&](int day, int from, int count) {
        QStringList names;
        for (int n = from; n < from + count; ++n) {
            names << nameOf(day, n);
            drop(names.last(), ticketOf(first.addDays(day - 1), day * 10 + n));
        }
        EXPECT_TRUE(imported());
        return names;
    };
    const QString closedDaysOrders = QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderDate < '2024-05-02';");

    serve(1, 1, 3);
    dayEnd(first, 1);
    // The 2nd's first file under the name of the 1st's first.
    drop(nameOf(1, 1), ticketOf(first.addDays(1), 99));
    const QStringList kept = QStringList{nameOf(1, 1)} + serve(2, 2, 1);
    dayEnd(first.addDays(1), 1);
    EXPECT_EQ(storeSays(closedDaysOrders), QStringLiteral("0")) << "the clean-up took the 1st's closed orders";
    EXPECT_EQ(orders(), once(kept));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak1.db")));

    const QStringList third = serve(3, 1, 3);
    const QStringList named = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(named), third) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    EXPECT_EQ(orders(), once(kept + third));

    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak2.db")));
    const QStringList fourth = serve(4, 1, 2);
    const QStringList again = restoreNaming(QStringLiteral("bak2.db"));
    EXPECT_EQ(namesOf(again), fourth) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(again));
    EXPECT_EQ(orders(), once(kept + third + fourth));
    EXPECT_EQ(storeSays(closedDaysOrders), QStringLiteral("0")) << "a closed day's order came back";
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// Old print files deleted from LOG between two restores: backup 0 after T1,
// backup 1 after T2 and T3, then T4; backup 0 restored by mistake and the
// files it names dropped again (filed beside the first ones); a tidy
// manager deletes the two oldest files, T1 and T2; backup 1 restored names
// T4 alone (it holds T2's and T3's orders, whose lines still say so though
// T2's file is gone). Backup 0 restored again names T2 by its copy, which
// dropped again is T2's order as it was, under T2's own name. At each step
// every print file is an order once.
TEST_F(PrintFilesToDropAgainTest, OldFilesDeletedBetweenTwoRestoresBringNoOrderTwice)
{
    startImporting();
    ASSERT_NO_FATAL_FAILURE(serveTickets({1}));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak0.db")));
    ASSERT_NO_FATAL_FAILURE(serveTickets({2, 3}));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak1.db")));
    ASSERT_NO_FATAL_FAILURE(serveTickets({4}));
    const QString secondDated = datedOf(ticketName(2));
    const QStringList all = {ticketName(1), ticketName(2), ticketName(3), ticketName(4)};

    const QStringList byMistake = restoreNaming(QStringLiteral("bak0.db"));
    EXPECT_EQ(namesOf(byMistake), (QStringList{ticketName(2), ticketName(3), ticketName(4)})) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(byMistake));
    EXPECT_EQ(orders(), once(all));

    const CommandResult tidied = inInstall(QStringLiteral("rm LOG/%1 LOG/%2").arg(ticketName(1), ticketName(2)));
    ASSERT_TRUE(tidied.ok) << tidied.output.toStdString();
    const QStringList second = restoreNaming(QStringLiteral("bak1.db"));
    EXPECT_EQ(namesOf(second), QStringList{ticketName(4)}) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(second));
    EXPECT_EQ(orders(), once(all));

    const QStringList third = restoreNaming(QStringLiteral("bak0.db"));
    ASSERT_EQ(third.size(), 3) << said.toStdString();
    EXPECT_TRUE(QFileInfo(third.first()).fileName().startsWith(ticketName(2).chopped(4) + u'_'))
        << "T2 by its copy, the oldest order first: " << third.join(u' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(third));
    EXPECT_EQ(orders(), once(all)) << "the copy's order goes under the print file's own name";
    EXPECT_EQ(datedOf(ticketName(2)), secondDated);
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// The key a lost order's tickets print, held by an open order of the
// restored store (here order 2 of the backup stands under it, as a kitchen's
// move might have put it): restore-store.sh says so beside the files it
// names, and dropped again the order takes a new key, which ZAN_PF's log
// names beside the one its tickets print. No key names two orders.
TEST_F(PrintFilesToDropAgainTest, AKeyAnOpenOrderOfTheRestoredStoreHoldsIsSaidAndTheOrderTakesANewOne)
{
    startImporting();
    ASSERT_NO_FATAL_FAILURE(serveTickets({1, 2}));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak.db")));
    ASSERT_NO_FATAL_FAILURE(serveTickets({3}));
    const auto keyOf = [&](int n) {
        return storeSays(QStringLiteral("SELECT OrderPID FROM ORDERH WHERE Remark = '%1';").arg(ticketName(n)));
    };
    const QString printed = keyOf(3);
    const QString moved = storeSays(QStringLiteral("UPDATE ORDERI SET OrderPID = '%1' WHERE OrderPID = '%2'; "
                                                   "UPDATE ORDERH SET OrderPID = '%1' WHERE OrderPID = '%2';")
                                        .arg(printed, keyOf(2)),
                                    backupFile(QStringLiteral("bak.db")));
    ASSERT_TRUE(moved.isEmpty()) << moved.toStdString();

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList named = restoreNaming(QStringLiteral("bak.db"));
    ASSERT_EQ(namesOf(named), QStringList{ticketName(3)}) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("restore-store.sh: the kitchen's tickets of %1 print %2, the key of an open "
                                             "order of the store now: dropped again, its order takes a new key")
                                  .arg(named.first(), printed)))
        << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    EXPECT_EQ(orders(), once({ticketName(1), ticketName(2), ticketName(3)}));
    const QString now = keyOf(3);
    EXPECT_NE(now, printed);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH GROUP BY OrderPID HAVING COUNT(*) > 1;")), QString());
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("原訂單的桌次%1(廚房的菜條印的)已有另一張未結訂單, 重新轉入的訂單改為桌次%2:%3")
                                          .arg(printed, now, ticketName(3))))
        << serviceLog().toStdString();
}

// The marked-item tickets on the pass printer: ZAN_PF's OFPrinter CPrinter
// on LPT1, LPT1 a plain file (as run.sh sets the demo up), and a ticket of
// the day whose main item carries a modifier, its machine its own: one
// ticket an order, "點單:<time> 機:<machine>" on it.
class TicketsAcrossARestoreTest : public PrintFilesToDropAgainTest {
protected:
    QString lpt1;
    void printTicketsToLpt1()
    {
        lpt1 = passPrinterOnLpt1();
        ASSERT_TRUE(platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"),
                                             QStringLiteral("OFPrinter"), QStringLiteral("CPrinter")));
    }
    static QByteArray markedTicket(int machine)
    {
        return platform::Cp950::encode(
            QStringLiteral("P01\r\n機:%1\r\n2024/05/01 12:%1\r\nOp:007\r\n外帶\r\n雞腿飯\r\n   x2\r\n  *加辣\r\n紅茶\r\n")
                .arg(machine, 2, 10, QChar(u'0')));
    }
    void serveMarked(const QList<int>& numbers)
    {
        for (const int n : numbers)
            drop(ticketName(n), markedTicket(n));
        ASSERT_TRUE(imported());
    }
    // How many tickets LPT1 holds of each order, by its machine.
    QMap<int, int> ticketsOnLpt1(int orders) const
    {
        QFile printed(lpt1);
        const QByteArray bytes = printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
        QMap<int, int> each;
        for (int n = 1; n <= orders; ++n)
            each.insert(n, int(bytes.count(platform::Cp950::encode(QStringLiteral("機:%1").arg(n, 2, 10, QChar(u'0'))))));
        return each;
    }
    // The key each ticket on LPT1 prints ("桌次:<key>"), by the machine on
    // it ("點單:<time> 機:<machine>" after it); a machine with tickets under
    // two keys gives both, apart by a space.
    QMap<int, QString> ticketKeysOnLpt1() const
    {
        QFile printed(lpt1);
        const QByteArray bytes = printed.open(QIODevice::ReadOnly) ? printed.readAll() : QByteArray();
        const QByteArray table = platform::Cp950::encode(QStringLiteral("桌次:"));
        const QByteArray machineMark = platform::Cp950::encode(QStringLiteral("機:"));
        QMap<int, QString> keys;
        for (qsizetype at = bytes.indexOf(table); at >= 0; at = bytes.indexOf(table, at + 1)) {
            qsizetype end = at + table.size();
            while (end < bytes.size() && uchar(bytes[end]) >= 0x20)
                ++end;
            const QString key = platform::Cp950::decode(bytes.mid(at + table.size(), end - at - table.size()));
            const qsizetype machineAt = bytes.indexOf(machineMark, end);
            if (machineAt < 0)
                continue;
            const int machine = bytes.mid(machineAt + machineMark.size(), 2).toInt();
            QString& known = keys[machine];
            if (!known.split(u' ', Qt::SkipEmptyParts).contains(key))
                known = known.isEmpty() ? key : known + u' ' + key;
        }
        return keys;
    }
    // The key of each print file's order, by its name.
    QMap<QString, QString> orderKeys() const
    {
        QMap<QString, QString> keys;
        for (const QString& row : storeSays(QStringLiteral("SELECT Remark, OrderPID FROM ORDERH;")).split(u'\n', Qt::SkipEmptyParts))
            keys.insert(row.section(u'|', 0, 0), row.section(u'|', 1));
        return keys;
    }
    int ticketsOnLpt1() const
    {
        QFile printed(lpt1);
        return printed.open(QIODevice::ReadOnly) ? int(printed.readAll().count(platform::Cp950::encode(QStringLiteral("點單:"))))
                                                 : -1;
    }
};

// Orders 1 and 2, the backup, orders 3 and 4, each with its ticket; the
// store's files removed and the backup restored; the files it names (3 and
// 4) dropped again are their orders again, and print no ticket again (the
// kitchen has them), the log says so once for each; a new order 5 prints
// its ticket. Every print file is an order once, and LPT1 holds one ticket
// of each order.
TEST_F(TicketsAcrossARestoreTest, TheNamedFilesDroppedAgainPrintNoTicketAgain)
{
    ASSERT_NO_FATAL_FAILURE(printTicketsToLpt1());
    startImporting();
    ASSERT_NO_FATAL_FAILURE(serveMarked({1, 2}));
    ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak.db")));
    ASSERT_NO_FATAL_FAILURE(serveMarked({3, 4}));
    ASSERT_TRUE(waitFor([&] { return ticketsOnLpt1() == 4; }, 30000)) << serviceLog().toStdString();

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList named = restoreNaming(QStringLiteral("bak.db"));
    ASSERT_EQ(namesOf(named), (QStringList{ticketName(3), ticketName(4)})) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    ASSERT_NO_FATAL_FAILURE(serveMarked({5}));
    EXPECT_EQ(orders(), once({ticketName(1), ticketName(2), ticketName(3), ticketName(4), ticketName(5)}));
    ASSERT_TRUE(waitFor([&] { return ticketsOnLpt1() >= 5; }, 30000)) << serviceLog().toStdString();

    EXPECT_EQ(ticketsOnLpt1(), 5);
    EXPECT_EQ(ticketsOnLpt1(5), (QMap<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    // Every key on a ticket names exactly the order of that ticket's print
    // file: 3 and 4, made again, under the keys their tickets printed.
    const QMap<int, QString> printedKeys = ticketKeysOnLpt1();
    const QMap<QString, QString> keys = orderKeys();
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(keys.value(ticketName(n)), printedKeys.value(n)) << serviceLog().toStdString();
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE OrderPID = '%1';").arg(printedKeys.value(n))),
                  QStringLiteral("1"));
    }
    const QString log = serviceLog();
    for (const QString& name : {ticketName(3), ticketName(4)})
        EXPECT_EQ(log.count(QStringLiteral("菜條已隨原訂單列印, 重新轉入的訂單不再列印菜條:") + name), 1)
            << qPrintable(name) << "\n" << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("不再列印菜條")), 2) << log.toStdString();
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

}  // namespace
}  // namespace testsupport
