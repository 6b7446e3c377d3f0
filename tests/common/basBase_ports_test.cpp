/*
 * Runs the port routines of basBase against a pseudo-terminal instead of real hardware. Port names
 * are led to device paths by settings under Harbex and Ports, so COM1 and COM3 reach the same line
 * while COM4 leads to a path without a device. A routine changes the line, and the test then reads
 * the settings back from the terminal itself. Refusals and failures are followed through
 * shownMessages, gMsg and ZAN.LOG.
 */
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <SettingsStore.h>
#include <basBase.h>

namespace {

class PortRoutines : public testsupport::ProgramFolderTest {
protected:
    // If the terminal did not open, the ASSERT ends the set-up and the test body is skipped. gMsg
    // is a global that outlives a test, so it is cleared here.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(line.isOpen());
        pointAt(QStringLiteral("COM1"), line.devicePath());
        pointAt(QStringLiteral("COM3"), line.devicePath());
        pointAt(QStringLiteral("COM4"), path(QStringLiteral("no-such-device")));
        basBase::gMsg.clear();
    }
    // The mappings are kept in the settings store and not in this object, so each name that
    // pointAt recorded is removed again.
    void TearDown() override
    {
        for (const QString& name : overridden)
            platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), name);
        ProgramFolderTest::TearDown();
    }
    void pointAt(const QString& name, const QString& device)
    {
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), name, device);
        overridden.append(name);
    }
    speed_t speed() const
    {
        termios tio = line.lineSettings();
        return cfgetospeed(&tio);
    }

    testsupport::PseudoTerminal line;
    QStringList overridden;
};

TEST_F(PortRoutines, ResetComPortSetsTheBaudRateAndEightNoneOne)
{
    // A missing rate and one that is no number both fall back to 9600; a number given as text is
    // accepted.
    struct Case {
        QString port;
        QVariant baud;
        speed_t speed;
    } cases[] = {
        {QStringLiteral("COM3"), 19200, B19200},
        {QStringLiteral("COM1"), QVariant(), B9600},
        {QStringLiteral("COM3"), QStringLiteral("2400"), B2400},
        {QStringLiteral("COM3"), QStringLiteral("fast"), B9600},
    };
    // The rows share one line, so each 9600 row follows a row with another speed and shows a real
    // change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " " + c.baud.toString().toStdString());
        EXPECT_TRUE(basBase::ResetComPort(c.port, c.baud));
        EXPECT_EQ(speed(), c.speed);
        termios tio = line.lineSettings();
        // The mask keeps data size, parity and stop bits. CS8 alone means eight data bits, with
        // parity off and one stop bit.
        EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    }
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")), QString());
}

TEST_F(PortRoutines, RefusalsAndFailuresAreReported)
{
    // Port names are compared with their case here, so com1 is refused although COM1 is mapped. A
    // refused name shows a message and is not logged.
    EXPECT_FALSE(basBase::ResetComPort(QStringLiteral("LPT1")));
    EXPECT_FALSE(basBase::ResetComPort(QStringLiteral("com1")));
    EXPECT_FALSE(basBase::ResetComRTS(QStringLiteral("com1")));
    EXPECT_FALSE(basBase::ResetComRTS(QStringLiteral("COM7")));
    EXPECT_EQ(shownMessages, (QStringList{QStringLiteral("(ResetComPort)只能重設COM通訊埠"),
                                          QStringLiteral("(ResetComPort)只能重設COM通訊埠"),
                                          QStringLiteral("(ResetComRTS)只能重設COM1-COM6通訊埠"),
                                          QStringLiteral("(ResetComRTS)只能重設COM1-COM6通訊埠")}));
    EXPECT_EQ(basBase::gMsg, QStringLiteral("(ResetComRTS)只能重設COM1-COM6通訊埠"));

    EXPECT_FALSE(basBase::ResetComPort(QStringLiteral("COM4"), 9600));
    EXPECT_EQ(basBase::gMsg, QStringLiteral("(ResetComPort)重設通訊埠失敗:COM4"));
    // COM3 leads to a working line, so this failure comes from the rate.
    EXPECT_FALSE(basBase::ResetComPort(QStringLiteral("COM3"), 12345));
    EXPECT_FALSE(basBase::ResetComRTS(QStringLiteral("COM4")));
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")), QStringLiteral("2024-03-05 14:05:09 => (ResetComPort)重設通訊埠失敗:COM4\r\n"
                                                                 "2024-03-05 14:05:09 => (ResetComPort)重設通訊埠失敗:COM3\r\n"
                                                                 "2024-03-05 14:05:09 => (ResetComRTS)重設COM通訊埠失敗\r\n"));
    EXPECT_EQ(shownMessages.size(), 4) << "failures of the line go to the log only";
}

TEST_F(PortRoutines, ResetComRtsSetsNineThousandSixHundred)
{
    // Starts from 19200, so that the 9600 read below can only come from ResetComRTS.
    ASSERT_TRUE(basBase::ResetComPort(QStringLiteral("COM3"), 19200));
    EXPECT_TRUE(basBase::ResetComRTS(QStringLiteral("COM3")));
    EXPECT_EQ(speed(), speed_t(B9600));
}

TEST_F(PortRoutines, ChkPortOpenTriesOnlyPortNames)
{
    writeBytes(QStringLiteral("label.prn"), "");
    pointAt(QStringLiteral("OutputFolder"), folder.path());
    pointAt(QStringLiteral("LPT1"), path(QStringLiteral("label.prn")));
    // A name that is no port counts as open without being tried. Unlike the reset routines, the
    // check takes lpt1 for LPT1.
    EXPECT_TRUE(basBase::ChkPortOpen(QStringLiteral("EPSON TM-T88V Receipt")));
    EXPECT_TRUE(basBase::ChkPortOpen(QStringLiteral("COM3")));
    EXPECT_TRUE(basBase::ChkPortOpen(QStringLiteral("lpt1")));
    EXPECT_FALSE(basBase::ChkPortOpen(QStringLiteral("COM4")));
}

}  // namespace
