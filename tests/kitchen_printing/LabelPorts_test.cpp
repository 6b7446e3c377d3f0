// The raw label-printer ports and the two item-label streams: which port
// names may be opened (a mapped port, a file inside the output folder) and
// that a file named by its path is emptied first while a port's file
// collects the jobs; the ESC/POS and DPL streams byte for byte,
// with the name split that never parts a Big5 character and the pauses of
// long batches; and the stream through a pseudo-terminal standing in for a
// serial label printer.
#include <Cp950.h>
#include <Databases.h>
#include <SettingsStore.h>
#include <basADODB.h>
#include <frmL90.h>
#include <LabelPorts.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Sends label jobs through frmL90 into real files and a pseudo-terminal and compares what arrives
// with streams built by hand. The port settings say what a name stands for, openport turns the
// name into a file number, L90P35, ARGP35 or CutLabel write to that number, and LabelPorts::close
// ends the job. Waits are collected in a list instead of being slept through, so pauses can be
// checked as numbers. Expected text is turned into code page 950 by the helper here, because names
// are split by their length in bytes and not in characters.
QByteArray cp(const QString& text)
{
    return platform::Cp950::encode(text);
}

// The length is given because the last byte is zero: built from the bare literal, the array would
// end after four bytes.
const QByteArray kStart("\x1b@\x1b\x33\x00", 5);
// Seven bytes with a zero in the middle, so the length is needed here too. The literal is in two
// pieces because "B0" would otherwise be read as more digits of the hex escape before it.
const QByteArray kFeed("\x1c(L\x02\x00" "B0", 7);

class LabelPortTest : public StoreDatabaseTest {
protected:
    void SetUp() override
    {
        StoreDatabaseTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function only, so it has
        // to be asked for here before the store is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        QDir().mkpath(outFolder());
        setting(QStringLiteral("OutputFolder"), outFolder());
        // The function holds a pointer to this fixture, which is why TearDown has to replace it
        // before the fixture goes away.
        LabelPorts::setWaitForTests([this](float seconds) { waits << seconds; });
        // The form is shared between tests, and the ESC/POS table ends with "Y"; without this line
        // later labels would lose their price line.
        frmL90::instance().KPLabelNoPrice = QStringLiteral("N");
    }
    void TearDown() override
    {
        // A failed assertion can leave a port open, so the numbers 1 to 19 are closed whether or
        // not they are in use.
        for (qint16 no = 1; no < 20; ++no)
            LabelPorts::close(no);
        LabelPorts::setWaitForTests({});
        // Covers each key the tests of this fixture set, so that no port mapping reaches the next
        // test.
        for (const QString& key : QStringList{"OutputFolder", "LPT1", "COM3", "COM9"})
            platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), key);
        StoreDatabaseTest::TearDown();
    }
    static void setting(const QString& key, const QString& value)
    {
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), key, value);
    }
    QString outFolder() const { return path(QStringLiteral("out")); }
    QString outFile(const QString& name) const { return outFolder() + u'/' + name; }
    // The marker text tells a file that is not there from one that is empty.
    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // openport takes both arguments by reference, hence the local copy of the name. When the open
    // fails, the expectation is recorded and the test goes on with number 0.
    qint16 openLabelPort(const QString& name)
    {
        QString port = name;
        qint16 fileNo = 0;
        EXPECT_TRUE(frmL90::instance().openport(port, fileNo)) << name.toStdString();
        return fileNo;
    }
    // Empty text stands for no row at all, so a remark from an earlier case cannot stay in the
    // table.
    static void slipRemark(const QString& value)
    {
        basADODB::gCnn.execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'SlipRemark1'"));
        if (!value.isEmpty()) {
            ASSERT_TRUE(basADODB::SetParamValue(QStringLiteral("SlipRemark1"), value));
        }
    }
    QList<float> waits;
};

TEST_P(LabelPortTest, OnlyMappedPortsAndFilesInsideTheOutputFolderOpen)
{
    const QString outside = path(QStringLiteral("outside.bin"));
    writeBytes(QStringLiteral("outside.bin"), "keep me");
    writeBytes(QStringLiteral("out/old.bin"), "an older and longer job");
    writeBytes(QStringLiteral("out/lpt1.bin"), "the last job on the printer");
    QFile::link(outside, outFile(QStringLiteral("link.bin")));
    // A hard link is the hard case: its path really lies in the output folder and there is no link
    // to follow, yet writing to it would change the file outside.
    ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(outFile(QStringLiteral("hard.bin"))).constData()),
              0);
    // Three kinds of mapping: a file inside the output folder, a file outside it, and a path that
    // does not exist.
    setting(QStringLiteral("LPT1"), outFile(QStringLiteral("lpt1.bin")));
    setting(QStringLiteral("COM3"), outside);
    setting(QStringLiteral("COM9"), path(QStringLiteral("no/such/device")));
    const QByteArray cut("\x1bi");
    // The order counts for the first two rows. Both reach the same file, since "lpt1:" means LPT1
    // whatever its case and with or without the colon, so the second finds the first one's cut and
    // adds its own.
    const struct {
        QString port;
        bool opens;
        QString file;       // where the cut lands when it opens
        QByteArray holds;   // what the file holds then
    } cases[] = {
        // A mapped port: its file collects the jobs after the printer's last.
        {QStringLiteral("LPT1"), true, outFile(QStringLiteral("lpt1.bin")), "the last job on the printer" + cut},
        {QStringLiteral("lpt1:"), true, outFile(QStringLiteral("lpt1.bin")), "the last job on the printer" + cut + cut},
        {QStringLiteral("COM3"), false, {}, {}},                                          // mapped to a file outside
        {outFile(QStringLiteral("new.bin")), true, outFile(QStringLiteral("new.bin")), cut},  // created
        {outFile(QStringLiteral("old.bin")), true, outFile(QStringLiteral("old.bin")), cut},  // emptied first
        {outside, false, {}, {}},                                                         // beside the folder
        {outFolder() + QStringLiteral("/../outside.bin"), false, {}, {}},
        {outFile(QStringLiteral("link.bin")), false, {}, {}},                            // a link out of it
        {outFile(QStringLiteral("hard.bin")), false, {}, {}},                            // a second name of a file outside
        {outFolder(), false, {}, {}},                                                     // the folder itself
        {QStringLiteral("COM9"), false, {}, {}},                                          // a device that is not there
        {QString(), false, {}, {}},
    };
    frmL90& form = frmL90::instance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.port.toStdString());
        shownMessages.clear();
        QString port = row.port;
        // 77 is a marker: a refused open must leave the caller's number as it was.
        qint16 fileNo = 77;
        EXPECT_EQ(form.openport(port, fileNo), row.opens);
        if (row.opens) {
            EXPECT_TRUE(shownMessages.isEmpty());
            form.CutLabel(fileNo);
            // Closing ends the job, so the next row that names the same port opens it afresh,
            // which is when a file is either emptied or continued.
            LabelPorts::close(fileNo);
            EXPECT_EQ(fileBytes(row.file), row.holds);
        } else {
            EXPECT_EQ(fileNo, 77);
            EXPECT_EQ(shownMessages, QStringList{QStringLiteral("連接埠無法使用:") + row.port});
        }
    }
    // Five rows tried to reach this file: by mapping, by its own path, by a ".." path, by a
    // symbolic link and by a hard link. None may have changed it.
    EXPECT_EQ(fileBytes(outside), QByteArray("keep me"));

    // Without an output folder no plain file is a port, not even one a port
    // name is mapped to.
    platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"));
    shownMessages.clear();
    QString port = outFile(QStringLiteral("new.bin"));
    qint16 fileNo = 0;
    EXPECT_FALSE(form.openport(port, fileNo));
    EXPECT_EQ(shownMessages.size(), 1);
    // LPT1 is still mapped to the file that opened in the first row, so only the missing output
    // folder can be the cause now. The assignment inside the call yields the variable itself, as
    // the reference parameter needs.
    EXPECT_FALSE(form.openport(port = QStringLiteral("LPT1"), fileNo));
}

// One ESC/POS label as the printer receives it.
QByteArray escPosLabel(const QByteArray& head, const QByteArray& name1, const QByteArray& name2,
                       const QByteArray& remark, const QByteArray& priceLine, const QByteArray& footer)
{
    // An empty second name or remark still gives its line with two blanks, so the lines of a label
    // keep their places.
    QByteArray label = head + "\r\n" + QByteArray(20, '-') + "\r\n  " + name1 + "\r\n  " + name2 + "\r\n  " +
                       remark + "\r\n";
    // Null and empty differ here: a null price line is left out altogether, which is what a label
    // without a price needs.
    if (!priceLine.isNull())
        label += priceLine + "\r\n";
    return label + footer + "\r\n" + kFeed;
}

TEST_P(LabelPortTest, EscPosLabelsByteForByte)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    // Twenty characters make 40 bytes, over the limit of 36, so only the first 14 are printed:
    // nine of them, 18 bytes, on the first line and five on the second. The last six are dropped.
    const QString twentyChinese = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    const struct {
        const char* what;
        // A cap is joined to the name with a hyphen, as in 雞排-大. Without a check number the head
        // line also loses its 數.1/1 counter. The last line ends at byte 20, the width of the rule:
        // 16 blanks and "[A5]", 18 blanks and "[]", or 12 blanks and the 8 bytes of the slip
        // remark, which takes the place of the table.
        QString name, cap, remark, checkNo, table, slipRemark, noPrice;
        QByteArray expected;
    } cases[] = {
        {"plain label", "雞排", "", "不辣", "0035", "A5", "", "N",
         escPosLabel(cp("A5-0035  數.1/1"), cp("雞排"), "", cp("不辣"), QByteArray(16, ' ') + "$60",
                     QByteArray(16, ' ') + "[A5]")},
        {"no check number, no table", "雞排", "大", "", "", "", "", "N",
         escPosLabel(cp(" 單號."), cp("雞排-大"), "", "", QByteArray(16, ' ') + "$60", QByteArray(18, ' ') + "[]")},
        {"no check number, a table", "雞排", "", "", "", "B2", "", "N",
         escPosLabel(cp("B2-"), cp("雞排"), "", "", QByteArray(16, ' ') + "$60", QByteArray(16, ' ') + "[B2]")},
        // 18 bytes stay on the first line.
        {"nine Chinese characters", "一二三四五六七八九", "", "", "7", "A5", "", "N",
         escPosLabel(cp("A5-7  數.1/1"), cp("一二三四五六七八九"), "", "", QByteArray(16, ' ') + "$60",
                     QByteArray(16, ' ') + "[A5]")},
        // The 18th byte would open a character: the character moves whole.
        {"split before a character", "A一二三四五六七八九十", "", "", "7", "A5", "", "N",
         escPosLabel(cp("A5-7  數.1/1"), cp("A一二三四五六七八"), cp("九十"), "", QByteArray(16, ' ') + "$60",
                     QByteArray(16, ' ') + "[A5]")},
        // Over 36 bytes: 14 characters, then the split.
        {"long name", twentyChinese, "", "", "7", "A5", "", "N",
         escPosLabel(cp("A5-7  數.1/1"), cp("一二三四五六七八九"), cp("十甲乙丙丁"), "",
                     QByteArray(16, ' ') + "$60", QByteArray(16, ' ') + "[A5]")},
        {"no price, a slip remark", "雞排", "", "", "7", "A5", "  謝謝光臨  ", "Y",
         escPosLabel(cp("A5-7  數.1/1"), cp("雞排"), "", "", QByteArray(), QByteArray(12, ' ') + cp("謝謝光臨"))},
    };
    frmL90& form = frmL90::instance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // No load step runs in this loop, so the remark has to be picked up anew while the label
        // is made.
        slipRemark(row.slipRemark);
        form.KPLabelNoPrice = row.noPrice;
        const QString file = outFile(QStringLiteral("l90.bin"));
        qint16 fileNo = openLabelPort(file);
        waits.clear();
        EXPECT_TRUE(form.L90P35(1, row.name, QStringLiteral("60"), row.cap, row.remark, fileNo, row.checkNo, 1, 0,
                                row.table));
        LabelPorts::close(fileNo);
        const QByteArray bytes = fileBytes(file);
        EXPECT_EQ(bytes, kStart + row.expected);
        // A single label costs one wait of half a second and no long pause.
        EXPECT_EQ(waits, QList<float>{0.5f});
        EXPECT_EQ(platform::Cp950::decode(bytes).count(u'?'), 0);  // no character parted
    }
    // Left by the last row: the blanks around the stored remark are gone.
    EXPECT_EQ(form.SlipRemark1, u"謝謝光臨");
}

TEST_P(LabelPortTest, LongBatchesPauseAtTheThirtiethLabel)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    frmL90& form = frmL90::instance();
    const QString file = outFile(QStringLiteral("l90.bin"));
    qint16 fileNo = openLabelPort(file);
    // The arguments 33 and 28 are the size of the whole batch and the labels already printed, so
    // numbering goes on at 29. A count of 0 prints nothing but still succeeds.
    EXPECT_TRUE(form.L90P35(0, QStringLiteral("茶"), 30, QString(), QString(), fileNo, QStringLiteral("9"), 33, 28,
                            QStringLiteral("A1")));
    EXPECT_EQ(fileBytes(file), kStart);  // no labels: the setup alone
    // Five labels, 29 to 33. The thirtieth of the batch is only the second of this call, which
    // shows that the pause follows the running number and not the labels of one call.
    EXPECT_TRUE(form.L90P35(5, QStringLiteral("茶"), 30, QString(), QString(), fileNo, QStringLiteral("9"), 33, 28,
                            QStringLiteral("A1")));
    LabelPorts::close(fileNo);
    const QByteArray bytes = fileBytes(file);
    for (int n = 29; n <= 33; ++n)
        EXPECT_TRUE(bytes.contains(cp(QStringLiteral("A1-9  數.%1/33\r\n").arg(n)))) << n;
    EXPECT_EQ(bytes.count(kFeed), 5);
    // One half second for each of the two calls, the one without labels included; the pause comes
    // after them as ten waits of one second, not as a single wait of ten.
    QList<float> expected{0.5f, 0.5f};
    for (int second = 0; second < 10; ++second)
        expected << 1.0f;
    EXPECT_EQ(waits, expected);  // one pause of ten seconds, after label 30
}

TEST_P(LabelPortTest, DplJobsByteForByte)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    // Builds the expected job from its changing parts. The time is written out as 14:05, so the
    // comparison holds only while the program's clock shows that time in the test.
    auto job = [](const QByteArray& count, const QByteArray& checkNo, const QByteArray& name1,
                  const QByteArray& name2, const QByteArray& remark1, const QByteArray& remark2,
                  const QByteArray& slipRemark) {
        QByteArray j = "\x02KI<0\r\x02L\rD11\r120000000850115" + count + "\r120000000850010[14:05]\r";
        // Without a check number its record disappears, while empty name and remark parts below
        // keep theirs.
        if (!checkNo.isEmpty())
            j += "1;0005000850070" + checkNo + "\r";
        j += "120000000780010" + QByteArray(22, '-') + "\r1;0005000680010" + name1 + "\r1;0005000530010" + name2 +
             "\r1;0005000380010" + cp(QStringLiteral("口味:")) + remark1 + "\r1;0005000250010" + remark2 +
             "\r12220000040009560\r1;0005000100010" + slipRemark + "\rPE\rH15\rE\r";
        return j;
    };
    // The counter is the labels before plus one, over a total of 3: 0 before gives 1/3, 2 before
    // gives 3/3. Ten characters are 20 bytes, so the tenth moves to the second name record. The
    // two remark parts come to 13 bytes in both rows, 8 and 5 or 4 and 9, filled up with blanks.
    const struct {
        const char* what;
        QString name, cap, remark, checkNo, slipRemark;
        int count, before;
        QByteArray expected;
    } cases[] = {
        {"short name: an empty second part", "雞排飯", "大", "少辣多蔥", "0035", "", 1, 0,
         job("1/3", "0035", cp("雞排飯-大"), "", cp("少辣多蔥"), QByteArray(5, ' '), "")},
        {"no check number", "一二三四五六七八九十", "", "ab", "", "謝謝", 1, 2,
         job("3/3", "", cp("一二三四五六七八九"), cp("十"), "ab  ", QByteArray(9, ' '), cp("謝謝"))},
    };
    frmL90& form = frmL90::instance();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        slipRemark(row.slipRemark);
        const QString file = outFile(QStringLiteral("dpl.bin"));
        qint16 fileNo = openLabelPort(file);
        // The table A5 is passed as for the other stream, but the DPL job does not print it.
        EXPECT_TRUE(form.ARGP35(row.count, row.name, 60, row.cap, row.remark, fileNo, row.checkNo, 3, row.before,
                                QStringLiteral("A5")));
        LabelPorts::close(fileNo);
        EXPECT_EQ(fileBytes(file), row.expected);
    }
    EXPECT_TRUE(waits.isEmpty());  // the DPL printer is not paced
}

TEST_P(LabelPortTest, AClosedPortFailsTheStreamWithItsOwnName)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    frmL90& form = frmL90::instance();
    // Opened and closed at once, so the number was valid but belongs to no port by the time the
    // streams use it.
    qint16 fileNo = openLabelPort(outFile(QStringLiteral("gone.bin")));
    LabelPorts::close(fileNo);
    shownMessages.clear();
    EXPECT_FALSE(form.L90P35(1, QStringLiteral("茶"), 30, QString(), QString(), fileNo, QString(), 1, 0, QString()));
    EXPECT_FALSE(form.ARGP35(1, QStringLiteral("茶"), 30, QString(), QString(), fileNo, QString(), 1, 0, QString()));
    // Each stream returns false and shows one box. The count is asserted because the next lines
    // index into the list.
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("frmL90_L90P35")));
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("frmL90_ARGP35")));
    form.OpenDrawer(QStringLiteral("anything"));  // the label printers have no drawer
}

// A serial label printer: the port's device is a pseudo-terminal, and the
// stream reaches the other end unchanged (no CR added before LF).
TEST_P(LabelPortTest, ASerialPortCarriesTheStreamUnchanged)
{
    if (isPostgreSQL())
        GTEST_SKIP() << "the stream does not depend on the engine";
    int master = -1, slave = -1;
    char slaveName[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
    ::close(slave);
    // The terminal lies outside the output folder and is still accepted: the folder rule is for
    // plain files, not for devices.
    setting(QStringLiteral("COM3"), QString::fromLocal8Bit(slaveName));
    frmL90& form = frmL90::instance();
    qint16 fileNo = openLabelPort(QStringLiteral("COM3"));
    EXPECT_TRUE(form.L90P35(1, QStringLiteral("雞排"), 60, QString(), QStringLiteral("不辣"), fileNo,
                            QStringLiteral("0035"), 1, 0, QStringLiteral("A5")));
    const QByteArray expected = kStart + escPosLabel(cp("A5-0035  數.1/1"), cp("雞排"), "", cp("不辣"),
                                                     QByteArray(16, ' ') + "$60", QByteArray(16, ' ') + "[A5]");
    QByteArray received;
    pollfd wait{master, POLLIN, 0};
    // The stream may arrive in pieces, so reading goes on until the full length is there or
    // nothing comes for two seconds.
    while (received.size() < expected.size() && ::poll(&wait, 1, 2000) > 0) {
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    // The port stays open while the other end is read, because a pseudo-terminal whose slave side
    // is closed reports a hang-up instead of waiting for more.
    LabelPorts::close(fileNo);
    ::close(master);
    EXPECT_EQ(received, expected);
}

// The test of the port names runs on both engines; the stream tests skip themselves on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, LabelPortTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace testsupport
