#include "PseudoTerminal.h"

#include <PortDevice.h>
#include <PortNames.h>
#include <SettingsStore.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace platform;

class Ports : public ::testing::Test {
protected:
    void TearDown() override
    {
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

TEST_F(Ports, APlainFileStandsInForAPort)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("label.prn"));
    PortDevice port;
    ASSERT_TRUE(port.open(file));
    EXPECT_TRUE(port.write("^XA^XZ"));
    EXPECT_FALSE(port.applyLineSettings(QStringLiteral("9600,n,8,1"))) << "a file has no line";

    pointAt(QStringLiteral("COM7"), dir.filePath(QStringLiteral("no-such-device")));
    EXPECT_FALSE(port.open(QStringLiteral("COM7"))) << "a port's device is never created";
}

}  // namespace
