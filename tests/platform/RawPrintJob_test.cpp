// Raw jobs and the installed-printer list.
#include <Printers.h>
#include <RawPrintJob.h>

#include "FtpServer.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <unistd.h>

namespace {

namespace Printers = platform::Printers;

// A file that cannot be opened reads as empty, so this cannot tell a missing file from an empty
// one; a test that needs to know asks QFile::exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test a fresh folder and makes it the port output folder, so that printers on plain
// files below it may be written. That setting and the test printers live outside the fixture, so
// TearDown has to reset both or the next test would inherit them.
class RawPrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with an empty
        // folder path.
        ASSERT_TRUE(dir.isValid());
        testsupport::setPortOutputFolder(dir.path());
    }
    void TearDown() override
    {
        Printers::clearTestPrinters();
        testsupport::setPortOutputFolder(QString());
    }
    QTemporaryDir dir;
};

TEST_F(RawPrintJobTest, AJobReachesAFilePathByteForByte)
{
    // All 256 values include NUL, CR, LF and bytes above 127, so a stop at the first NUL or a
    // conversion of line ends or text would show in the comparison.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    const QString path = dir.filePath(QStringLiteral("LPT1.prn"));
    Printers::configure(QStringLiteral("標籤機"), path, QStringLiteral("escpos"));

    QString error;
    ASSERT_TRUE(platform::RawPrintJob::send(QStringLiteral("標籤機"), everyByte, QStringLiteral("job"), &error))
        << error.toStdString();
    EXPECT_EQ(contents(path), everyByte);
    // The second job is expected behind the first: 256 bytes and then 2, so the file holds 258.
    ASSERT_TRUE(platform::RawPrintJob::send(QStringLiteral("標籤機"), QByteArray("\x1bi", 2), QStringLiteral("cut")));
    EXPECT_EQ(contents(path), everyByte + "\x1bi") << "a printer on a file collects its jobs in order";
}

// A printer whose Device is a plain file follows the ports' rule: a file
// outside the port output folder, a new one there, or a hard link inside
// the folder to a file elsewhere is refused and nothing is written or made.
TEST_F(RawPrintJobTest, APrinterOnAPlainFileWritesOnlyInsideThePortOutputFolder)
{
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The folder is narrowed to a subfolder of the temporary one, which puts files directly in the
    // temporary folder outside it.
    testsupport::setPortOutputFolder(out);
    const QString settings = dir.filePath(QStringLiteral("ZAN.INI"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[PARAM]\r\n");
    }
    // Both names lead to the same file, so a write to hard.prn would change ZAN.INI although the
    // path lies inside the folder. A check of the path alone would let it through. Hard links need
    // one file system, which the shared temporary folder provides.
    ASSERT_EQ(::link(QFile::encodeName(settings).constData(), QFile::encodeName(out + QStringLiteral("/hard.prn")).constData()), 0);
    const struct {
        const char* what;
        QString device;
    } refused[] = {
        {"a file beside the folder", settings},
        {"a new file beside the folder", dir.filePath(QStringLiteral("new.prn"))},
        {"a hard link inside the folder", out + QStringLiteral("/hard.prn")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Printers::configure(QStringLiteral("出單機"), c.device, QStringLiteral("escpos"));
        QString error;
        EXPECT_FALSE(platform::RawPrintJob::send(QStringLiteral("出單機"), "\x1b@", QStringLiteral("job"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // This covers both the direct path and the hard link, since either write would show in the
    // same content. The new file needs the check for existence below.
    EXPECT_EQ(contents(settings), QByteArray("[PARAM]\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.prn"))));

    // The same printer and the same bytes now succeed with a new file inside the folder, so the
    // refusals above came from where the device lies and not from the job.
    Printers::configure(QStringLiteral("出單機"), out + QStringLiteral("/kitchen.prn"), QStringLiteral("escpos"));
    ASSERT_TRUE(platform::RawPrintJob::send(QStringLiteral("出單機"), "\x1b@", QStringLiteral("job")));
    EXPECT_EQ(contents(out + QStringLiteral("/kitchen.prn")), QByteArray("\x1b@"));
}

TEST_F(RawPrintJobTest, FailuresAreReported)
{
    QString error;
    // Missing parent folders are not created for the job; the error names the path.
    EXPECT_FALSE(platform::RawPrintJob::writeToPath(dir.filePath(QStringLiteral("no/such/folder/lp0")), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder")));
    Printers::setTestPrinters({});
    EXPECT_FALSE(platform::RawPrintJob::send(QStringLiteral("Nowhere"), "x", QStringLiteral("job"), &error));
    // An empty printer name fails too and does not fall back to a default printer.
    EXPECT_FALSE(platform::RawPrintJob::send(QString(), "x", QStringLiteral("job"), &error));
}

// A printer device that takes nothing and a print scheduler that accepts the
// connection but never answers both fail their job within seconds, with the
// reason, instead of holding the program.
TEST_F(RawPrintJobTest, AStalledPrinterDeviceOrQueueFailsTheJobWithinTheDeadline)
{
    testsupport::PseudoTerminal printer;
    ASSERT_TRUE(printer.isOpen());
    printer.stopReading();
    Printers::configure(QStringLiteral("出單機"), printer.devicePath(), QStringLiteral("escpos"));
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_FALSE(platform::RawPrintJob::send(QStringLiteral("出單機"), QByteArray(256, 'x'), QStringLiteral("job"), &error));
    // A send that never returned would not get this far; the bound catches one that returns too
    // late.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(error.contains(printer.devicePath())) << error.toStdString();

    testsupport::SilentServer scheduler;
    ASSERT_GT(scheduler.port(), 0);
    const QByteArray server = "127.0.0.1:" + QByteArray::number(scheduler.port());
    cupsSetServer(server.constData());
    clock.restart();
    // The text still holds the reason of the first failure, and the last check would pass on it
    // even if the queue gave none.
    error.clear();
    const bool sent = platform::RawPrintJob::sendToQueue(QStringLiteral("Kitchen"), "x", QStringLiteral("job"), &error);
    const qint64 took = clock.elapsed();
    // A null name puts CUPS back on its default server. This comes before the results are checked,
    // so later tests do not talk to the silent scheduler.
    cupsSetServer(nullptr);
    EXPECT_FALSE(sent);
    EXPECT_LT(took, 20000);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(RawPrintJobTest, InstalledPrintersAreQueuesAndConfiguredDevicesComparedExactly)
{
    Printers::configure(QStringLiteral("CPrinter"), dir.filePath(QStringLiteral("c.prn")), QStringLiteral("escpos"));
    Printers::configure(QStringLiteral("OnlySettings"), QString(), QStringLiteral("painter"));
    const QStringList installed = Printers::installed();
    EXPECT_TRUE(installed.contains(QStringLiteral("CPrinter")));
    EXPECT_FALSE(installed.contains(QStringLiteral("OnlySettings"))) << "no device and no queue: not installed";
    EXPECT_TRUE(Printers::isInstalled(QStringLiteral("CPrinter")));
    // The names differ from CPrinter by case, a blank at either end, a missing ending or one more
    // character, so folding, trimming or matching by prefix would each be caught.
    for (const char* near : {"cprinter", "CPrinter ", " CPrinter", "CPrint", "CPrinter2"})
        EXPECT_FALSE(Printers::isInstalled(QString::fromUtf8(near))) << near;

    // The default is the second entry on purpose: a look-up that merely took the first would
    // answer P1.
    Printers::setTestPrinters({QStringLiteral("P1"), QStringLiteral("P2")}, QStringLiteral("P2"));
    EXPECT_EQ(Printers::installed(), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_EQ(Printers::defaultPrinter(), QStringLiteral("P2"));
    EXPECT_FALSE(Printers::isInstalled(QStringLiteral("CPrinter"))) << "a test's list replaces the others";
}

TEST_F(RawPrintJobTest, PrinterSettingsAndTheirDefaults)
{
    // The empty backend and the omitted paper leave both to the defaults that config fills in.
    Printers::configure(QStringLiteral("P1"), QStringLiteral("/dev/usb/lp0"), QString());
    Printers::PrinterConfig receipt = Printers::config(QStringLiteral("P1"));
    EXPECT_EQ(receipt.backend, Printers::Backend::EscPos) << "a printer on a device speaks ESC/POS by default";
    EXPECT_EQ(receipt.paperMm, QSizeF(80, 297));
    EXPECT_EQ(receipt.charTwips, 90);
    EXPECT_EQ(receipt.buzzer, QByteArray::fromHex("1B420302"));

    // A backend and paper that are given win over the defaults; 297x420 is read as width by height
    // in millimetres.
    Printers::configure(QStringLiteral("Report"), dir.filePath(QStringLiteral("r.pdf")), QStringLiteral("pdf"),
                        QStringLiteral("297x420"));
    Printers::PrinterConfig report = Printers::config(QStringLiteral("Report"));
    EXPECT_EQ(report.backend, Printers::Backend::Pdf);
    EXPECT_EQ(report.paperMm, QSizeF(297, 420));
    EXPECT_EQ(Printers::config(QStringLiteral("p1")).device, QString()) << "settings are per exact name";
    // Office has no settings and so no device, which gives Painter, where P1 with a device and no
    // backend gave EscPos.
    EXPECT_EQ(Printers::config(QStringLiteral("Office")).backend, Printers::Backend::Painter);
}

}  // namespace
