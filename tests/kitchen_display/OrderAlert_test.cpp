// The bell of the new-order alert on a pseudo-terminal standing in for COM1,
// and the sound that stays silent without a sound device.
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <DeadlineWrite.h>
#include <OrderAlert.h>
#include <SettingsStore.h>
#include <basMMC.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kitchen_display;

namespace {

// Points the saved setting of COM1 at a pseudo-terminal, so ringBell opens it by its usual port
// name and the test reads the bytes at the other end.
class Bell : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base class comes first, and the line must be open before its path is saved as the
        // port.
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(line.isOpen());
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"),
                                      line.devicePath());
    }
    void TearDown() override
    {
        // Taken out again so that COM1 does not lead later tests to a terminal that is gone.
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"));
        ProgramFolderTest::TearDown();
    }
    // Whether this process holds the device open besides the test's own
    // device side.
    bool deviceHeldOpen() const
    {
        // The links under /proc/self/fd show resolved paths, so the device path is resolved too
        // before comparing.
        const QString device = QFileInfo(line.devicePath()).canonicalFilePath();
        int opened = 0;
        for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            if (entry.symLinkTarget() == device)
                ++opened;
        // The test's own descriptor accounts for one match; a second one means the bell still has
        // the port open.
        return opened > 1;
    }

    testsupport::PseudoTerminal line;
};

// 2.6 rounds up to 3, while the half in 2.5 goes down to 2. Empty, negative and non-numeric
// settings give 0, which rings nothing.
TEST(BellCount, TheNumberToTheNearestWholeRingBelowOneNone)
{
    struct Case {
        QString setting;
        int rings;
    } cases[] = {
        {QStringLiteral("3"), 3}, {QStringLiteral("0"), 0}, {QString(), 0}, {QStringLiteral("-2"), 0},
        {QStringLiteral("abc"), 0}, {QStringLiteral("2.6"), 3}, {QStringLiteral("2.5"), 2}, {QStringLiteral("30"), 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bellRings(c.setting), c.rings) << c.setting.toStdString();
}

TEST_F(Bell, ThreeRingsSendThreeBytesApartAndLeaveThePortClosed)
{
    int pauses = 0;
    // The pause runs after each ring, the last included, with the port still open; hence three
    // pauses for three rings.
    ringBell(QStringLiteral("COM1"), bellRings(QStringLiteral("3")), [&] {
        ++pauses;
        EXPECT_TRUE(deviceHeldOpen());
    });
    EXPECT_EQ(line.read(3), QByteArray(3, '\x17'));
    EXPECT_EQ(pauses, 3);
    EXPECT_FALSE(deviceHeldOpen()) << "another program may open the port between alerts";

    ringBell(QStringLiteral("COM1"), bellRings(QStringLiteral("0")), [] {});
    EXPECT_TRUE(line.read(1, 200).isEmpty());
    EXPECT_FALSE(deviceHeldOpen());
}

TEST_F(Bell, ALineThatStopsReadingCostsTheScreenAMomentNotSeconds)
{
    // Nobody takes bytes from the line now, so the first ring cannot get through and the call has
    // to give up by itself.
    line.stopReading();
    QElapsedTimer clock;
    clock.start();
    int pauses = 0;
    ringBell(QStringLiteral("COM1"), bellRings(QStringLiteral("3")), [&] { ++pauses; });
    EXPECT_LT(clock.elapsed(), platform::DeadlineWrite::kDeadlineMs) << "the window waited the line's deadline";
    EXPECT_EQ(pauses, 0) << "the rings after a ring the line did not take are dropped";
    EXPECT_FALSE(deviceHeldOpen());

    line.resumeReading();
    ringBell(QStringLiteral("COM1"), 1, [] {});
    // Only the end is compared, because bytes left from the stopped line may arrive ahead of the
    // new ring.
    EXPECT_TRUE(line.read(1).endsWith('\x17'));
}

TEST_F(Bell, AMissingPortRingsNothingAndSaysNothing)
{
    // Replaces the path saved in SetUp with a device that does not exist; TearDown removes this
    // entry as well.
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM1"),
                                  QStringLiteral("/dev/ttyS_no_such_port"));
    ringBell(QStringLiteral("COM1"), 3, [] { FAIL() << "nothing was sent"; });
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(Bell, TheSoundPlaysThroughThePlayerWithoutWaitingAndIsSilentWithoutADevice)
{
    // A stand-in player that plays until the test lets it end (a minute at
    // most), then notes what it was asked to play: a caller that waited for
    // the sound would find it noted.
    const QString player = path(QStringLiteral("player"));
    const QByteArray ended = path(QStringLiteral("ended")).toUtf8();
    // The script notes its second argument, so the sound's name must be the second one the player
    // is given.
    writeBytes(QStringLiteral("player"), "#!/bin/sh\nn=0\nwhile [ ! -e \"" + ended + "\" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done\n"
                                         "echo \"$2\" > \"" + path(QStringLiteral("played")).toUtf8() + "\"\n");
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeBytes(QStringLiteral("alert.wav"), "RIFF");
    // The sound is named without a folder, so it is found through the current directory.
    QDir::setCurrent(folder.path());

    basMMC::setPlayer(player, false);
    basMMC::PlaySound(QStringLiteral("alert.wav"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("played")))) << "the caller waited for the sound";
    // This file ends the script's loop, and it stays in place, so a player started later would
    // note its sound at once.
    writeBytes(QStringLiteral("ended"), "");
    QElapsedTimer wait;
    wait.start();
    // The player's shell makes the file before it writes the name into it.
    while (readText(QStringLiteral("played")).trimmed().isEmpty() && wait.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(readText(QStringLiteral("played")).trimmed(), QStringLiteral("alert.wav"));

    // Cleared so that the file can only reappear if one of the next calls plays something.
    QFile::remove(path(QStringLiteral("played")));
    basMMC::PlaySound(QStringLiteral("missing.wav"));
    basMMC::setPlayer(player, true);
    if (QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*p")}, QDir::System).isEmpty())
        basMMC::PlaySound(QStringLiteral("alert.wav"));
    // A player would run beside the test, so silence is only proved after giving it time to write.
    QElapsedTimer silence;
    silence.start();
    while (silence.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("played")))) << "no file or no device: silence";
    // The player setting outlives the test, so it is put back for those that follow.
    basMMC::setPlayer(QStringLiteral("aplay"), true);
}

}  // namespace
