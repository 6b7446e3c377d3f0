// A restore of a backup taken before a day-end, beside the real ZAN_PF and
// ZAN's own day-end: orders, a backup, an order, the day-end and the
// manager's clean-up of every closed order, the store lost and the backup
// restored. Nothing the day-end closed comes back: no print file of its
// orders is named, the orders the backup held open are closed again with
// its business date, the restore says so (and, of a day whose export was
// never sent, that the export holds them, not that head office does), and
// the next day-end's export holds nothing of the day before. Without the day-end, the order made after
// the backup is named, once, and dropped again is an order once.
#include "DropAgainFixture.h"

#include <Cp950.h>

#include <QFile>

namespace testsupport {
namespace {

const QDate kDay(2024, 5, 1);

// The export's lines after its heading.
QStringList exportedLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no export: ") + path};
    QStringList lines = platform::Cp950::decode(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeFirst();
    return lines;
}

class RestoreAcrossADayEndTest : public DropAgainTest {
protected:
    // Two tickets of the day, the backup, a third ticket.
    void ordersBackupAndAnOrder()
    {
        startImporting();
        ASSERT_NO_FATAL_FAILURE(serveTickets({1, 2}));
        ASSERT_NO_FATAL_FAILURE(backUp(QStringLiteral("bak.db")));
        ASSERT_NO_FATAL_FAILURE(serveTickets({3}));
    }
    QString openRows(const char* table) const
    {
        return storeSays(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE OPDate IS NULL;").arg(QLatin1String(table)));
    }
};

TEST_F(RestoreAcrossADayEndTest, NothingTheDayEndClosedComesBackAndTheNextExportHoldsNothingOfIt)
{
    ASSERT_NO_FATAL_FAILURE(ordersBackupAndAnOrder());
    const QString closedDay = dayEnd(kDay);
    ASSERT_EQ(exportedLines(closedDay).size(), 6) << "three orders of two items each in the day's export";
    managersCleanUp();

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    EXPECT_EQ(restoreNaming(QStringLiteral("bak.db")), QStringList()) << said.toStdString();
    EXPECT_EQ(notJudged, QStringList()) << said.toStdString();
    EXPECT_EQ(openRows("ORDERH"), QStringLiteral("0")) << "the orders the backup held open stay closed";
    EXPECT_EQ(openRows("ORDERI"), QStringLiteral("0"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT DISTINCT OPDate FROM ORDERI;")), QStringLiteral("2024-05-01"))
        << "closed as the day-end closed them";
    EXPECT_TRUE(said.contains(QStringLiteral("the day-end of 2024/05/01 had closed 2 orders (4 item rows) that the "
                                             "backup holds open: they are closed again as it closed them (OPDate "
                                             "2024/05/01)")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("the orders of 1 print files in ") + file(QStringLiteral("LOG")) +
                              QStringLiteral(" were made after the backup and closed by the day-end of 2024/05/01")))
        << said.toStdString();
    // The export was never sent (no FTP host): it still lies beside ZAN,
    // and the restore says where the closed orders are, not that head
    // office has them.
    ASSERT_TRUE(QFile::exists(closedDay));
    EXPECT_TRUE(said.contains(QStringLiteral("that day-end's export (ZANLOG240501_*.txt) holds them, and head office "
                                             "has them only where ZAN sent that export (ZAN.LOG says how its upload "
                                             "went; an export not sent stays in ") +
                              install.path() + u')'))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("no later day-end's export holds them again"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("went to head office"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("sends them to head office"))) << said.toStdString();

    // The next day: its ticket, its day-end; nothing of the 1st goes again.
    const QString nextTicket = QStringLiteral("POS20240502A00001.PRT");
    drop(nextTicket, ticketOf(kDay.addDays(1), 4));
    ASSERT_TRUE(imported());
    EXPECT_EQ(exportedLines(dayEnd(kDay.addDays(1))).size(), 2) << "the 2nd's one order alone";
    EXPECT_EQ(orders(), once({ticketName(1), ticketName(2), nextTicket}));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

TEST_F(RestoreAcrossADayEndTest, WithoutTheDayEndTheOrderAfterTheBackupIsNamedOnce)
{
    ASSERT_NO_FATAL_FAILURE(ordersBackupAndAnOrder());

    ASSERT_NO_FATAL_FAILURE(removeTheStore());
    const QStringList named = restoreNaming(QStringLiteral("bak.db"));
    EXPECT_EQ(named, QStringList{file(QStringLiteral("LOG/")) + ticketName(3)}) << said.toStdString();
    EXPECT_EQ(notJudged, QStringList()) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("day-end"))) << said.toStdString();
    EXPECT_EQ(openRows("ORDERH"), QStringLiteral("2"));
    ASSERT_NO_FATAL_FAILURE(dropAgain(named));
    EXPECT_EQ(orders(), once({ticketName(1), ticketName(2), ticketName(3)}));
}

}  // namespace
}  // namespace testsupport
