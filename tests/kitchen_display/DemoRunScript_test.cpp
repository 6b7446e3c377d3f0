// The demo as the README gives it: ./run.sh prepares the install folder and
// starts ZAN there, which starts ZAN_PF; ./run.sh again while both run
// installs the new programs beside the running ones (no "Text file busy"),
// says that ZAN and ZAN_PF run on and starts no second ZAN; the second station's kitchen control screen
// connects to the demo store from its own folder, and the third station's
// dish-out screen prints its tickets into the demo's printer file.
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
    // And how to reach it: this one was started offscreen; its log.
    EXPECT_TRUE(output.contains(QStringLiteral("its screen is offscreen"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("what it does goes to %1/ZAN.LOG").arg(demo()))) << output.toStdString();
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

// The dish-out station as the README starts it prints its ticket: run.sh
// set up the pass printer "CPrinter" on LPT1, a file in the demo's PRINTOUT
// folder, and the line it gives for reading the tickets shows this one.
TEST_F(DemoRunScript, TheDishOutStationPrintsItsTicketIntoThePrintoutFolder)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const QString settings = demo() + QStringLiteral("/settings.ini");
    const QString stationFolder = demo() + QStringLiteral("/ITEMOUT");
    EXPECT_TRUE(output.contains(QStringLiteral("(cd %1 && ZAN_SETTINGS_FILE=%2 ./ZAN --item-out 雞腿飯)")
                                    .arg(stationFolder, settings)))
        << output.toStdString();

    // A POS terminal's order: 雞腿飯 x2 for take-away, imported and filed.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString sample = QStringLiteral("POS") + today + QStringLiteral("A00001.PRT");
    ASSERT_TRUE(QFile::copy(demo() + QStringLiteral("/samples/") + sample, demo() + QStringLiteral("/POS1/") + sample));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(demo() + QStringLiteral("/LOG/") + sample); }, 30000))
        << "ZAN_PF never imported the sample";

    const QString shownFile = folder.filePath(QStringLiteral("shown.txt"));
    const QString touchFile = folder.filePath(QStringLiteral("touch.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), settings);
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile);
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), touchFile);
    station.setProcessEnvironment(environment);
    station.setWorkingDirectory(stationFolder);
    station.start(stationFolder + QStringLiteral("/ZAN"), {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")});
    ASSERT_TRUE(station.waitForStarted(10000));
    auto shown = [&] { return QString::fromUtf8(readBytes(shownFile)); };
    ASSERT_TRUE(waitFor([&] { return shown().contains(QStringLiteral("fgOrderList(1,2)\t2")); }, 30000))
        << shown().toStdString();
    {
        QFile touches(touchFile + QStringLiteral(".new"));
        ASSERT_TRUE(touches.open(QIODevice::WriteOnly));
        touches.write("cmdItemOut\n");
        touches.close();
        ASSERT_TRUE(QFile::rename(touches.fileName(), touchFile));
    }
    ASSERT_TRUE(station.waitForFinished(15000)) << "出菜 ends the screen:\n" << shown().toStdString();
    EXPECT_EQ(station.exitCode(), 0);
    const QString stationLog = platform::Cp950::decode(readBytes(stationFolder + QStringLiteral("/ZAN.LOG")));
    EXPECT_FALSE(stationLog.contains(QStringLiteral("出菜單未列印"))) << stationLog.toStdString();
    EXPECT_TRUE(stationLog.contains(QStringLiteral("***Program End***"))) << stationLog.toStdString();

    // The printer's bytes: the item in large print, the ticket cut.
    const QByteArray printed = readBytes(demo() + QStringLiteral("/PRINTOUT/LPT1.prn"));
    EXPECT_TRUE(printed.contains("\x1b!0\x1c!\x0c" + platform::Cp950::encode(QStringLiteral("雞腿飯 x2\r\n"))))
        << printed.toHex(' ').toStdString();
    EXPECT_TRUE(printed.endsWith("\x1b" "d\x04\x1bi\x01"));

    // What run.sh says to read them with.
    const QString reader = QStringLiteral("read its tickets without the printer's commands: ");
    const qsizetype at = output.indexOf(reader);
    ASSERT_GE(at, 0) << output.toStdString();
    const QString command = output.mid(at + reader.size()).section(u'\n', 0, 0);
    QProcess read;
    read.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(read.waitForFinished(10000));
    const QString ticket = QString::fromUtf8(read.readAllStandardOutput());
    EXPECT_TRUE(ticket.contains(QStringLiteral("\n雞腿飯 x2\n"))) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QStringLiteral("\n 點單時間:"))) << ticket.toStdString();
    EXPECT_FALSE(ticket.contains(u'\x1b') || ticket.contains(u'\x1c') || ticket.contains(u'\r')) << ticket.toStdString();
}

}  // namespace
