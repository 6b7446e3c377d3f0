// Goods labels with a barcode on a raw label-printer port, byte for byte:
// the three sizes, the barcode system chosen by the code's length, Chinese
// names cut at their byte limits, the cuts every ten labels, and a port
// that may not be written.
#include <Cp950.h>
#include <SettingsStore.h>
#include <TestSupport.h>
#include <basBase.h>
#include <frmL90.h>
#include <LabelPorts.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

QByteArray cp(const QString& text)
{
    return platform::Cp950::encode(text);
}

QByteArray bytesOf(std::initializer_list<int> codes)
{
    QByteArray bytes;
    for (int code : codes)
        bytes += char(code);
    return bytes;
}

const QByteArray kInit("\x1b@", 2);
const QByteArray kFeed("\x1c(L\x02\x00" "B0", 7);
const QByteArray kCut("\x1bi", 2);

class GoodsLabelTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QDir().mkpath(path(QStringLiteral("out")));
        platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"),
                                      path(QStringLiteral("out")));
        LabelPorts::setWaitForTests([this](float seconds) { waits << seconds; });
        basBase::gCustName = QStringLiteral("小館");
    }
    void TearDown() override
    {
        LabelPorts::setWaitForTests({});
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Ports"), QStringLiteral("OutputFolder"));
        basBase::gCustName.clear();
        ProgramFolderTest::TearDown();
    }
    QString port() const { return path(QStringLiteral("out/goods.bin")); }
    QByteArray written() const { return readBytes(QStringLiteral("out/goods.bin")); }
    QList<float> waits;
};

// The 50 x 55 mm label of one item, after its name lines.
QByteArray label50(const QByteArray& nameLines, const QByteArray& code, int system)
{
    return cp(QStringLiteral(" _< 小館 >_\r\n")) + bytesOf({0x1b, 0x21, 48, 0x1c, 0x21, 12}) + nameLines +
           bytesOf({0x1b, 0x21, 0, 0x1c, 0x21, 0, 0x1b, 0x45, 1}) + cp(QStringLiteral("成份: 雞肉\r\n      米飯\r\n")) +
           "\r\n2024/03/05~2024/03/06\r\n" + bytesOf({0x1d, 0x68, 99, 0x1d, 0x77, 2, 0x1d, 0x48, 2, 0x1d, 0x66, 49}) +
           bytesOf({0x1d, 0x6b, system}) + code + '\0' + "\r\n" + bytesOf({0x1b, 0x45, 0}) + kFeed;
}

QByteArray label40(const QByteArray& line1, const QByteArray& line2, const QByteArray& code)
{
    return line1 + "\r\n" + line2 + "\r\n" + bytesOf({0x1d, 0x68, 90, 0x1d, 0x77, 2, 0x1d, 0x48, 0, 0x1d, 0x6b, 4}) +
           code + '\0' + kFeed;
}

QByteArray label35(const QByteArray& line1, const QByteArray& line2, const QByteArray& code)
{
    return line1 + "\r\n" + line2 + "\r\n" + bytesOf({0x1d, 0x68, 90, 0x1d, 0x77, 2, 0x1d, 0x48, 2, 0x1d, 0x6b, 4}) +
           code + '\0' + kFeed;
}

TEST_F(GoodsLabelTest, OneLabelOfEachSizeByteForByte)
{
    frmL90& form = frmL90::instance();
    const QString twelve = QStringLiteral("一二三四五六七八九十甲乙");
    auto bl50 = [&](const QString& name, const QString& code) {
        return form.BL_50X55(1, name, QStringLiteral("85"), code, QStringLiteral("雞肉"), QStringLiteral("米飯"),
                             QString(), QStringLiteral("2024/03/05"), QStringLiteral("2024/03/06"), port());
    };
    auto bl40 = [&](const QString& name, const QString& code) {
        return form.BL_40x25(1, name, QStringLiteral("85"), code, port());
    };
    auto bl35 = [&](const QString& name, const QString& code) {
        return form.BL_35X25(1, name, QStringLiteral("85"), code, port());
    };
    const QByteArray start35 = kInit + bytesOf({0x1b, 0x33, 0}) + kInit;
    const QByteArray start40 = kInit + bytesOf({0x1b, 0x45, 1});
    const struct {
        const char* what;
        std::function<bool(const QString&, const QString&)> print;
        QString name, code;
        QByteArray expected;
        float wait;
    } cases[] = {
        // 50 x 55: seven characters stay on one line; up to 11 code characters are CODE39.
        {"50x55 seven characters", bl50, QStringLiteral("雞腿便當飯盒大"), QStringLiteral("A1234567890"),
         kInit + label50(cp(QStringLiteral("雞腿便當飯盒大\r\n$")) + QByteArray(13, ' ') + "85\r\n", "A1234567890", 4) + kCut,
         0.1f},
        // More than 11 characters: the name fills 22 bytes, the rest goes to the price line. A
        // code of 12 characters is CODABAR.
        {"50x55 long Chinese name", bl50, twelve, QStringLiteral("A12345678901"),
         kInit + label50(cp(QStringLiteral("一二三四五六七\r\n八九十甲$")) + QByteArray(5, ' ') + "85\r\n", "A12345678901", 6) +
             kCut,
         0.1f},
        // The 22-byte field would part the eleventh character, the 8-byte rest field
        // the character after it: no half character reaches the printer.
        {"50x55 cut inside a character", bl50, QStringLiteral("A") + twelve, QStringLiteral("123"),
         kInit + label50(cp(QStringLiteral("A一二三四五六\r\n七八九十$")) + QByteArray(5, ' ') + "85\r\n", "123", 4) + kCut,
         0.1f},
        // 40 x 25: up to 24 bytes on line 1, the price after 16 blanks.
        {"40x25 24 bytes", bl40, twelve, QStringLiteral("A12345678901"),
         start40 + label40(cp(twelve), QByteArray(16, ' ') + " $85", "A12345678901") + bytesOf({0x1b, 0x45, 0}) + kCut,
         0.1f},
        {"40x25 26 bytes", bl40, twelve + QStringLiteral("丙"), QStringLiteral("X1"),
         start40 + label40(cp(twelve), cp(QStringLiteral("丙 $85")), "X1") + bytesOf({0x1b, 0x45, 0}) + kCut, 0.1f},
        // 35 x 25: a short name in brackets; a longer one split after nine characters.
        {"35x25 short name", bl35, QStringLiteral("雞腿便當"), QStringLiteral("A12345678901"),
         start35 + label35(cp(QStringLiteral("<雞腿便當>")), QByteArray(10, ' ') + "$85", "A12345678901") + kCut, 0.5f},
        {"35x25 twelve characters", bl35, twelve, QStringLiteral("X1"),
         start35 + label35(cp(QStringLiteral("<一二三四五六七八九")), cp(QStringLiteral("十甲乙    > $85")), "X1") + kCut, 0.5f},
        {"35x25 cut to fourteen", bl35, twelve + QStringLiteral("丙丁戊己"), QStringLiteral("X1"),
         start35 + label35(cp(QStringLiteral("<一二三四五六七八九")), cp(QStringLiteral("十甲乙丙丁> $85")), "X1") + kCut,
         0.5f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        writeBytes(QStringLiteral("out/goods.bin"), QByteArray(4096, 'x'));  // an earlier, longer job
        waits.clear();
        EXPECT_TRUE(row.print(row.name, row.code));
        EXPECT_EQ(written(), row.expected);
        EXPECT_EQ(waits, QList<float>{row.wait});
    }
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_F(GoodsLabelTest, CutsEveryTenLabelsAndAfterTheLast)
{
    frmL90& form = frmL90::instance();
    const struct {
        const char* what;
        std::function<bool(int)> print;
        int count;
        QList<int> cutAfter;  // label numbers followed by a cut
    } cases[] = {
        {"50x55 x25", [&](int n) { return form.BL_50X55(n, "茶", 1, "1", "", "", "", "", "", port()); }, 25, {10, 20, 25}},
        {"50x55 x20", [&](int n) { return form.BL_50X55(n, "茶", 1, "1", "", "", "", "", "", port()); }, 20, {10, 20}},
        {"35x25 x25", [&](int n) { return form.BL_35X25(n, "茶", 1, "1", port()); }, 25, {10, 20, 25}},
        {"40x25 x25", [&](int n) { return form.BL_40x25(n, "茶", 1, "1", port()); }, 25, {25}},
        {"50x55 none", [&](int n) { return form.BL_50X55(n, "茶", 1, "1", "", "", "", "", "", port()); }, 0, {}},
        {"40x25 none", [&](int n) { return form.BL_40x25(n, "茶", 1, "1", port()); }, 0, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(row.print(row.count));
        // Walk the stream: a feed ends a label, a cut follows it.
        const QByteArray bytes = written();
        QList<int> cuts;
        int labels = 0;
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            if (bytes.mid(at, kFeed.size()) == kFeed)
                ++labels;
            else if (bytes.mid(at, kCut.size()) == kCut)
                cuts << labels;
        }
        EXPECT_EQ(labels, row.count);
        EXPECT_EQ(cuts, row.cutAfter);
    }
}

TEST_F(GoodsLabelTest, APortThatMayNotBeWrittenPrintsNothing)
{
    frmL90& form = frmL90::instance();
    writeBytes(QStringLiteral("shelf.txt"), "price list");
    const QString outside = path(QStringLiteral("shelf.txt"));
    EXPECT_FALSE(form.BL_50X55(1, "茶", 1, "1", "", "", "", "", "", outside));
    EXPECT_FALSE(form.BL_40x25(1, "茶", 1, "1", outside));
    EXPECT_FALSE(form.BL_35X25(1, "茶", 1, "1", outside));
    EXPECT_EQ(shownMessages, QStringList(3, QStringLiteral("連接埠無法使用:") + outside));
    EXPECT_EQ(readBytes(QStringLiteral("shelf.txt")), QByteArray("price list"));
    EXPECT_TRUE(waits.isEmpty());
}

}  // namespace
}  // namespace testsupport
