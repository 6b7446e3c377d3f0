// The devices at the counter, byte for byte: the drawer kick, the Star bell
// and the customer display models on a pseudo-terminal standing in for the
// port; raw printer jobs and the drawer's printer job to a printer mapped to
// a file; the USB drawer and the SMS gateway through the test plug-in.
#include <Databases.h>
#include <PseudoTerminal.h>
#include <FormActions.h>
#include <TestSupport.h>

#include <fdQM3_money.h>

#include <PortDevice.h>
#include <Printers.h>
#include <SettingsStore.h>
#include <basADODB.h>

#include <QFile>

namespace testsupport {
namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The calls the test plug-in recorded, one a line (UTF-8).
QStringList pluginLog(const QString& file)
{
    // A file that is not there gives an empty list, the same as a plug-in that was not called.
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

class CounterDevicesTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the terminal.
        ASSERT_TRUE(terminal.isOpen());
        // The code under test is handed "COM3" and finds the terminal's path through this setting;
        // the tests map COM4 to a missing device in the same way.
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM3"),
                                      terminal.devicePath());
        platform::Printers::configure(QStringLiteral("收銀機"), path(QStringLiteral("printer.bin")),
                                      QStringLiteral("escpos"));
        // The display's line as the start-up sets it: raw, nothing translated.
        platform::PortDevice line;
        // This object is gone when SetUp ends, and the tests rely on the terminal keeping its
        // settings. With output processing still on, the 0a in the CD8240 stream could arrive as
        // 0d0a.
        ASSERT_TRUE(line.open(QStringLiteral("COM3")));
        ASSERT_TRUE(line.applyLineSettings(QStringLiteral("9600,n,8,1")));
    }
    QByteArray printed() const
    {
        QFile file(path(QStringLiteral("printer.bin")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void usePlugin()
    {
        // Set by a test when it needs the plug-in and not in SetUp, so that the same test can
        // first check what happens without it.
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Plugins"), QStringLiteral("UsbDrawer"),
                                      QStringLiteral(TEST_DEVICE_PLUGIN));
        qputenv("ZAN_TEST_PLUGIN_LOG", path(QStringLiteral("plugin.log")).toLocal8Bit());
    }
    QStringList pluginCalls() const { return pluginLog(path(QStringLiteral("plugin.log"))); }

    PseudoTerminal terminal;
};

TEST_F(CounterDevicesTest, DrawerKindsWriteTheirBytes)
{
    struct Case {
        const char* kind;
        const char* expected;
    };
    const Case cases[] = {
        {"STAR", "07"},
        {"EPSON", "1b703032fa"},
        {"windrv", "1b703032fa"},  // kinds compare exactly: lower case is any other kind
        {"CDPORT", "17"},
    };
    for (const Case& c : cases) {
        fdQM3::OpenCashDrawer(QString::fromLatin1(c.kind), QStringLiteral("COM3"));
        // Reads as many bytes as the kind should write: "1b703032fa" is ten hex digits, so 5
        // bytes. A byte too many from one kind would turn up at the front of the next kind's read.
        EXPECT_EQ(terminal.read(int(hex(c.expected).size())).toHex(), QByteArray(c.expected)) << c.kind;
    }
    EXPECT_TRUE(terminal.read(1, 200).isEmpty());

    // The drawer on a printer: one raw job of the kick bytes.
    fdQM3::OpenCashDrawer(QStringLiteral("WINDRV"), QStringLiteral("收銀機"));
    // For WINDRV the second argument is a printer name, not a port; the bytes are the ones EPSON
    // gets on the line.
    EXPECT_EQ(printed().toHex(), QByteArray("1b703032fa"));
    EXPECT_TRUE(shownMessages.isEmpty());

    // An unknown printer: the message and nothing sent; a lost port: silence.
    windowActions.push_back(answerConfirmBox(shownMessages));
    fdQM3::OpenCashDrawer(QStringLiteral("WINDRV"), QStringLiteral("無此印表機"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("Open Printer Error:無此印表機")));
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM4"),
                                  QStringLiteral("/dev/no-such-port"));
    fdQM3::OpenCashDrawer(QStringLiteral("STAR"), QStringLiteral("COM4"));
    fdQM3::OpenCashDrawer(QStringLiteral("CDPORT"), QStringLiteral("COM4"));
    // Still the one message of the unknown printer: the two calls on the lost port added none.
    EXPECT_EQ(shownMessages.size(), 1);
}

TEST_F(CounterDevicesTest, UsbDrawerGoesThroughItsPlugin)
{
    // "0" is a real drawer number and must not be taken for a missing one; empty text and text
    // that is no number both give 7.
    EXPECT_EQ(fdQM3::usbDrawerNumber(QStringLiteral("0")), 0);
    EXPECT_EQ(fdQM3::usbDrawerNumber(QStringLiteral("3")), 3);
    EXPECT_EQ(fdQM3::usbDrawerNumber(QString()), 7);
    EXPECT_EQ(fdQM3::usbDrawerNumber(QStringLiteral("abc")), 7);

    // Not installed: the error box of the drawer's call, nothing else.
    fdQM3::OpenCashDrawer(QStringLiteral("USBCR"), QStringLiteral("2"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(readText(QStringLiteral("ZAN.ERR")).contains(QStringLiteral("fdQM3_OpenUSBdrawer")));

    usePlugin();
    fdQM3::OpenCashDrawer(QStringLiteral("USBCR"), QStringLiteral("2"));
    // The device is opened and closed around a single drawer call, and the "2" of the argument
    // arrives as its number.
    EXPECT_EQ(pluginCalls(), QStringList({"OpenUSB", "DrawerOpen 2", "CloseUSB"}));
    EXPECT_EQ(shownMessages.size(), 1);
}

TEST_F(CounterDevicesTest, RawJobReachesTheMappedPrinterWhole)
{
    int handle = 0;
    // Here an unknown printer gives just false and no box, while OpenCashDrawer shows a message
    // for the same name.
    EXPECT_FALSE(fdQM3::EscP_Open(QStringLiteral("無此印表機"), handle));
    EXPECT_TRUE(shownMessages.isEmpty());

    ASSERT_TRUE(fdQM3::EscP_Open(QStringLiteral("收銀機"), handle));
    fdQM3::EscP_Bytes(handle, hex("1b40"));
    fdQM3::EscP_Text(handle, QString());
    fdQM3::EscP_Text(handle, QStringLiteral("牛肉"));
    fdQM3::EscP_Bytes(handle, hex("0a"));
    EXPECT_TRUE(printed().isEmpty());  // nothing leaves before the close
    fdQM3::EscP_Close(handle);
    // Each of the two characters is two bytes in code page 950, A4 FB and A6 D7, and the empty
    // text adds none, so the job is 2 + 4 + 1 = 7 bytes.
    EXPECT_EQ(printed(), hex("1b40") + QByteArray("\xA4\xFB\xA6\xD7", 4) + hex("0a"));

    // Closing again: every step fails, each is logged, nothing is printed.
    fdQM3::EscP_Close(handle);
    EXPECT_EQ(readText(QStringLiteral("ZAN.ERR")).count(QStringLiteral("EscP_Close")), 3);
    EXPECT_EQ(printed().size(), 7);
    // Text for a closed handle raises a box, unlike the second close, which is only logged.
    fdQM3::EscP_Text(handle, QStringLiteral("x"));
    EXPECT_EQ(shownMessages.size(), 1);
}

// With onOpenPort the case goes to DispCD on a port the test holds open, otherwise to
// CDshowstring, which opens the port by its name. Empty expected bytes mean the model must write
// nothing.
struct DisplayCase {
    const char* model;
    bool onOpenPort;
    const char* line1;
    const char* line2;
    const char* line3;
    QByteArray expected;
};

// Control bytes in hex, then the text bytes.
QByteArray stream(const char* hexText, const QByteArray& bytes)
{
    return QByteArray::fromHex(hexText) + bytes;
}

TEST_F(CounterDevicesTest, DisplayModelsWriteTheirStreams)
{
    const QByteArray twenty(20, ' ');
    const DisplayCase cases[] = {
        {"LED8N", true, "120", "總計", "", QByteArray::fromHex("1b51413132300d1b7332")},
        {"LED8N", false, "5", "找零", "", QByteArray::fromHex("1b5141350d1b7334")},
        {"D110", true, "1234567890123456789012345", "B", "", stream("1b40", QByteArray("12345678901234567890B") + QByteArray(19, ' '))},
        {"CD7110", true, "85", "", "", stream("1b40", QByteArray("        85"))},
        {"CD7110", false, "85", "", "", stream("1b40", QByteArray("85        "))},
        {"D300", false, "A", "B", "C", stream("0c", ("A" + QByteArray(19, ' ') + "\rB" + QByteArray(19, ' ') + "\rC" + QByteArray(29, ' ') + "\r"))},
        {"WD304", true, "A", "", "", stream("0c1b7141", ("A" + QByteArray(29, ' ') + "\r" + QByteArray::fromHex("1b7142") + QByteArray(30, ' ') + "\r" + QByteArray::fromHex("1b7143") + QByteArray(30, ' ') + "\r"))},
        {"Noritake", false, "A", "B", "", stream("0e1b4800", ("A" + QByteArray(19, ' ') + "B" + QByteArray(19, ' ')))},
        {"CD8240", false, "123456789012345", "B", "", stream("0c", QByteArray("12345678901234\n\rB\n\r\n\r"))},
        {"PD7120", true, "A", "B", "", stream("15120e", ("A" + QByteArray(17, ' ') + "B" + QByteArray(17, ' ')))},
        {"PD7220", false, "牛肉麵", "B", "", stream("15", (QByteArray("\xA4\xFB\xA6\xD7\xC4\xD1", 6) + QByteArray::fromHex("010201") + "B"))},
        {"d110", false, "A", "B", "", QByteArray()},
    };
    // Stays open through the loop, so the CDshowstring cases open COM3 while this object holds it
    // too.
    platform::PortDevice open;
    ASSERT_TRUE(open.open(QStringLiteral("COM3")));
    for (const DisplayCase& c : cases) {
        // The lines hold Chinese text as UTF-8; fromLatin1, good enough for the ASCII model names,
        // would split it into single bytes.
        const QString line1 = QString::fromUtf8(c.line1), line2 = QString::fromUtf8(c.line2),
                      line3 = QString::fromUtf8(c.line3);
        if (c.onOpenPort)
            fdQM3::DispCD(QString::fromLatin1(c.model), open, line1, line2, line3);
        else
            fdQM3::CDshowstring(QString::fromLatin1(c.model), QStringLiteral("COM3"), line1, line2, line3);
        EXPECT_EQ(terminal.read(int(c.expected.size()), 2000).toHex(' '), c.expected.toHex(' ')) << c.model;
        // The read above stops at the expected length, so a stream that is too long shows here,
        // before its rest could reach the next case.
        EXPECT_TRUE(terminal.read(1, 150).isEmpty()) << c.model;
    }
    // Nothing for an empty model or a port that is not open.
    platform::PortDevice closed;
    fdQM3::DispCD(QStringLiteral("D110"), closed, QStringLiteral("A"), QString(), QString());
    fdQM3::DispCD(QString(), open, QStringLiteral("A"), QString(), QString());
    EXPECT_TRUE(terminal.read(1, 150).isEmpty());

    // A port that cannot be opened: the activity-log line only.
    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("COM4"),
                                  QStringLiteral("/dev/no-such-port"));
    fdQM3::CDshowstring(QStringLiteral("D110"), QStringLiteral("COM4"), QStringLiteral("A"), QString(), QString());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("CD連接埠:COM4無法開啟")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

class SmsSenderTest : public StoreDatabaseTest {
protected:
    // Adds a row without looking for an older one, so a later change of the same parameter is made
    // with an UPDATE.
    void setParam(const QString& id, const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (?, ?)"), {id, value});
    }
    QStringList pluginCalls() const { return pluginLog(path(QStringLiteral("sms.log"))); }
};

TEST_P(SmsSenderTest, PluginPaths)
{
    // The text is a marker: a failure replaces it with its reason, a successful send must leave it
    // alone.
    QString message = QStringLiteral("unchanged");
    // Not installed.
    EXPECT_FALSE(fdQM3::ZovarSMSG(QStringLiteral("0912345678"), QStringLiteral("訂位成功"), message));
    EXPECT_EQ(message, QStringLiteral("未安裝簡訊傳送元件(S2ACOM.dll)"));

    platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Plugins"), QStringLiteral("SmsGateway"),
                                  QStringLiteral(TEST_DEVICE_PLUGIN));
    qputenv("ZAN_TEST_PLUGIN_LOG", path(QStringLiteral("sms.log")).toLocal8Bit());
    // No gateway account: refused before any connection.
    EXPECT_FALSE(fdQM3::ZovarSMSG(QStringLiteral("0912345678"), QStringLiteral("訂位成功"), message));
    EXPECT_TRUE(message.contains(QStringLiteral("未設定")));
    // EndCon is called even though no connection was started.
    EXPECT_EQ(pluginCalls(), QStringList({"EndCon"}));

    setParam(QStringLiteral("HiB2BIP"), QStringLiteral("127.0.0.1"));
    setParam(QStringLiteral("HiB2BHNNo"), QStringLiteral("12345678"));
    setParam(QStringLiteral("HiB2BPwd"), QStringLiteral("refused"));
    EXPECT_FALSE(fdQM3::ZovarSMSG(QStringLiteral("0912345678"), QStringLiteral("訂位成功"), message));
    EXPECT_EQ(message, QStringLiteral("無法與簡訊服務主機取得連線"));
    // mid(1) skips the EndCon of the attempt before. A refused connection is ended as well, and
    // the call carries 8000 although the test sets no such parameter.
    EXPECT_EQ(pluginCalls().mid(1), QStringList({"StartCon 127.0.0.1 8000 12345678 refused", "EndCon"}));

    basADODB::gCnn.execute(QStringLiteral("UPDATE xxPARAM SET ParamValue = '87654321' WHERE ParamID = 'HiB2BPwd'"));
    EXPECT_FALSE(fdQM3::ZovarSMSG(QStringLiteral("bad number"), QStringLiteral("訂位成功"), message));
    EXPECT_EQ(message, QStringLiteral("傳送訊息失敗:門號錯誤"));

    // Set back to the marker, since the failures above have written to it.
    message = QStringLiteral("unchanged");
    EXPECT_TRUE(fdQM3::ZovarSMSG(QStringLiteral("0912345678"), QStringLiteral("訂位成功"), message));
    EXPECT_EQ(message, QStringLiteral("unchanged"));
    // The log grows through the whole test, so the last three entries are this attempt's.
    EXPECT_EQ(pluginCalls().mid(pluginCalls().size() - 3),
              QStringList({"StartCon 127.0.0.1 8000 12345678 ***", "SendMsg 0912345678 訂位成功", "EndCon"}));
    // The password never reaches the logs.
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("87654321")));
    EXPECT_TRUE(shownMessages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SmsSenderTest, ::testing::Values(Engine::SQLite), engineName);

}  // namespace
}  // namespace testsupport
