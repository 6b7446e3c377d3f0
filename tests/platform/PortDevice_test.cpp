#include "PseudoTerminal.h"
#include "ScriptedOutputQueue.h"

#include <PortDevice.h>
#include <PortNames.h>
#include <PortTarget.h>
#include <SettingsStore.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace platform;

class Ports : public ::testing::Test {
protected:
    void TearDown() override
    {
        PortTarget::setStepwiseResolveForTests(false);
        for (const QString& name : overridden)
            SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), name);
    }
    void pointAt(const QString& name, const QString& device)
    {
        SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), name, device);
        overridden.append(name);
    }
    QStringList overridden;
};

TEST_F(Ports, NamesMapToDevicesUnlessTheSettingsSayOtherwise)
{
    struct Case {
        QString name, device;
    } cases[] = {
        {QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("com3:"), QStringLiteral("/dev/ttyS2")},
        {QStringLiteral("LPT1"), QStringLiteral("/dev/usb/lp0")},
        {QStringLiteral("lpt2"), QStringLiteral("/dev/usb/lp1")},
        {QStringLiteral("COM0"), QStringLiteral("COM0")},
        {QStringLiteral("EPSON TM-T88"), QStringLiteral("EPSON TM-T88")},
        {QStringLiteral("C:\\LABEL\\out.prn"), QStringLiteral("C:/LABEL/out.prn")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortNames::devicePath(c.name), c.device) << c.name.toStdString();

    pointAt(QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(PortNames::devicePath(QStringLiteral("com1")), QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(Ports, LineSettingsOfTheSetUpCommandBecomeTermios)
{
    testsupport::PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    pointAt(QStringLiteral("COM2"), line.devicePath());

    // A pseudo-terminal always keeps 8 data bits without parity, whatever it
    // is told: the data bits and parity are checked where they are 8 and none.
    struct Case {
        QString settings;
        speed_t speed;
        tcflag_t stopBits;
        bool eightNone;
    } cases[] = {
        {QStringLiteral("9600,n,8,1"), B9600, 0, true},
        {QStringLiteral("19200,e,7,2"), B19200, CSTOPB, false},
        {QStringLiteral("2400,N,8,2"), B2400, CSTOPB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.toStdString());
        PortDevice port;
        ASSERT_TRUE(port.open(QStringLiteral("COM2"))) << port.errorString().toStdString();
        ASSERT_TRUE(port.applyLineSettings(c.settings)) << port.errorString().toStdString();
        termios tio = line.lineSettings();
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & CSTOPB, c.stopBits);
        if (c.eightNone) {
            EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
        }
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << "the line is raw";
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    }

    PortDevice port;
    ASSERT_TRUE(port.open(QStringLiteral("COM2")));
    EXPECT_FALSE(port.applyLineSettings(QStringLiteral("12345,n,8,1")));
    EXPECT_FALSE(port.applyLineSettings(QStringLiteral("9600,x,8,1")));
    EXPECT_FALSE(port.applyLineSettings(QStringLiteral("9600")));
}

TEST_F(Ports, BytesWrittenArriveUnchanged)
{
    testsupport::PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    pointAt(QStringLiteral("COM1"), line.devicePath());

    PortDevice port;
    ASSERT_TRUE(port.open(QStringLiteral("COM1")));
    ASSERT_TRUE(port.applyLineSettings(QStringLiteral("9600,n,8,1")));
    const QByteArray bell("\x17\n\x1b\x40\xa4\xe9", 6);  // ring, line end, printer reset, Big5 bytes
    ASSERT_TRUE(port.write(bell));
    EXPECT_EQ(line.read(bell.size()), bell);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Where the kernel has openat2 a file is resolved beneath the output folder
// by it; elsewhere one folder at a time. Both keep the one rule.
const struct Resolver {
    const char* name;
    bool stepwise;
} kResolvers[] = {{"openat2", false}, {"one folder at a time", true}};

TEST_F(Ports, APlainFileInsideTheOutputFolderStandsInForAPort)
{
    for (const Resolver& resolver : kResolvers) {
        SCOPED_TRACE(resolver.name);
        PortTarget::setStepwiseResolveForTests(resolver.stepwise);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/kitchen")));
        pointAt(QStringLiteral("OutputFolder"), out);
        for (const QString& file : {out + QStringLiteral("/label.prn"), out + QStringLiteral("/kitchen/k1.prn")}) {
            EXPECT_TRUE(PortTarget::isPermitted(file)) << "a new file inside";
            PortDevice port;
            ASSERT_TRUE(port.open(file)) << port.errorString().toStdString();
            EXPECT_TRUE(port.write("^XA^XZ"));
            EXPECT_FALSE(port.applyLineSettings(QStringLiteral("9600,n,8,1"))) << "a file has no line";
            EXPECT_TRUE(port.close());
            EXPECT_EQ(contents(file), QByteArray("^XA^XZ"));
            EXPECT_TRUE(PortTarget::isPermitted(file));
        }

        // A port mapped to a file collects every job after what the file
        // holds, also a job that asks to empty its file; a file named by its
        // path is written at its end too, and emptied when the job asks.
        const QString file = out + QStringLiteral("/label.prn");
        pointAt(QStringLiteral("COM6"), file);
        const struct {
            const char* what;
            QString name;
            bool emptyFile;
            QByteArray after;
        } jobs[] = {
            {"a port", QStringLiteral("COM6"), false, "^XA^XZ" "COM6 job"},
            {"a port, asked to empty", QStringLiteral("COM6"), true, "^XA^XZ" "COM6 job" "COM6 job"},
            {"the file's path", file, false, "^XA^XZ" "COM6 job" "COM6 job" "path job"},
            {"the file's path, asked to empty", file, true, "path job"},
        };
        PortDevice port;
        for (const auto& job : jobs) {
            SCOPED_TRACE(job.what);
            ASSERT_TRUE(port.open(job.name, job.emptyFile)) << port.errorString().toStdString();
            EXPECT_TRUE(port.write(job.name == file ? "path" : "COM6"));
            EXPECT_TRUE(port.write(" job"));
            EXPECT_TRUE(port.close());
            EXPECT_EQ(contents(file), job.after);
        }

        pointAt(QStringLiteral("COM7"), out + QStringLiteral("/no-such-device"));
        EXPECT_FALSE(PortTarget::isPermitted(QStringLiteral("COM7")));
        EXPECT_FALSE(port.open(QStringLiteral("COM7"))) << "a port's device is never created";
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/no-such-device")));
    }
}

// Every way a port name or path can lead to a plain file outside the output
// folder is refused by the open itself, and the file keeps its bytes: a port
// mapped there, a path through "..", a link inside the folder that points
// out (to the file or to a folder above it), a hard link inside the folder
// to the file, a link that leads nowhere, a pipe; no file is made outside.
// The check without an open says the same.
TEST_F(Ports, NothingButADeviceOrAFileInsideTheOutputFolderOpens)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString victim = dir.filePath(QStringLiteral("ZAN.INI"));
    writeFile(victim, "[PARAM]\r\nKPFileDir1=C:\\POS1\r\n");
    ASSERT_TRUE(QFile::link(victim, out + QStringLiteral("/escape.prn")));
    ASSERT_TRUE(QFile::link(dir.path(), out + QStringLiteral("/up")));
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(out + QStringLiteral("/hard.prn")).constData()),
              0);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.prn")), out + QStringLiteral("/dangling.prn")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(out + QStringLiteral("/pipe.prn")).constData(), 0644), 0);

    struct Case {
        const char* what;
        QString target;
        bool mapToPort;
    } cases[] = {
        {"a port mapped to a file outside", victim, true},
        {"a path outside", victim, false},
        {"a port mapped through ..", out + QStringLiteral("/../ZAN.INI"), true},
        {"a path through ..", out + QStringLiteral("/../ZAN.INI"), false},
        {"a port mapped to a link that points out", out + QStringLiteral("/escape.prn"), true},
        {"a link that points out", out + QStringLiteral("/escape.prn"), false},
        {"a file below a folder link that points out", out + QStringLiteral("/up/ZAN.INI"), false},
        {"a new file below a folder link that points out", out + QStringLiteral("/up/new.prn"), false},
        {"a port mapped to a hard link of a file outside", out + QStringLiteral("/hard.prn"), true},
        {"a hard link of a file outside", out + QStringLiteral("/hard.prn"), false},
        {"a dangling link", out + QStringLiteral("/dangling.prn"), false},
        {"a new file outside", dir.filePath(QStringLiteral("new.prn")), false},
        {"a pipe inside", out + QStringLiteral("/pipe.prn"), false},
        {"the folder itself", out, false},
    };
    for (const Resolver& resolver : kResolvers) {
        PortTarget::setStepwiseResolveForTests(resolver.stepwise);
        for (bool folderSet : {true, false}) {
            if (folderSet)
                pointAt(QStringLiteral("OutputFolder"), out);
            else
                SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"));
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", " + resolver.name + (folderSet ? "" : ", no output folder"));
                QString name = c.target;
                if (c.mapToPort) {
                    pointAt(QStringLiteral("COM5"), c.target);
                    name = QStringLiteral("COM5");
                }
                EXPECT_FALSE(PortTarget::isPermitted(name));
                PortDevice port;
                EXPECT_FALSE(port.open(name, true) && port.write("XXXXXXXX"));
                EXPECT_FALSE(port.errorString().isEmpty());
            }
        }
    }
    EXPECT_EQ(contents(victim), QByteArray("[PARAM]\r\nKPFileDir1=C:\\POS1\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ZAN.INI")}) << "nothing made outside";

    // Devices open wherever they are, also through a link (as under
    // /dev/serial/by-id).
    testsupport::PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    ASSERT_TRUE(QFile::link(line.devicePath(), dir.filePath(QStringLiteral("by-id"))));
    for (const QString& device : {line.devicePath(), dir.filePath(QStringLiteral("by-id"))}) {
        pointAt(QStringLiteral("COM1"), device);
        EXPECT_TRUE(PortTarget::isPermitted(QStringLiteral("COM1")));
        EXPECT_TRUE(PortTarget::isPermitted(device));
        PortDevice port;
        ASSERT_TRUE(port.open(QStringLiteral("COM1"))) << port.errorString().toStdString();
        EXPECT_TRUE(port.write("\x07"));
        EXPECT_EQ(line.read(1), QByteArray("\x07"));
    }
}

// The output folder's own path replaced by a link: no file opens through it,
// whatever the link points at, and nothing is made where it points.
TEST_F(Ports, AnOutputFolderThatIsALinkTakesNoFile)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + QStringLiteral("/ZAN.INI"), "[PARAM]\r\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QFile::link(elsewhere, out));
    pointAt(QStringLiteral("OutputFolder"), out);
    for (const Resolver& resolver : kResolvers) {
        PortTarget::setStepwiseResolveForTests(resolver.stepwise);
        for (const QString& name : {QStringLiteral("ZAN.INI"), QStringLiteral("new.prn")}) {
            SCOPED_TRACE(name.toStdString() + ", " + resolver.name);
            EXPECT_FALSE(PortTarget::isPermitted(out + u'/' + name));
            PortDevice port;
            EXPECT_FALSE(port.open(out + u'/' + name, true));
            EXPECT_TRUE(port.errorString().contains(QStringLiteral("link"))) << port.errorString().toStdString();
        }
    }
    EXPECT_EQ(contents(elsewhere + QStringLiteral("/ZAN.INI")), QByteArray("[PARAM]\r\n"));
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/new.prn")));
}

// A folder inside the output folder swapped, again and again, with a link
// that points out of it while jobs open their files in it: a job opens in
// the folder or not at all, and nothing is ever made outside.
TEST_F(Ports, AFolderSwappedForALinkWhileJobsOpenMakesNothingOutside)
{
    for (const Resolver& resolver : kResolvers) {
        SCOPED_TRACE(resolver.name);
        PortTarget::setStepwiseResolveForTests(resolver.stepwise);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/jobs")));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/swap")));
        pointAt(QStringLiteral("OutputFolder"), out);

        const QByteArray jobs = QFile::encodeName(out + QStringLiteral("/jobs"));
        const QByteArray swap = QFile::encodeName(out + QStringLiteral("/swap"));
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, jobs.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE);
        });
        for (int job = 0; job < 3000; ++job) {
            PortDevice port;
            port.open(out + QStringLiteral("/jobs/job%1.prn").arg(job));
        }
        stop = true;
        swapper.join();
        EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList());
    }
}
// A device that stops taking bytes (flow control held, nobody reading) fails
// the write within a few seconds with its reason, and the port works again
// once the device reads.
TEST_F(Ports, AWriteToADeviceThatStopsReadingFailsWithinTheDeadline)
{
    testsupport::PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    pointAt(QStringLiteral("COM1"), line.devicePath());
    PortDevice port;
    ASSERT_TRUE(port.open(QStringLiteral("COM1")));
    ASSERT_TRUE(port.applyLineSettings(QStringLiteral("9600,n,8,1")));
    line.stopReading();

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(port.write(QByteArray(64, '\x07')));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GE(clock.elapsed(), 2000) << "the device gets its few seconds";
    EXPECT_TRUE(port.errorString().contains(line.devicePath())) << port.errorString().toStdString();

    line.resumeReading();
    ASSERT_TRUE(port.write("\x17"));
    EXPECT_TRUE(line.read(1).endsWith('\x17'));
}

QList<int> countingDown(int from, int to)
{
    QList<int> counts;
    for (int n = from; n >= to; --n)
        counts.append(n);
    return counts;
}

// A write is done only once the line sent what it queued; a queue that keeps
// shrinking is a slow line, however long it takes; a queue that stops
// shrinking fails the write within its deadline and is discarded, so that
// the next try prints whole.
TEST_F(Ports, AWriteIsDoneOnlyOnceTheLineSentItsQueue)
{
    testsupport::PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    pointAt(QStringLiteral("COM1"), line.devicePath());
    constexpr int kDeadlineMs = 150;
    struct Case {
        const char* what;
        QList<int> counts;
        bool written;
    } cases[] = {
        {"an empty queue", {0}, true},
        {"a queue that drains slower than the deadline", countingDown(40, 0), true},
        {"a queue that never drains", testsupport::ScriptedOutputQueue::held(), false},
        {"a queue that drains part and stops", countingDown(64, 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortDevice port;
        ASSERT_TRUE(port.open(QStringLiteral("COM1")));
        testsupport::ScriptedOutputQueue queue(line.devicePath(), c.counts);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(port.write(QByteArray(64, 'k'), kDeadlineMs), c.written) << port.errorString().toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(queue.finished()) << "the write waited until the queue was empty or stopped";
        if (c.written) {
            EXPECT_TRUE(queue.discarded.isEmpty());
        } else {
            EXPECT_GE(clock.elapsed(), kDeadlineMs) << "the line gets its deadline";
            EXPECT_EQ(queue.discarded, QStringList{line.devicePath()}) << "a refused job leaves nothing queued";
            EXPECT_TRUE(port.errorString().contains(line.devicePath())) << port.errorString().toStdString();
        }
        line.read(64, 200);
    }
}

}  // namespace
