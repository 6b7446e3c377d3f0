// Jobs to a print scheduler of the test's own behind a relay that makes it
// slow: one that takes each document whole and answers it 12 s late (the
// job counts as taken after the first look, and prints once), and one that
// makes the job and never gets its document (the job is cancelled and
// refused within its deadline, and prints once when it is sent again).
#include <Clock.h>
#include <PrintDocument.h>
#include <PrintOutput.h>
#include <PrintScheduler.h>
#include <Printers.h>
#include <RawPrintJob.h>

#include "PrivateCups.h"
#include "TcpRelay.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <functional>
#include <memory>

namespace {

namespace Printers = platform::Printers;
namespace PrintScheduler = platform::PrintScheduler;
namespace RawPrintJob = platform::RawPrintJob;
using testsupport::TcpRelay;

// The waits told apart: the bounds lie where the wrong wait would begin
// (the job's deadline instead of the look, a look-up's deadline where the
// scheduler answers), never a guess at how busy the machine is.
constexpr qint64 kJobMs = RawPrintJob::kQueueDeadline.count();
constexpr qint64 kLookupMs = PrintScheduler::kLookupDeadline.count();
constexpr int kJobHeld = 4, kJobCancelled = 7;

qint64 millisecondsOf(const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.elapsed();
}

class LateSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrintScheduler::setLog([this](const QString& line) { logLines.append(line); });
        QString error;
        ASSERT_TRUE(cups.start(error, true)) << error.toStdString();
        ASSERT_TRUE(cups.addRawQueue(kitchen, error)) << error.toStdString();
        relay = std::make_unique<TcpRelay>(QStringLiteral("127.0.0.1"), cups.tcpPort());
        ASSERT_TRUE(relay->start(TcpRelay::Mode::Forward, &error)) << error.toStdString();
        cupsSetServer(("127.0.0.1:" + QByteArray::number(relay->port())).constData());
    }
    void TearDown() override
    {
        relay.reset();
        cupsSetServer(nullptr);
        PrintScheduler::setLog({});
        Printers::clearTestPrinters();
        platform::Clock::useSystemTime();
    }

    QByteArray printed() const
    {
        QFile file(cups.output(kitchen));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString kitchen = QStringLiteral("Kitchen");
    testsupport::PrivateCups cups;
    std::unique_ptr<TcpRelay> relay;
    QStringList logLines;
};

// A scheduler that has the document whole and answers late: the job is
// taken once the scheduler, asked after the first look, says it has it; the
// caller waits that look, not the job's deadline, and the scheduler does
// not count as silent. A raw ticket and a drawn one (a PDF job) alike.
TEST_F(LateSchedulerTest, ADocumentAnsweredLateIsTakenAfterTheFirstLookAndPrintsOnce)
{
    struct Case {
        const char* name;
        QByteArray mark;  // what the paper shows of the job, once
        std::function<bool(QString* error)> send;
    } cases[] = {
        {"raw ticket", "A-1 12:00:01\n",
         [&](QString* error) { return RawPrintJob::sendToQueue(kitchen, "A-1 12:00:01\n", QStringLiteral("job"), error); }},
        {"drawn ticket", "%%EOF",
         [&](QString* error) {
             Printers::configure(kitchen, QString(), QStringLiteral("painter"), QStringLiteral("80x200"));
             platform::PrintDocument vsp;
             vsp.setDevice(kitchen);
             vsp.StartDoc();
             vsp.Paragraph(QStringLiteral("牛肉麵 x2"));
             vsp.EndDoc();
             return platform::PrintOutput::send(vsp.record(), kitchen, 0, 0, error);
         }},
    };
    relay->setMode(TcpRelay::Mode::LateJobAnswers);
    const qint64 lookMs = RawPrintJob::kAnswerLook.count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        const qsizetype before = printed().count(c.mark);
        QString error;
        const qint64 took = millisecondsOf([&] { EXPECT_TRUE(c.send(&error)) << error.toStdString(); });
        EXPECT_GE(took, lookMs - 100);
        EXPECT_LT(took, kJobMs) << "the look, not the job's deadline";
        ASSERT_EQ(logLines.size(), 1) << logLines.join(u'\n').toStdString();
        EXPECT_TRUE(logLines[0].contains(QStringLiteral("視為已印出")) && logLines[0].contains(kitchen))
            << logLines[0].toStdString();
        EXPECT_TRUE(testsupport::waitFor([&] { return printed().count(c.mark) == before + 1; }, 20000));
        EXPECT_LT(millisecondsOf([&] { EXPECT_TRUE(Printers::isInstalled(kitchen)); }), kLookupMs) << "no silent spell";
    }
}

// A scheduler that made the job and never got its document: the job is
// cancelled, so that a document arriving later could not print it, and
// refused within the job's deadline and one question; the scheduler counts
// as silent. Sent again once the scheduler takes documents, it prints once.
TEST_F(LateSchedulerTest, AJobWhoseDocumentNeverCameIsCancelledAndRefusedAndPrintsOnceWhenSentAgain)
{
    relay->setMode(TcpRelay::Mode::LostJobDocuments);
    const QByteArray ticket = "B-2 12:10:00\n";
    QString error;
    const qint64 took =
        millisecondsOf([&] { EXPECT_FALSE(RawPrintJob::sendToQueue(kitchen, ticket, QStringLiteral("job"), &error)); });
    EXPECT_GE(took, kJobMs - 100);
    EXPECT_LT(took, 2 * kJobMs) << "one deadline, never a second";
    EXPECT_TRUE(error.startsWith(kitchen + QStringLiteral(": ")) && error.contains(QStringLiteral("cancelled")))
        << error.toStdString();
    const QMap<int, int> jobs = cups.jobStates();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs.first(), kJobCancelled) << "no job left waiting for its document (" << kJobHeld << ")";
    ASSERT_EQ(logLines.size(), 1) << "the silent spell";

    relay->setMode(TcpRelay::Mode::Forward);
    platform::Clock::advance(PrintScheduler::kSilenceKept.count());
    EXPECT_TRUE(RawPrintJob::sendToQueue(kitchen, ticket, QStringLiteral("job"), &error)) << error.toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return printed().contains(ticket); }, 20000));
    QThread::msleep(1000);
    EXPECT_EQ(printed().count(ticket), 1);
}

}  // namespace
