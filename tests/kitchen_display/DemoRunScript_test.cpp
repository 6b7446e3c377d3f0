// The demo as the README gives it: ./run.sh prepares the install folder and
// starts ZAN there, which starts ZAN_PF; ./run.sh again while both run
// installs the new programs beside the running ones (no "Text file busy"),
// says that ZAN and ZAN_PF run on and starts no second ZAN; the second station's kitchen control screen
// connects to the demo store from its own folder.
#include <TestSupport.h>

#include <Cp950.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::lockHolder;
using testsupport::waitFor;

QByteArray readBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool running(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

class DemoRunScript : public ::testing::Test {
protected:
    void TearDown() override
    {
        // What this test started: the control screen, ZAN, and the ZAN_PF
        // that ZAN started.
        if (station.state() != QProcess::NotRunning) {
            station.terminate();
            station.waitForFinished(10000);
        }
        for (const char* lock : {".ZAN.lock", ".ZAN_PF.lock"}) {
            const qint64 pid = lockHolder(demo() + u'/' + QString::fromLatin1(lock));
            if (running(pid))
                ::kill(pid_t(pid), SIGTERM);
            waitFor([pid] { return !running(pid); }, 10000);
        }
    }

    QString demo() const { return folder.filePath(QStringLiteral("demo")); }

    // Runs run.sh to its end; its output in `output`.
    int runScript(QString& output)
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_ROOT));
        environment.insert(QStringLiteral("DEMO_DIR"), demo());
        environment.insert(QStringLiteral("DEMO_NO_BUILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("2"));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(SOURCE_ROOT "/run.sh")});
        if (!script.waitForFinished(60000))
            script.kill();
        output = QString::fromUtf8(script.readAll());
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    }

    QTemporaryDir folder;
    QProcess station;
};

TEST_F(DemoRunScript, RunsTwiceWhileZanPfRunsAndTheSecondStationConnects)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock");
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)); }, 30000))
        << "ZAN did not start ZAN_PF\n" << output.toStdString();
    const qint64 service = lockHolder(serviceLock);
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN_PF keeps running"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("kill "))) << "how to stop what it started";

    const qint64 zan = lockHolder(demo() + QStringLiteral("/.ZAN.lock"));
    ASSERT_TRUE(running(zan)) << output.toStdString();
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Text file busy"))) << output.toStdString();
    // It says what runs, and starts no second ZAN that would end at once.
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN already runs in %1 as process %2").arg(demo()).arg(zan)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN_PF runs as process %1").arg(service))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("ZAN runs in the background"))) << output.toStdString();
    EXPECT_TRUE(running(zan));
    EXPECT_TRUE(running(service)) << "ZAN_PF runs on, on its old file";
    EXPECT_EQ(lockHolder(serviceLock), service);
    EXPECT_TRUE(QFileInfo(demo() + QStringLiteral("/ZAN_PF")).isExecutable());

    // Today's print files, one per sample.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QByteArray sample = readBytes(demo() + QStringLiteral("/samples/POS") + today + QStringLiteral("A00001.PRT"));
    EXPECT_TRUE(sample.contains(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toLatin1()));
    EXPECT_TRUE(platform::Cp950::decode(sample).contains(QStringLiteral("雞腿飯")));

    if (!QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) {
        EXPECT_TRUE(readBytes(demo() + QStringLiteral("/alert.wav")).startsWith("RIFF")) << "the new-order sound";
    }

    // The control screen's station: its own folder, GCNT on the demo store.
    const QString stationFolder = demo() + QStringLiteral("/KC01");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), folder.filePath(QStringLiteral("shown.txt")));
    station.setProcessEnvironment(environment);
    station.setWorkingDirectory(stationFolder);
    station.start(stationFolder + QStringLiteral("/ZAN"), {QStringLiteral("/KC01")});
    ASSERT_TRUE(station.waitForStarted(10000));
    auto shown = [&] { return QString::fromUtf8(readBytes(folder.filePath(QStringLiteral("shown.txt")))); };
    EXPECT_TRUE(waitFor([&] { return shown().contains(QStringLiteral("連線成功")); }, 30000)) << shown().toStdString();
    EXPECT_TRUE(shown().contains(QStringLiteral("出菜口控菜作業")));
    EXPECT_EQ(station.state(), QProcess::Running) << "a copy of its own in its own folder";
    EXPECT_FALSE(QFileInfo::exists(stationFolder + QStringLiteral("/STORE.db"))) << "the station made no store";
}

}  // namespace
