// The marked-item ticket on real printers: a raw queue of a private CUPS
// server that the test starts (PrivateCups), and the real ZAN_PF printing
// the ticket of a dropped print file on a file-mapped ESC/POS printer, or
// importing on while its print scheduler is silent.
#include "FtpServer.h"
#include "ImportFixture.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <AdoCommand.h>
#include <Cp950.h>
#include <Printers.h>
#include <basADODB.h>
#include <MarkedItemTicketPrinter.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Waits, with a bound, until the file holds at least the bytes.
QByteArray waitForBytes(const QString& path, qsizetype size, int boundMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    QByteArray bytes;
    do {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.size() >= size)
            break;
        QThread::msleep(20);
    } while (waited.elapsed() < boundMs);
    return bytes;
}

class TicketPrintersTest : public ImportServiceTest {
protected:
    // The real program in the test's folder, on the test's store and
    // settings file, started at once (no start delay), asking the print
    // scheduler at cupsServer.
    void startProgram(QProcess& service, const QString& cupsServer)
    {
        const QString program = path(QStringLiteral("ZAN_PF"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_PF_PROGRAM), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), path(QStringLiteral("settings.ini")));
        environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0"));
        environment.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
        service.setProcessEnvironment(environment);
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start(program, QStringList());
        ASSERT_TRUE(service.waitForStarted(10000));
    }
    static void stopProgram(QProcess& service)
    {
        ::kill(pid_t(service.processId()), SIGTERM);
        if (!service.waitForFinished(10000))
            service.kill();
    }
    QString droppedOrder()
    {
        return drop(1, QStringLiteral("POS20240501A00001.PRT"),
                    {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"),
                     QStringLiteral("外帶"), QStringLiteral("雞腿飯"), QStringLiteral("  *加辣")});
    }

    void addMarkedOrder()
    {
        const QList<QStringList> items = {{QStringLiteral("雞腿飯"), QStringLiteral("S1")},
                                          {QStringLiteral("加辣"), QStringLiteral("A1")}};
        for (const QStringList& item : items) {
            platform::AdoCommand command;
            command.setActiveConnection(basADODB::gCnn);
            command.setCommandText(QStringLiteral("INSERT INTO ORDERI (OrderPID, OrderTime, ItemName, ItemType, Qty, KPort, "
                                                  "RefCheckNo) VALUES ('外帶1號-1', '12:30', ?, ?, 1, 'P*', '機:02')"));
            for (const QString& value : item)
                command.appendParameter({QString(), platform::adVarWChar, platform::adParamInput, 50, value});
            command.execute();
        }
    }
};

TEST_P(TicketPrintersTest, ATicketThroughARawCupsQueue)
{
    PrivateCups cups;
    QString error;
    ASSERT_TRUE(cups.start(error)) << error.toStdString();
    ASSERT_TRUE(cups.addRawQueue(QStringLiteral("Tickets"), error)) << error.toStdString();
    addMarkedOrder();
    // The same ticket on a file-mapped printer gives the bytes to expect.
    platform::Printers::configure(QStringLiteral("Reference"), path(QStringLiteral("reference.prn")), QStringLiteral("escpos"));
    platform::Printers::configure(QStringLiteral("Tickets"), QString(), QStringLiteral("escpos"));
    import_service::MarkedItemTicketPrinter ticket;
    ASSERT_TRUE(ticket.PrintMarkItem(QStringLiteral("Reference"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")));
    const QByteArray expected = readBytes(QStringLiteral("reference.prn"));
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_TRUE(platform::Printers::installed().contains(QStringLiteral("Tickets")));
    EXPECT_TRUE(ticket.PrintMarkItem(QStringLiteral("Tickets"), QStringLiteral("外帶1號-1"), QStringLiteral("12:30")))
        << ticket.lastFailure().toStdString();
    EXPECT_EQ(waitForBytes(cups.output(QStringLiteral("Tickets")), expected.size()).toHex(' '), expected.toHex(' '));
}

// The real program: a print file with a marked item dropped into a POS
// folder ends as the ticket's bytes on the ticket printer.
TEST_P(TicketPrintersTest, TheRunningServicePrintsTheTicketOfADroppedFile)
{
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("TM-T88"));
    // The service's own settings: its ticket printer on a file in the
    // program folder, which is its port output folder.
    const QByteArray ownSettings = qgetenv("ZAN_SETTINGS_FILE");
    qputenv("ZAN_SETTINGS_FILE", path(QStringLiteral("settings.ini")).toLocal8Bit());
    platform::Printers::configure(QStringLiteral("TM-T88"), path(QStringLiteral("tm-t88.prn")), QStringLiteral("escpos"));
    setPortOutputFolder(folder.path());
    qputenv("ZAN_SETTINGS_FILE", ownSettings);
    QProcess service;
    // No scheduler at all: no system queues.
    ASSERT_NO_FATAL_FAILURE(startProgram(service, path(QStringLiteral("no-cups.sock"))));
    droppedOrder();
    const QByteArray buzzer = QByteArray::fromHex("1b420302");
    QByteArray printed;
    QElapsedTimer waited;
    waited.start();
    while (!printed.contains(buzzer) && waited.elapsed() < 30000 && service.state() == QProcess::Running)
        printed = waitForBytes(path(QStringLiteral("tm-t88.prn")), 1, 200);
    stopProgram(service);
    ASSERT_TRUE(printed.contains(buzzer)) << printed.toHex(' ').toStdString();
    const QList<QVariantMap> order = rows(QStringLiteral("SELECT DISTINCT OrderPID, OrderTime FROM ORDERI WHERE KPort = 'P*'"));
    ASSERT_EQ(order.size(), 1);
    // The bytes are the ticket of that order, as the ticket printer lays it out here.
    platform::Printers::configure(QStringLiteral("Reference"), path(QStringLiteral("reference.prn")), QStringLiteral("escpos"));
    import_service::MarkedItemTicketPrinter ticket;
    ASSERT_TRUE(ticket.PrintMarkItem(QStringLiteral("Reference"), order[0].value(QStringLiteral("orderpid")).toString(),
                                     order[0].value(QStringLiteral("ordertime")).toString()));
    // The program ran on the real clock; the time of printing is the one difference.
    auto withoutPrintTime = [](const QByteArray& bytes) {
        return platform::Cp950::decode(bytes).replace(QRegularExpression(QStringLiteral("列印時間: \\d\\d:\\d\\d:\\d\\d")),
                                                      QStringLiteral("列印時間: --:--:--"));
    };
    EXPECT_EQ(withoutPrintTime(printed), withoutPrintTime(readBytes(QStringLiteral("reference.prn"))));
}

// The real program while its print scheduler accepts connections and never
// answers: it finishes starting, a dropped print file is imported within
// seconds, the ticket printer (a queue of that scheduler) is not installed
// so the order's ticket stays due, and the spell is one line of the
// activity log.
TEST_P(TicketPrintersTest, TheRunningServiceImportsWhileThePrintSchedulerIsSilent)
{
    SilentServer scheduler;
    ASSERT_GT(scheduler.port(), 0);
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("Kitchen"));
    QProcess service;
    ASSERT_NO_FATAL_FAILURE(startProgram(service, QStringLiteral("127.0.0.1:%1").arg(scheduler.port())));
    const QString dropped = droppedOrder();
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    const bool imported = waitFor(
        [&] { return !QFile::exists(dropped) && count(QStringLiteral("SELECT COUNT(*) FROM ORDERI")) > 0; }, 30000);
    const qint64 took = sinceDrop.elapsed();
    stopProgram(service);
    ASSERT_TRUE(imported) << "the order was not imported";
    EXPECT_LT(took, 10000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TicketDue")), 1) << "its ticket waits for the next try";
    const QString log = readText(QStringLiteral("ZAN_PF.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("印表機排程服務無回應")), 1) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, TicketPrintersTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
