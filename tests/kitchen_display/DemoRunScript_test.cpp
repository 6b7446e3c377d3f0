// The demo as the README gives it: ./run.sh prepares the install folder and
// starts ZAN there, which starts ZAN_PF; ./run.sh again while both run
// installs the new programs beside the running ones (no "Text file busy"),
// says that ZAN and ZAN_PF run on, starts no second ZAN and suggests a
// print file that LOG does not hold yet; the second station's kitchen
// control screen, started by the README's command on a machine without a
// display, runs offscreen and connects to the demo store from its own
// folder; the third station's dish-out screen prints its
// tickets into the demo's printer file; the README's walk through the
// two screens works on the demo's menu and dining area; what run.sh says
// of ZAN_PF is what happens, with no other line on the terminal, and after
// a power cut it names no program whose lock file was left behind, and a
// ZAN_PF killed while ZAN runs is said not to run, with how to start it
// (as the README's check says it); run.sh's stop lines and the README's
// end their program in a folder whose name holds a blank and quotes, and in
// one named 桌面 under LC_ALL=C, and every other line it prints (try, start,
// the dish-out screen, the ticket reader) runs as printed in a folder whose
// name holds a blank, a quote and Chinese; a background ZAN outlives its
// terminal; and a
// store that is gone is never made anew, nor backed up into an empty
// backup, while the restore run.sh names puts a backup in. (The same on a
// desktop's display: DemoOnADesktop_test.cpp.)
#include "DemoRun.h"
#include "ZanInstall.h"

#include <Commands.h>
#include <TestSupport.h>

#include <Cp950.h>
#include <IniFile.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using demorun::readBytes;
using demorun::running;
using testsupport::lockHolder;
using testsupport::waitFor;

// A restart after a power cut: another process (a sleep, started here) has
// the number the lock files of the dead programs keep.
::testing::AssertionResult namedInTheLockFiles(QProcess& other, const QStringList& locks)
{
    testsupport::endWithParent(other);
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!other.waitForStarted(10000))
        return ::testing::AssertionFailure() << "no sleep started";
    for (const QString& lock : locks) {
        QStringList lines = QString::fromUtf8(readBytes(lock)).split(u'\n');
        lines[0] = QString::number(other.processId());
        QFile file(lock);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.write(lines.join(u'\n').toUtf8()))
            return ::testing::AssertionFailure() << "not written: " << lock.toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DemoRunScript, RunsTwiceWhileZanPfRunsAndTheSecondStationConnects)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock");
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)); }, 30000))
        << "ZAN did not start ZAN_PF\n" << output.toStdString();
    const qint64 service = lockHolder(serviceLock);
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN_PF keeps running"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("| xargs -r kill\n"))) << "how to stop what it started";

    const qint64 zan = lockHolder(demo() + QStringLiteral("/.ZAN.lock"));
    ASSERT_TRUE(running(zan)) << output.toStdString();
    // The store in use keeps what was changed in it: the second run adds
    // only the menu rows it lacks.
    const QString store = demo() + QStringLiteral("/STORE.db");
    ASSERT_TRUE(testsupport::runCommand(QStringLiteral("sqlite3"),
                                        {store, QStringLiteral(".timeout 5000"),
                                         QStringLiteral("UPDATE MENUITEM SET ItemName = '烤雞腿飯' WHERE ItemCode = '101'")})
                    .ok);
    // The first run's drop, done: the second run suggests a file LOG does not hold.
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const testsupport::CommandResult menu = testsupport::runCommand(
        QStringLiteral("sqlite3"), {store, QStringLiteral("SELECT COUNT(*), SUM(ItemName = '烤雞腿飯') FROM MENUITEM")});
    EXPECT_EQ(menu.output.trimmed(), QStringLiteral("9|1"));
    EXPECT_FALSE(output.contains(QStringLiteral("Text file busy"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("starts ZAN_PF there"))) << "it started nothing:\n" << output.toStdString();
    // It says what runs, and starts no second ZAN that would end at once.
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN already runs in %1 as process %2").arg(demo()).arg(zan)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN_PF runs as process %1").arg(service))) << output.toStdString();
    // And how to reach it: this one was started offscreen, so its button
    // 結束 is out of reach; its log.
    EXPECT_TRUE(output.contains(QStringLiteral("its screen is offscreen"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Stop it with lslocks "))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("結束"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("what it does goes to %1/ZAN.LOG").arg(demo()))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("ZAN runs in the background"))) << output.toStdString();
    // What it says to try is a new order: a print file of its own in LOG.
    const QString tryLine = QStringLiteral("run.sh: try: ");
    const qsizetype tryAt = output.indexOf(tryLine);
    ASSERT_GE(tryAt, 0) << output.toStdString();
    const QString suggested = output.mid(tryAt + tryLine.size()).section(u'\n', 0, 0);
    const QString next = QStringLiteral("POS%1A00002.PRT").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/POS1/") + next + u'\'')) << suggested.toStdString();
    ASSERT_TRUE(testsupport::runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), suggested}).ok);
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(demo() + QStringLiteral("/LOG/") + next); }, 30000))
        << "ZAN_PF never imported " << next.toStdString();
    EXPECT_EQ(QDir(demo() + QStringLiteral("/LOG")).entryList(QDir::Files).size(), 2);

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

    // The control screen's station: its own folder, GCNT on the demo store,
    // started as the README says on a machine without a display: it runs
    // offscreen and says so on the terminal and in its log.
    const QString stationFolder = demo() + QStringLiteral("/KC01");
    startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")});
    EXPECT_TRUE(shows(QStringLiteral("連線成功")));
    EXPECT_TRUE(shown().contains(QStringLiteral("出菜口控菜作業")));
    EXPECT_EQ(station.state(), QProcess::Running) << "a copy of its own in its own folder";
    EXPECT_FALSE(QFileInfo::exists(stationFolder + QStringLiteral("/STORE.db"))) << "the station made no store";
    const QString offscreen = QStringLiteral("畫面在offscreen執行");
    EXPECT_TRUE(platform::Cp950::decode(readBytes(stationFolder + QStringLiteral("/ZAN.LOG"))).contains(offscreen));
    QByteArray said;
    EXPECT_TRUE(waitFor(
        [&] {
            station.waitForReadyRead(100);
            said += station.readAll();
            return QString::fromUtf8(said).contains(offscreen);
        },
        5000))
        << "on the terminal: " << said.toStdString();

    // The second run's stop lines, typed now: each ends only the program that
    // holds its lock, silently; the control screen's ZAN, a program of the
    // same name in a folder of its own, runs on.
    const testsupport::CommandResult serviceStop =
        runPrintedLine(output, QStringLiteral("ZAN_PF runs as process %1: stop it with ").arg(service));
    EXPECT_TRUE(serviceStop.ok && serviceStop.output.isEmpty()) << serviceStop.output.toStdString();
    EXPECT_TRUE(waitFor([&] { return !running(service); }, 30000)) << "ZAN_PF's stop line did not end it";
    EXPECT_TRUE(running(zan));
    const testsupport::CommandResult zanStop = runPrintedLine(output, QStringLiteral("Stop it with "));
    EXPECT_TRUE(zanStop.ok && zanStop.output.isEmpty()) << zanStop.output.toStdString();
    EXPECT_TRUE(waitFor([&] { return !running(zan); }, 30000)) << "ZAN's stop line did not end it";
    EXPECT_EQ(station.state(), QProcess::Running) << "a stop line ended the control screen's ZAN";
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
    EXPECT_TRUE(output.contains(QStringLiteral("(cd '%1' && ZAN_SETTINGS_FILE='%2' ./ZAN --item-out 雞腿飯)")
                                    .arg(stationFolder, settings)))
        << output.toStdString();

    // A POS terminal's order: 雞腿飯 x2 for take-away, imported and filed.
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));

    ASSERT_NO_FATAL_FAILURE(startStation(QStringLiteral("ITEMOUT"), {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")}));
    ASSERT_TRUE(shows(QStringLiteral("fgOrderList(1,2)\t2")));
    touch({QStringLiteral("cmdItemOut")});
    ASSERT_TRUE(station.waitForFinished(15000)) << "出菜 ends the screen:\n" << shown().toStdString();
    EXPECT_EQ(station.exitCode(), 0);
    const QString stationLog = platform::Cp950::decode(readBytes(stationFolder + QStringLiteral("/ZAN.LOG")));
    EXPECT_FALSE(stationLog.contains(QStringLiteral("出菜單未列印"))) << stationLog.toStdString();
    EXPECT_TRUE(stationLog.contains(QStringLiteral("***Program End***"))) << stationLog.toStdString();

    // The printer's bytes: the item in large print, the ticket cut.
    EXPECT_TRUE(printed().contains("\x1b!0\x1c!\x0c" + platform::Cp950::encode(QStringLiteral("雞腿飯 x2\r\n"))))
        << printed().toHex(' ').toStdString();
    EXPECT_TRUE(printed().endsWith("\x1b" "d\x04\x1bi\x01"));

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

// The README's walk through the two stations on the demo store, from a
// fresh demo folder: the three sample orders; the control screen's menu
// tree (no beverage type), a dish picked by its code and a line served
// with its slip, a code with no dish said on the screen; the dish-out
// screen's 同區續出 listing the other dishes waiting in the dining area,
// and a touch there serving one of them.
TEST_F(DemoRunScript, TheReadmesWalkThroughTheControlAndDishOutScreens)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001"), QStringLiteral("T00012"), QStringLiteral("U00003")}));

    startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")});
    ASSERT_TRUE(shows(QStringLiteral("\t麵類")));
    EXPECT_TRUE(shown().contains(QStringLiteral("\t飯類")) && shown().contains(QStringLiteral("\t套餐")));
    EXPECT_FALSE(shown().contains(QStringLiteral("\t飲料"))) << "beverages are not the kitchen's";
    ASSERT_TRUE(shows(QStringLiteral("\tUber1號")));  // the first refresh listed the open lines
    touch({QStringLiteral("key 2"), QStringLiteral("key 0"), QStringLiteral("key 1")});
    ASSERT_TRUE(shows(QStringLiteral("elaItemName\t牛肉麵")));
    ASSERT_TRUE(shows(QStringLiteral("fgTblOrder(1,1)\tUber1號")));
    touch({QStringLiteral("chkPrintItemOut"), QStringLiteral("fgTblOrder(1,1)")});
    ASSERT_TRUE(shows(QStringLiteral("fgOrderList(1,2)\t牛肉麵"))) << "served: on top of the served list";
    EXPECT_TRUE(waitFor([&] { return printed().contains(platform::Cp950::encode(QStringLiteral("牛肉麵"))); }, 10000))
        << "the served line's slip";
    touch({QStringLiteral("key 9"), QStringLiteral("key 9"), QStringLiteral("key 9")});
    EXPECT_TRUE(shows(QStringLiteral("elaMsg\t無此菜號:999")));
    station.terminate();
    ASSERT_TRUE(station.waitForFinished(10000));

    startStation(QStringLiteral("ITEMOUT"), {QStringLiteral("--item-out"), QStringLiteral("套餐A")});
    ASSERT_TRUE(shows(QStringLiteral("elaTable\t內用  12")));
    touch({QStringLiteral("cmdItemOut2")});
    ASSERT_TRUE(shows(QStringLiteral("\t雞腿飯"))) << "the dining area's other dishes";
    const QStringList lines = shown().split(u'\n');
    const auto other = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("fgOtherItem(")) && line.endsWith(QStringLiteral("\t雞腿飯"));
    });
    ASSERT_NE(other, lines.end()) << shown().toStdString();
    EXPECT_FALSE(shown().contains(QStringLiteral("fgOtherItem(1,2)\t套餐A"))) << "the dish just served is not listed";
    touch({other->section(u'\t', 0, 0)});
    ASSERT_TRUE(station.waitForFinished(15000)) << "a touch there serves it and ends the screen:\n"
                                                << shown().toStdString();
    for (const char* dish : {"套餐A x1", "雞腿飯 x2"})
        EXPECT_TRUE(printed().contains(platform::Cp950::encode(QString::fromUtf8(dish)))) << dish;
}

// A demo under a folder with a Chinese name, as a desktop's own (~/桌面):
// ZAN.INI names its folders in code page 950, as the programs read it, and
// the README's first sample becomes an order. Under a folder whose name code
// page 950 cannot write (café), run.sh refuses before it makes or starts
// anything, and says why on the terminal.
TEST_F(DemoRunScript, AFolderNameIsWrittenInCodePage950OrRefused)
{
    demoFolder = folder.filePath(QStringLiteral("桌面/demo"));
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const QByteArray ini = readBytes(demo() + QStringLiteral("/ZAN.INI"));
    EXPECT_TRUE(ini.contains(platform::Cp950::encode(QStringLiteral("KPFileDir1=") + demo() + QStringLiteral("/POS1\r\n"))))
        << ini.toStdString();
    for (const char* station : {"KC01", "ITEMOUT"})
        EXPECT_TRUE(readBytes(demo() + u'/' + QLatin1String(station) + QStringLiteral("/ZAN.INI"))
                        .contains(platform::Cp950::encode(demo() + QStringLiteral("/STORE.db"))))
            << station;
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(demo() + QStringLiteral("/.ZAN_PF.lock"))); }, 30000))
        << output.toStdString();
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}))
        << platform::Cp950::decode(readBytes(demo() + QStringLiteral("/ZAN_PF.LOG"))).toStdString();
    const testsupport::CommandResult orders = testsupport::runCommand(
        QStringLiteral("sqlite3"), {demo() + QStringLiteral("/STORE.db"), QStringLiteral("SELECT COUNT(*) FROM ORDERH")});
    EXPECT_EQ(orders.output.trimmed(), QStringLiteral("1"));
    stopDemoPrograms();

    demoFolder = folder.filePath(QStringLiteral("café/demo"));
    EXPECT_NE(runScript(output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("run.sh: the demo folder %1 has characters that code page 950 (Big5) "
                                               "cannot write (\"é\")")
                                    .arg(demo())))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Nothing was started."))) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("café")))) << "nothing made";
}

// Every command run.sh prints runs as printed, pasted into bash, in a demo
// folder whose name holds a blank, a quote and Chinese, under LC_ALL=C: the
// try line's print file becomes an order; the dish-out screen's line opens
// that screen, whose ticket the read line shows; and after ZAN_PF was
// killed (kill -9), the start line of the next run starts it, and the print
// file that waited in POS1 becomes an order.
TEST_F(DemoRunScript, EveryLineItPrintsRunsAsPrintedInAFolderWithABlankAQuoteAndChinese)
{
    demoFolder = folder.filePath(QStringLiteral("廚房 電腦's/demo"));
    const QMap<QString, QString> locale{{QStringLiteral("LC_ALL"), QStringLiteral("C")}};
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock");
    const QString store = demo() + QStringLiteral("/STORE.db");
    const auto orders = [&] {
        return testsupport::runCommand(QStringLiteral("sqlite3"), {store, QStringLiteral("SELECT COUNT(*) FROM ORDERH")})
            .output.trimmed();
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const auto filed = [&](const char* kind) {
        return waitFor([&] { return QFileInfo::exists(demo() + QStringLiteral("/LOG/POS") + today + QLatin1String(kind) + QStringLiteral(".PRT")); },
                       30000);
    };
    QString output;
    ASSERT_EQ(runScript(output, locale), 0) << output.toStdString();
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)); }, 30000)) << output.toStdString();

    const testsupport::CommandResult tried = runPrintedLine(output, QStringLiteral("run.sh: try: "), locale);
    ASSERT_TRUE(tried.ok) << tried.output.toStdString();
    ASSERT_TRUE(filed("A00001")) << "the try line's file was not imported";
    EXPECT_EQ(orders(), QStringLiteral("1"));

    // The dish-out screen's line, typed in a terminal on a machine without a
    // display; its texts and touches through the test's files.
    const QString dishOut = QStringLiteral("the dish-out screen: ");
    const qsizetype at = output.indexOf(dishOut);
    ASSERT_GE(at, 0) << output.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile());
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), folder.filePath(QStringLiteral("touch.txt")));
    station.setProcessEnvironment(environment);
    station.setWorkingDirectory(folder.path());
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(QStringLiteral("bash"), {QStringLiteral("-c"), output.mid(at + dishOut.size()).section(u'\n', 0, 0)});
    ASSERT_TRUE(shows(QStringLiteral("fgOrderList(1,2)\t2"))) << QString::fromUtf8(station.readAll()).toStdString();
    touch({QStringLiteral("cmdItemOut")});
    ASSERT_TRUE(station.waitForFinished(15000)) << "出菜 ends the screen:\n" << shown().toStdString();
    EXPECT_EQ(station.exitCode(), 0) << QString::fromUtf8(station.readAll()).toStdString();
    const testsupport::CommandResult ticket =
        runPrintedLine(output, QStringLiteral("read its tickets without the printer's commands: "), locale);
    EXPECT_TRUE(ticket.ok && ticket.output.contains(QStringLiteral("\n雞腿飯 x2\n"))) << ticket.output.toStdString();

    // ZAN_PF killed; a print file waits in POS1 until the next run's start
    // line starts it (in a terminal where the short demo's delay is set).
    ASSERT_EQ(::kill(pid_t(lockHolder(serviceLock)), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !running(lockHolder(serviceLock)); }, 30000));
    const QString waiting = demo() + QStringLiteral("/POS1/POS") + today + QStringLiteral("A00002.PRT");
    ASSERT_TRUE(QFile::copy(demo() + QStringLiteral("/samples/POS") + today + QStringLiteral("A00001.PRT"), waiting));
    ASSERT_EQ(runScript(output, locale), 0) << output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(waiting)) << "the file did not wait";
    QMap<QString, QString> terminal = locale;
    terminal.insert(QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("2"));
    const testsupport::CommandResult started = runPrintedLine(output, QStringLiteral("Start it with: "), terminal);
    ASSERT_TRUE(started.ok) << started.output.toStdString();
    EXPECT_TRUE(filed("A00002")) << "the waiting file was not imported";
    EXPECT_EQ(orders(), QStringLiteral("2"));
}

// What run.sh says of ZAN_PF is what becomes of it, and it prints nothing
// else. Run in the foreground as a newcomer runs it, as root without a
// display or a runtime folder, every line of the terminal is run.sh's own:
// ZAN starts ZAN_PF, and once ZAN ends the last line names the ZAN_PF that
// runs on. A later run while that ZAN_PF runs alone says so, and its ZAN
// finds that copy; a run whose ZAN.INI says ZAN_PF=N says ZAN starts none,
// and none runs.
TEST_F(DemoRunScript, WhatItSaysOfZanPfIsWhatHappensAndItPrintsNothingElse)
{
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock"), zanLock = demo() + QStringLiteral("/.ZAN.lock");
    QProcessEnvironment environment = scriptEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    ASSERT_NO_FATAL_FAILURE(startInTheForeground(environment));
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)); }, 30000))
        << "ZAN did not start ZAN_PF\n" << terminal().toStdString();
    const qint64 service = lockHolder(serviceLock);
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("啟動ZAN_PF OK: %1").arg(service)); }, 30000))
        << zanLog().toStdString();
    ::kill(pid_t(lockHolder(zanLock)), SIGTERM);  // as its button 結束
    ASSERT_TRUE(foreground.waitForFinished(30000));
    const QString said = terminal();
    EXPECT_TRUE(said.contains(QStringLiteral("run.sh: ZAN runs in %1; ZAN starts ZAN_PF there.\n").arg(demo())))
        << said.toStdString();
    const QString endLine = QStringLiteral("run.sh: ZAN ended; ZAN_PF keeps running as process %1: stop it with ").arg(service);
    EXPECT_TRUE(said.section(u'\n', -2, -2).startsWith(endLine)) << said.toStdString();
    // Without a display ZAN ran offscreen: its button 結束 was never to be reached.
    EXPECT_TRUE(said.contains(QStringLiteral("run.sh: stop ZAN with Ctrl+C here (its screen is offscreen"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("its button 結束"))) << said.toStdString();

    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN_PF runs there already as process %1").arg(service))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("starts ZAN_PF there"))) << output.toStdString();
    EXPECT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("ZAN_PF已在執行中: %1").arg(service)); }, 30000))
        << "ZAN did not find the running copy:\n" << zanLog().toStdString();
    EXPECT_EQ(lockHolder(serviceLock), service);
    // Everything on the terminal, also what that ZAN_PF wrote since.
    for (const QString& line : terminal().split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("run.sh: "))) << "not run.sh's own: " << line.toStdString();

    const qint64 zan = lockHolder(zanLock);
    ::kill(pid_t(zan), SIGTERM);
    ASSERT_TRUE(waitFor([zan] { return !running(zan); }, 20000));
    // The line printed as the first ZAN ended still ends the ZAN_PF that runs
    // on, and it alone.
    const testsupport::CommandResult stopped = runPrintedLine(said, endLine);
    EXPECT_TRUE(stopped.ok && stopped.output.isEmpty()) << stopped.output.toStdString();
    ASSERT_TRUE(waitFor([service] { return !running(service); }, 20000)) << "the line did not end ZAN_PF";
    platform::IniFile::write(demo() + QStringLiteral("/ZAN.INI"), QStringLiteral("PARAM"), QStringLiteral("ZAN_PF"),
                             QStringLiteral("N"));
    QFile::remove(shownFile());  // what the ZAN before showed
    ASSERT_EQ(runScript(output, {{QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile()}}), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN starts no ZAN_PF: %1/ZAN.INI does not say ZAN_PF=Y").arg(demo())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("ZAN_PF keeps running"))) << output.toStdString();
    ASSERT_TRUE(shows(QStringLiteral("elaMode\tRefershTime:"))) << "the order screen is up";
    EXPECT_FALSE(running(lockHolder(serviceLock))) << output.toStdString();
}

// After a power cut (every program killed at once, kill -9) run.sh names
// only programs that run: the foreground run.sh whose ZAN and ZAN_PF were
// killed at the same moment ends with "ZAN ended." alone, and the lock files
// they left, whose numbers are other processes' after a restart, name
// nothing to the next run.sh, which starts ZAN, and ZAN ZAN_PF, again.
TEST_F(DemoRunScript, AfterAPowerCutItNamesOnlyTheProgramsThatRun)
{
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock"), zanLock = demo() + QStringLiteral("/.ZAN.lock");
    QProcessEnvironment environment = scriptEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    ASSERT_NO_FATAL_FAILURE(startInTheForeground(environment));
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)) && running(lockHolder(zanLock)); }, 30000))
        << terminal().toStdString();
    const qint64 service = lockHolder(serviceLock), zan = lockHolder(zanLock);
    ::kill(pid_t(service), SIGKILL);
    ::kill(pid_t(zan), SIGKILL);
    ASSERT_TRUE(foreground.waitForFinished(30000));
    const QString said = terminal();
    EXPECT_TRUE(said.endsWith(QStringLiteral("run.sh: ZAN ended.\n"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("keeps running as process"))) << said.toStdString();

    // The restart: the numbers the lock files keep are other processes' now.
    ASSERT_TRUE(waitFor([&] { return !running(service) && !running(zan); }, 30000));
    QProcess other;
    ASSERT_TRUE(namedInTheLockFiles(other, {zanLock, serviceLock}));
    // The stop line the run printed ends nothing now, and says nothing.
    const testsupport::CommandResult stop =
        runPrintedLine(said, QStringLiteral("ZAN_PF keeps running after ZAN ends: stop it with "));
    EXPECT_TRUE(stop.ok && stop.output.isEmpty()) << stop.output.toStdString();
    EXPECT_TRUE(running(other.processId())) << "the stop line ended the process the lock file named";
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("run.sh: ZAN runs in %1; ZAN starts ZAN_PF there.").arg(demo())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("already"))) << output.toStdString();
    EXPECT_TRUE(waitFor(
        [&] {
            return running(lockHolder(zanLock)) && lockHolder(zanLock) != other.processId() &&
                   running(lockHolder(serviceLock)) && lockHolder(serviceLock) != other.processId();
        },
        30000))
        << "ZAN and ZAN_PF were not started again\n" << output.toStdString();
    other.kill();
    other.waitForFinished(10000);
}

// run.sh's stop lines and the README's, run from bash as they are printed,
// in a demo folder whose name holds a blank and quotes, and in one named
// 桌面 under LC_ALL=C (a root shell, cron, a service), where lslocks cuts a
// path at its blank and prints a Chinese one escaped (\xe6...): each ends
// the program that holds its lock, saying nothing. Once both programs were
// killed (kill -9, a power cut) and their numbers given to another process,
// every line ends nothing and says nothing.
TEST_F(DemoRunScript, TheStopLinesEndTheirProgramInAnyFolderUnderAnyLocale)
{
    const struct {
        const char* folder;
        QMap<QString, QString> environment;
    } cases[] = {
        {"kitchen pc's \"main\"/demo", {}},
        {"桌面/demo", {{QStringLiteral("LC_ALL"), QStringLiteral("C")}}},
    };
    for (const auto& place : cases) {
        SCOPED_TRACE(place.folder);
        demoFolder = folder.filePath(QString::fromUtf8(place.folder));
        const QString zanLock = demo() + QStringLiteral("/.ZAN.lock"), serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock");
        // run.sh in the background; both programs running, by their numbers.
        QString said;
        qint64 zan = 0, service = 0;
        const auto start = [&] {
            ASSERT_EQ(runScript(said, place.environment), 0) << said.toStdString();
            ASSERT_TRUE(waitFor([&] { return running(lockHolder(zanLock)) && running(lockHolder(serviceLock)); }, 30000))
                << said.toStdString();
            zan = lockHolder(zanLock);
            service = lockHolder(serviceLock);
        };
        const auto endsAlone = [&](const testsupport::CommandResult& stop, qint64 pid, const char* which) {
            EXPECT_TRUE(stop.ok && stop.output.isEmpty()) << which << ": " << stop.output.toStdString();
            EXPECT_TRUE(waitFor([pid] { return !running(pid); }, 20000)) << which << " did not end its program";
        };
        const QString serviceLead = QStringLiteral("ZAN_PF keeps running after ZAN ends: stop it with ");
        const auto zanLead = [&] { return QStringLiteral("ZAN runs in the background as process %1: stop it with ").arg(zan); };

        ASSERT_NO_FATAL_FAILURE(start());
        endsAlone(runPrintedLine(said, serviceLead, place.environment), service, "run.sh's line for ZAN_PF");
        EXPECT_TRUE(running(zan)) << "ZAN_PF's line ended ZAN";
        endsAlone(runPrintedLine(said, zanLead(), place.environment), zan, "run.sh's line for ZAN");

        ASSERT_NO_FATAL_FAILURE(start());
        endsAlone(runReadmeStop(QStringLiteral(".ZAN_PF.lock"), place.environment), service, "the README's line for ZAN_PF");
        EXPECT_TRUE(running(zan)) << "ZAN_PF's line ended ZAN";
        endsAlone(runReadmeStop(QStringLiteral(".ZAN.lock"), place.environment), zan, "the README's line for ZAN");

        ASSERT_NO_FATAL_FAILURE(start());
        ::kill(pid_t(service), SIGKILL);
        ::kill(pid_t(zan), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return !running(service) && !running(zan); }, 30000));
        QProcess bystander;
        ASSERT_TRUE(namedInTheLockFiles(bystander, {zanLock, serviceLock}));
        for (const testsupport::CommandResult& stop :
             {runPrintedLine(said, serviceLead, place.environment), runPrintedLine(said, zanLead(), place.environment),
              runReadmeStop(QStringLiteral(".ZAN_PF.lock"), place.environment),
              runReadmeStop(QStringLiteral(".ZAN.lock"), place.environment)})
            EXPECT_TRUE(stop.ok && stop.output.isEmpty()) << stop.output.toStdString();
        EXPECT_TRUE(running(bystander.processId())) << "a line ended the process the lock file named";
        bystander.kill();
        bystander.waitForFinished(10000);
        stopDemoPrograms();
    }
}

// After ZAN_PF is killed (kill -9, as a person or a power cut ends it) while
// ZAN runs: its lock file stays with the dead process's number, the README's
// check of whether ZAN_PF runs says none does, and run.sh run again says so
// and how to start it; that command starts it, and the check names it.
TEST_F(DemoRunScript, AKilledZanPfIsSaidNotToRunWithHowToStartIt)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    const QString serviceLock = demo() + QStringLiteral("/.ZAN_PF.lock");
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)); }, 30000)) << output.toStdString();
    const qint64 service = lockHolder(serviceLock);
    // The check's line: the program and its process id.
    const auto names = [](const QString& check, qint64 pid) { return check == QStringLiteral("ZAN_PF %1\n").arg(pid); };
    EXPECT_TRUE(names(readmeServiceCheck(), service)) << readmeServiceCheck().toStdString();

    ASSERT_EQ(::kill(pid_t(service), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !running(service); }, 30000));
    EXPECT_EQ(lockHolder(serviceLock), service) << "the lock file names the dead process";
    EXPECT_EQ(readmeServiceCheck(), QString()) << "the README's check says a killed ZAN_PF runs";
    // After a restart the dead number may be another process's: the
    // README's stop ends only the lock's holder, and none holds it.
    QProcess bystander;
    bystander.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(bystander.waitForStarted(10000));
    {
        QFile lock(serviceLock);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(bystander.processId()) + "\n");
    }
    const testsupport::CommandResult stopped = runReadmeServiceStop();
    EXPECT_TRUE(stopped.ok && stopped.output.isEmpty()) << "the README's stop said: " << stopped.output.toStdString();
    EXPECT_FALSE(bystander.waitForFinished(1000)) << "the README's stop ended the process the lock file named";
    bystander.kill();
    bystander.waitForFinished(10000);

    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("run.sh: ZAN_PF does not run in %1: the print files wait in the POS folders "
                                               "(ZAN starts it only as ZAN starts).")
                                    .arg(demo())))
        << output.toStdString();
    const QString startWith = QStringLiteral("Start it with: ");
    const qsizetype at = output.indexOf(startWith);
    ASSERT_GE(at, 0) << output.toStdString();
    const QString command = output.mid(at + startWith.size()).section(u'\n', 0, 0);
    const testsupport::CommandResult started = testsupport::runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(started.ok) << command.toStdString() << "\n" << started.output.toStdString();
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(serviceLock)) && lockHolder(serviceLock) != service; }, 30000))
        << "the command did not start ZAN_PF: " << command.toStdString();
    const qint64 restarted = lockHolder(serviceLock);
    EXPECT_TRUE(names(readmeServiceCheck(), restarted)) << readmeServiceCheck().toStdString();
    EXPECT_TRUE(runReadmeServiceStop().ok);
    EXPECT_TRUE(waitFor([&] { return !running(restarted); }, 30000)) << "the README's stop did not end ZAN_PF";
}

// ZAN started in the background outlives the terminal it was started from:
// run.sh run as a terminal window runs its command (it leads the terminal's
// session, and its end hangs up the terminal's processes), the terminal
// then closed. ZAN runs on, starts ZAN_PF, and hears no stop.
TEST_F(DemoRunScript, ABackgroundZanOutlivesTheTerminalItWasStartedFrom)
{
    QString output;
    ASSERT_EQ(runScriptOnATerminal(output), 0) << output.toStdString();
    const QString said = QStringLiteral("run.sh: ZAN runs in the background as process ");
    const qsizetype at = output.indexOf(said);
    ASSERT_GE(at, 0) << output.toStdString();
    const qint64 zan = output.mid(at + said.size()).section(u':', 0, 0).toLongLong();
    const QString serviceLog = demo() + QStringLiteral("/ZAN_PF.LOG");
    const auto serviceStarted = [&] {
        return platform::Cp950::decode(readBytes(serviceLog)).contains(QStringLiteral("服務已啟動"));
    };
    ASSERT_TRUE(waitFor([&] { return serviceStarted() || !running(zan); }, 60000))
        << zanLog().toStdString() << output.toStdString();
    EXPECT_TRUE(running(zan)) << "ZAN ended with its terminal:\n" << zanLog().toStdString();
    EXPECT_EQ(lockHolder(demo() + QStringLiteral("/.ZAN.lock")), zan);
    EXPECT_TRUE(serviceStarted()) << "ZAN_PF, which ZAN starts, did not start its service";
    EXPECT_FALSE(zanLog().contains(QStringLiteral("收到系統結束訊號"))) << zanLog().toStdString();
}

}  // namespace

// run.sh again while the demo's store file is away (moved aside while ZAN
// and ZAN_PF run): it makes no store in its place, touches none of the
// store's side files, starts nothing and says how to bring the store back;
// put back, the store goes on with its orders and numbers.
TEST_F(DemoRunScript, RunAgainWhileTheStoreIsAwayMakesNoStore)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(demo() + QStringLiteral("/.ZAN_PF.lock"))); }, 30000))
        << output.toStdString();
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));
    const QString store = demo() + QStringLiteral("/STORE.db");
    const QString away = folder.filePath(QStringLiteral("STORE.db"));
    ASSERT_TRUE(QFile::rename(store, away));
    const QByteArray record = readBytes(store + QStringLiteral("-checkpoint"));
    const qint64 zan = lockHolder(demo() + QStringLiteral("/.ZAN.lock"));

    EXPECT_NE(runScript(output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the demo's store %1 is missing").arg(store))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("restore-store.sh' '%1' <backup file>").arg(store))) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(store)) << "a store was made in its place";
    EXPECT_EQ(readBytes(store + QStringLiteral("-checkpoint")), record);
    EXPECT_EQ(lockHolder(demo() + QStringLiteral("/.ZAN.lock")), zan) << "another ZAN was started";

    ASSERT_TRUE(QFile::rename(away, store));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    ASSERT_TRUE(QFile::copy(demo() + QStringLiteral("/samples/POS") + today + QStringLiteral("A00001.PRT"),
                            demo() + QStringLiteral("/POS1/POS") + today + QStringLiteral("A00002.PRT")));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(demo() + QStringLiteral("/LOG/POS") + today + QStringLiteral("A00002.PRT")); },
                        90000));
    const testsupport::CommandResult orders = testsupport::runCommand(
        QStringLiteral("sqlite3"), {store, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT TblSeq) FROM ORDERH")});
    EXPECT_EQ(orders.output.trimmed(), QStringLiteral("2|2"));
}

// Every file of the demo's store removed (or an empty file left in its
// place by sqlite3 run on its path) while LastStore.txt stays: the README's
// nightly backup refuses, makes no store and leaves last night's backup
// whole; run.sh makes no store and says how to put a backup in, and the
// restore it names puts last night's backup in; the demo then runs on with
// numbers above every one the backup holds.
TEST_F(DemoRunScript, TheRestoreRunShAdvisesPutsTheBackupInWhenEveryFileOfTheStoreIsGone)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(demo() + QStringLiteral("/.ZAN_PF.lock"))); }, 30000))
        << output.toStdString();
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001"), QStringLiteral("U00003")}));
    const QString store = demo() + QStringLiteral("/STORE.db");
    // The README's nightly backup, into one file name night after night.
    const QString backup = folder.filePath(QStringLiteral("nightly.db"));
    auto backUp = [&] {
        return testsupport::runCommand(demo() + QStringLiteral("/backup-store.sh"), {store, backup}, 120000);
    };
    const testsupport::CommandResult backedUp = backUp();
    ASSERT_TRUE(backedUp.ok) << backedUp.output.toStdString();
    EXPECT_EQ(backedUp.output, QString()) << "a backup says nothing";
    stopDemoPrograms();
    const QByteArray lastGood = readBytes(backup);
    const QString numbers = QStringLiteral("SELECT MAX(RNo) || ' ' || MAX(TblSeq) FROM ORDERH");
    const QStringList before = testsupport::runCommand(QStringLiteral("sqlite3"), {store, numbers}).output.trimmed().split(u' ');
    ASSERT_EQ(before.size(), 2);

    for (const char* left : {"nothing", "an empty file"}) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(testsupport::runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("rm -f '%1'*").arg(store)}).ok);
        if (QByteArray(left) == "an empty file") {
            ASSERT_TRUE(testsupport::runCommand(QStringLiteral("sqlite3"), {store, QStringLiteral("SELECT 1;")}).ok);
        }
        // That night's backup refuses, and leaves last night's whole; it
        // makes nothing where the store was.
        const qint64 leftSize = QFileInfo(store).exists() ? QFileInfo(store).size() : -1;
        const testsupport::CommandResult refused = backUp();
        EXPECT_FALSE(refused.ok) << refused.output.toStdString();
        EXPECT_TRUE(refused.output.startsWith(QStringLiteral("backup-store.sh: ") +
                                              (leftSize < 0 ? QStringLiteral("找不到資料庫檔案:")
                                                            : QStringLiteral("資料庫檔案是空的或不是資料庫:")) +
                                              store))
            << refused.output.toStdString();
        EXPECT_EQ(readBytes(backup), lastGood) << "the last good backup was overwritten";
        EXPECT_EQ(QFileInfo(store).exists() ? QFileInfo(store).size() : -1, leftSize) << "the backup made a store";
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral(".backup-store.*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << "the backup's copy was left beside it";
        EXPECT_NE(runScript(output), 0) << output.toStdString();
        const QString advice = QStringLiteral("'%1/restore-store.sh' '%2' <backup file>").arg(demo(), store);
        ASSERT_TRUE(output.contains(advice)) << output.toStdString();
        EXPECT_FALSE(running(lockHolder(demo() + QStringLiteral("/.ZAN.lock")))) << "run.sh started ZAN";
        EXPECT_LE(QFileInfo(store).size(), 0) << "run.sh made a store";

        const testsupport::CommandResult restored =
            testsupport::runCommand(demo() + QStringLiteral("/restore-store.sh"), {store, backup}, 120000);
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    }
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(waitFor([&] { return running(lockHolder(demo() + QStringLiteral("/.ZAN_PF.lock"))); }, 30000))
        << output.toStdString();
    ASSERT_TRUE(dropSamples({QStringLiteral("T00012")}));
    const QStringList after = testsupport::runCommand(QStringLiteral("sqlite3"), {store, numbers}).output.trimmed().split(u' ');
    ASSERT_EQ(after.size(), 2);
    EXPECT_GT(after[0].toLongLong(), before[0].toLongLong());
    EXPECT_GT(after[1].toLongLong(), before[1].toLongLong());
}
