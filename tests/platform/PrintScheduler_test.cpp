// The printer look-up and the drawn jobs against a print scheduler that
// accepts connections and never answers (every question ends within its
// deadline, finds no queue, and the spell is one log line), and against a
// real one of the test's own (its queues, its default, a drawn job arriving
// as a PDF on the document's paper).
#include <Clock.h>
#include <PainterBackend.h>
#include <PrintDocument.h>
#include <PrintOutput.h>
#include <PrintScheduler.h>
#include <RawPrintJob.h>
#include <Printers.h>

#include "FtpServer.h"
#include "PrivateCups.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <functional>

namespace {

namespace Printers = platform::Printers;
namespace PrintScheduler = platform::PrintScheduler;
using platform::PrintDocument;

// A question to the silent scheduler waits its whole deadline; how often it
// was asked is counted at the scheduler, and a call is only held to end
// before a second deadline could have passed, whatever the machine's load.
constexpr qint64 kLookupMs = PrintScheduler::kLookupDeadline.count();
constexpr qint64 kJobMs = platform::RawPrintJob::kQueueDeadline.count();

class PrintSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PrintScheduler::setLog([this](const QString& line) { logLines.append(line); });
    }
    void TearDown() override
    {
        cupsSetServer(nullptr);
        PrintScheduler::setLog({});
        Printers::clearTestPrinters();
        platform::Clock::useSystemTime();
    }

    static void useScheduler(const testsupport::SilentServer& scheduler)
    {
        cupsSetServer(("127.0.0.1:" + QByteArray::number(scheduler.port())).constData());
    }

    // A one-page document laid out for the printer (the document asks the
    // scheduler for its default printer).
    static platform::PrintRecord oneTicket(const QString& printer)
    {
        PrintDocument vsp;
        vsp.setDevice(printer);
        vsp.StartDoc();
        vsp.Paragraph(QStringLiteral("牛肉麵 x2"));
        vsp.EndDoc();
        return vsp.record();
    }

    static qint64 millisecondsOf(const std::function<void()>& call)
    {
        QElapsedTimer timer;
        timer.start();
        call();
        return timer.elapsed();
    }

    QTemporaryDir dir;
    QStringList logLines;
};

// Every question to a silent scheduler ends within one look-up's deadline
// and finds no queue; only the first one waits, the others know the spell.
// A printer on a file never asks.
TEST_F(PrintSchedulerTest, ASilentSchedulerCostsOneDeadlineAndItsQueuesAreNotInstalled)
{
    testsupport::SilentServer scheduler;
    ASSERT_GT(scheduler.port(), 0);
    useScheduler(scheduler);
    Printers::configure(QStringLiteral("Receipt"), dir.filePath(QStringLiteral("receipt.prn")), QStringLiteral("escpos"));
    EXPECT_TRUE(Printers::isInstalled(QStringLiteral("Receipt")));
    EXPECT_EQ(scheduler.connectionsMade(), 0) << "a printer on a file is installed without the scheduler";
    EXPECT_TRUE(logLines.isEmpty());

    const QString kitchen = QStringLiteral("Kitchen");
    struct Case {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"Printers::installed",
         [&] {
             const QStringList installed = Printers::installed();
             EXPECT_FALSE(installed.contains(kitchen));
             EXPECT_TRUE(installed.contains(QStringLiteral("Receipt")));
         }},
        {"Printers::isInstalled", [&] { EXPECT_FALSE(Printers::isInstalled(kitchen)); }},
        {"Printers::defaultPrinter", [&] { EXPECT_EQ(Printers::defaultPrinter(), QString()); }},
        {"a new print document",
         [&] {
             PrintDocument vsp;
             EXPECT_EQ(vsp.Device(), QString());
             for (int i = 0; i < vsp.NDevices(); ++i)
                 EXPECT_NE(vsp.Devices(i), kitchen);
         }},
        {"a drawn job",
         [&] {
             QString error;
             EXPECT_FALSE(platform::PrintOutput::send(oneTicket(kitchen), kitchen, 0, 0, &error));
             EXPECT_EQ(error, QStringLiteral("printer not installed: Kitchen"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(millisecondsOf(c.check), 2 * kLookupMs);
    }
    EXPECT_EQ(scheduler.connectionsMade(), 1) << "the scheduler was asked once";
    ASSERT_EQ(logLines.size(), 1) << logLines.join(u'\n').toStdString();
    EXPECT_TRUE(logLines[0].contains(QString::number(scheduler.port()))) << logLines[0].toStdString();

    // Once the spell has been remembered long enough the scheduler is asked
    // again (one more deadline); still silent, it is the same spell.
    platform::Clock::advance(PrintScheduler::kSilenceKept.count());
    const qint64 again = millisecondsOf([&] { EXPECT_FALSE(Printers::isInstalled(kitchen)); });
    EXPECT_GE(again, kLookupMs - 100);
    EXPECT_LT(again, 2 * kLookupMs);
    EXPECT_EQ(scheduler.connectionsMade(), 2);
    EXPECT_EQ(logLines.size(), 1);
}

// A drawn job sent straight to the silent scheduler's queue fails within
// the job's deadline, and the look-ups after it know the scheduler silent.
TEST_F(PrintSchedulerTest, ADrawnJobToASilentSchedulerFailsWithinItsDeadlineAndStartsTheSpell)
{
    // Laid out on the paper of the printer's settings, without a question.
    const QString kitchen = QStringLiteral("Kitchen");
    Printers::configure(kitchen, QString(), QStringLiteral("painter"), QStringLiteral("80x200"));
    Printers::setTestPrinters({kitchen});
    const platform::PrintRecord ticket = oneTicket(kitchen);
    Printers::clearTestPrinters();
    ASSERT_TRUE(logLines.isEmpty()) << logLines.join(u'\n').toStdString();
    testsupport::SilentServer scheduler;
    ASSERT_GT(scheduler.port(), 0);
    useScheduler(scheduler);
    QString error;
    const qint64 took = millisecondsOf([&] {
        EXPECT_FALSE(platform::PainterBackend::printToQueue(ticket, kitchen, 0, 0, &error));
    });
    EXPECT_LT(took, 2 * kJobMs);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Kitchen: "))) << error.toStdString();
    EXPECT_EQ(logLines.size(), 1) << logLines.join(u'\n').toStdString();
    EXPECT_FALSE(Printers::isInstalled(kitchen));
    EXPECT_EQ(scheduler.connectionsMade(), 1) << "the look-up after the job was not asked";
}

// A real scheduler: its queues, its default and a queue's own paper, and a
// drawn document that arrives at a raw queue as the PDF drawn here, on the
// paper the printer's settings give it.
TEST_F(PrintSchedulerTest, ARealSchedulersQueuesDefaultAndADrawnJob)
{
    testsupport::PrivateCups cups;
    QString error;
    ASSERT_TRUE(cups.start(error)) << error.toStdString();
    // A scheduler without queues answers: no queue, no default, no spell.
    EXPECT_TRUE(PrintScheduler::queues().isEmpty());
    EXPECT_EQ(PrintScheduler::defaultQueue(), QString());
    for (const QString& queue : {QStringLiteral("Kitchen"), QStringLiteral("Labels")})
        ASSERT_TRUE(cups.addRawQueue(queue, error)) << error.toStdString();
    ASSERT_TRUE(cups.addDescribedQueue(QStringLiteral("Report"), QStringLiteral(FIXTURE_DIR "/a5-printer.ppd"), error))
        << error.toStdString();
    ASSERT_TRUE(cups.setDefault(QStringLiteral("Labels"), error)) << error.toStdString();
    EXPECT_TRUE(PrintScheduler::queues().isEmpty()) << "an answer serves its while";
    platform::Clock::advance(PrintScheduler::kAnswerKept.count());

    EXPECT_TRUE(Printers::installed().contains(QStringLiteral("Kitchen")));
    EXPECT_TRUE(Printers::isInstalled(QStringLiteral("Labels")));
    EXPECT_EQ(Printers::defaultPrinter(), QStringLiteral("Labels"));
    EXPECT_EQ(PrintDocument().Device(), QStringLiteral("Labels"));
    EXPECT_EQ(Printers::config(QStringLiteral("Report")).paperMm, QSizeF(148, 210)) << "the queue's own paper";
    EXPECT_EQ(Printers::config(QStringLiteral("Labels")).paperMm, QSizeF(210, 297)) << "a raw queue names none: A4";

    Printers::configure(QStringLiteral("Kitchen"), QString(), QStringLiteral("painter"), QStringLiteral("80x200"));
    PrintDocument vsp;
    vsp.setDevice(QStringLiteral("Kitchen"));
    vsp.setPreview(false);
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("外帶1號 牛肉麵 x2"));
    vsp.EndDoc();
    QByteArray printed;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            QFile file(cups.output(QStringLiteral("Kitchen")));
            printed = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return printed.contains("%%EOF");
        },
        20000));
    ASSERT_TRUE(printed.startsWith("%PDF")) << printed.left(64).toStdString();
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]")).match(QString::fromLatin1(printed));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), 80 / 25.4 * 72, 0.5) << "80 mm wide";
    EXPECT_NEAR(box.captured(2).toDouble(), 200 / 25.4 * 72, 0.5) << "200 mm high";
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join(u'\n').toStdString();
}

}  // namespace
