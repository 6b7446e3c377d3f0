// The marked-item ticket on real printers: a raw queue of a private CUPS
// server that the test starts (its own configuration folder and socket, and
// a small backend of the test that writes each job to a file), and the real
// ZAN_PF printing the ticket of a dropped print file on a file-mapped ESC/POS
// printer.
#include "ImportFixture.h"

#include <AdoCommand.h>
#include <Cp950.h>
#include <Printers.h>
#include <basADODB.h>
#include <MarkedItemTicketPrinter.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cups/cups.h>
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

void writeText(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    file.setPermissions(permissions);
}

// A CUPS server of the test's own: configuration, spool and logs in a
// temporary folder, reached through its socket there; its backend "tofile"
// appends each job to the file that the queue's device names.
class PrivateCups {
public:
    bool start(QString& error)
    {
        const QString root = folder.path();
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        for (const char* sub : {"spool", "cache", "state", "tmp", "log", "bin/backend", "out"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        for (const char* linked : {"filter", "daemon", "cgi-bin", "notifier", "monitor", "driver"}) {
            const QString target = QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(linked);
            if (QFileInfo::exists(target))
                QFile::link(target, root + QStringLiteral("/bin/") + QString::fromLatin1(linked));
        }
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        writeText(root + QStringLiteral("/bin/backend/tofile"),
                  QStringLiteral("#!/bin/sh\n"
                                 "[ $# -eq 0 ] && { echo 'direct tofile \"Unknown\" \"job to a file\"'; exit 0; }\n"
                                 "out=\"${DEVICE_URI#tofile:}\"\n"
                                 "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n"),
                  owner | QFileDevice::ExeOwner);
        writeText(root + QStringLiteral("/cups-files.conf"),
                  QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                      .arg(root),
                  owner);
        writeText(root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                 "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(root),
                  owner);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start(QStringLiteral("/usr/sbin/cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                      root + QStringLiteral("/cups-files.conf")});
        if (!daemon.waitForStarted(5000)) {
            error = QStringLiteral("cupsd did not start (is the Debian package cups installed?)");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket()) && waited.elapsed() < 10000 && daemon.state() == QProcess::Running)
            QThread::msleep(20);
        if (!QFileInfo::exists(socket())) {
            error = QStringLiteral("cupsd did not open its socket");
            return false;
        }
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        cupsSetServer(socket().toLocal8Bit().constData());
        return true;
    }
    // A raw queue whose jobs land in out/<name>.prn.
    bool addRawQueue(const QString& name, QString& error)
    {
        QProcess admin;
        admin.setProcessChannelMode(QProcess::MergedChannels);
        admin.start(QStringLiteral("/usr/sbin/lpadmin"),
                    {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("tofile:") + output(name)});
        if (!admin.waitForFinished(10000) || admin.exitCode() != 0) {
            error = QString::fromLocal8Bit(admin.readAll());
            return false;
        }
        return true;
    }
    QString output(const QString& queue) const { return folder.filePath(QStringLiteral("out/") + queue + QStringLiteral(".prn")); }
    ~PrivateCups()
    {
        cupsSetServer(nullptr);
        qunsetenv("CUPS_SERVER");
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000))
                daemon.kill();
        }
    }

private:
    QString socket() const { return folder.filePath(QStringLiteral("cups.sock")); }
    QTemporaryDir folder;
    QProcess daemon;
};

class TicketPrintersTest : public ImportServiceTest {
protected:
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
    const QString program = path(QStringLiteral("ZAN_PF"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_PF_PROGRAM), program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setIni(QStringLiteral("OFPrinter"), QStringLiteral("TM-T88"));
    // The service's own settings: its ticket printer on a file in the
    // program folder, which is its port output folder.
    const QString settingsFile = path(QStringLiteral("settings.ini"));
    const QByteArray ownSettings = qgetenv("ZAN_SETTINGS_FILE");
    qputenv("ZAN_SETTINGS_FILE", settingsFile.toLocal8Bit());
    platform::Printers::configure(QStringLiteral("TM-T88"), path(QStringLiteral("tm-t88.prn")), QStringLiteral("escpos"));
    setPortOutputFolder(folder.path());
    qputenv("ZAN_SETTINGS_FILE", ownSettings);
    QProcess service;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), settingsFile);
    environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("0"));
    environment.insert(QStringLiteral("CUPS_SERVER"), path(QStringLiteral("no-cups.sock")));  // no system queues
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(program, QStringList());
    ASSERT_TRUE(service.waitForStarted(10000));
    drop(1, QStringLiteral("POS20240501A00001.PRT"),
         {QStringLiteral("P01"), QStringLiteral("機:02"), QStringLiteral("2024/05/01 12:30"), QStringLiteral("外帶"),
          QStringLiteral("雞腿飯"), QStringLiteral("  *加辣")});
    const QByteArray buzzer = QByteArray::fromHex("1b420302");
    QByteArray printed;
    QElapsedTimer waited;
    waited.start();
    while (!printed.contains(buzzer) && waited.elapsed() < 30000 && service.state() == QProcess::Running)
        printed = waitForBytes(path(QStringLiteral("tm-t88.prn")), 1, 200);
    ::kill(pid_t(service.processId()), SIGTERM);
    if (!service.waitForFinished(10000))
        service.kill();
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

INSTANTIATE_TEST_SUITE_P(Engines, TicketPrintersTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
