/*
 * Checks ini values on real files by comparing both sides: the text that read() hands back and the
 * exact bytes that write() leaves on disk. Tests plant a file with put() or let write() create it,
 * then look at it through read(), bytes() or inUtf8(). Every test gets a fresh temporary folder,
 * so no file exists until one of those two makes it. Chinese values are expected in code page 950,
 * which is why the byte comparisons use Cp950::encode or hex escapes.
 */
#include <Cp950.h>
#include <IniFile.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::IniFile::read;
using platform::IniFile::write;

class IniFileTest : public ::testing::Test {
protected:
    QString file(const QString& name = QStringLiteral("ZAN.INI")) { return dir.filePath(name); }
    // Opening with WriteOnly truncates, so a second put() replaces the whole file. The QFile
    // closes on return, which flushes the bytes before the code under test reads them. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void put(const QByteArray& bytes)
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray bytes()
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyPrivately)
{
    ASSERT_TRUE(write(file(), QStringLiteral("PARAM"), QStringLiteral("Password"), QStringLiteral("秘密")));
    EXPECT_EQ(bytes(), QByteArray("[PARAM]\r\nPassword=") + platform::Cp950::encode(QStringLiteral("秘密")) + "\r\n");
    QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(file()).permissions() & others) << "an ini file holds passwords";
    // Section and key are both asked for in another case than they were written in.
    EXPECT_EQ(read(file(), QStringLiteral("param"), QStringLiteral("PASSWORD")), QStringLiteral("秘密"));
}

TEST_F(IniFileTest, ReadsFilesOtherToolsWroteWithOddSpacing)
{
    put(QByteArray("; written by hand\n"
                   "  [ Param ]  \n"
                   "KPFileDir1 =  \\\\pos1\\print  \n"
                   "\tOFPrinter\t=\t\"Kitchen 80\"\t\n"
                   "Empty=\n"
                   "NoEquals\n"
                   "[Other]\n"
                   "KPFileDir1=wrong\n"
                   "[PARAM]\n"
                   "Late=second section of the same name is not read"));
    // An empty value, a missing key and a missing section all compare equal to QString(), so a
    // caller cannot tell them apart by the value. "Late" stands only under the second [PARAM], so
    // the lookup must stop at the end of the first.
    struct Case {
        const char* section;
        const char* key;
        QString value;
    } cases[] = {
        {"PARAM", "KPFileDir1", QStringLiteral("\\\\pos1\\print")},
        {"param", "ofprinter", QStringLiteral("Kitchen 80")},
        {"PARAM", "Empty", QString()},
        {"PARAM", "Missing", QString()},
        {"Missing", "KPFileDir1", QString()},
        {"Other", "KPFileDir1", QStringLiteral("wrong")},
        {"PARAM", "Late", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(file(), QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value)
            << c.section << "/" << c.key;
    EXPECT_EQ(read(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("PARAM"), QStringLiteral("A")), QString());
}

TEST_F(IniFileTest, LongValuesAreCutToTheBuffer)
{
    QString value = QString(300, u'x');
    ASSERT_TRUE(write(file(), QStringLiteral("PARAM"), QStringLiteral("Long"), value));
    EXPECT_EQ(read(file(), QStringLiteral("PARAM"), QStringLiteral("Long")), QString(255, u'x'));
    // The cut falls one byte below the size passed: 128 leaves 127, and the default leaves 255.
    EXPECT_EQ(read(file(), QStringLiteral("PARAM"), QStringLiteral("Long"), 128), QString(127, u'x'));

    // 128 Chinese characters are 256 bytes: the 255-byte cut splits the last one.
    ASSERT_TRUE(write(file(), QStringLiteral("PARAM"), QStringLiteral("Wide"), QString(128, QChar(0x4E2D))));
    QString cut = read(file(), QStringLiteral("PARAM"), QStringLiteral("Wide"));
    // 255 bytes hold 127 whole two-byte characters (254 bytes) and one lone lead byte, which
    // decodes to a question mark.
    EXPECT_EQ(cut, QString(127, QChar(0x4E2D)) + u'?');
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsTheRestByteForByte)
{
    // Bare LF endings, the spaces in "A = 1" and the missing final newline are deliberate: a
    // writer that normalised the file would fail the comparisons below.
    put(QByteArray("; comment\n[PARAM]\nA = 1\nB=2\n\n[Other]\nC=3"));
    ASSERT_TRUE(write(file(), QStringLiteral("param"), QStringLiteral("b"), QStringLiteral("中")));
    // The key takes the caller's spelling, so B becomes b, while the line keeps its LF. A4 A4 is
    // the character in code page 950.
    EXPECT_EQ(bytes(), QByteArray("; comment\n[PARAM]\nA = 1\nb=\xA4\xA4\n\n[Other]\nC=3"));

    ASSERT_TRUE(write(file(), QStringLiteral("PARAM"), QStringLiteral("New"), QString()));
    // A new key goes after the section's last filled line, ahead of the blank one, and ends in
    // CRLF even in an LF file. An empty value writes "New=" and does not remove the key.
    EXPECT_EQ(bytes(), QByteArray("; comment\n[PARAM]\nA = 1\nb=\xA4\xA4\nNew=\r\n\n[Other]\nC=3"));
    EXPECT_EQ(read(file(), QStringLiteral("PARAM"), QStringLiteral("New")), QString());

    ASSERT_TRUE(write(file(), QStringLiteral("Third"), QStringLiteral("D"), QStringLiteral("4")));
    // "C=3" had no line ending, so it must gain one first, or the new section header would run on
    // from it.
    EXPECT_TRUE(bytes().endsWith("[Other]\nC=3\r\n[Third]\r\nD=4\r\n"));
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFailsAndCreatesNothing)
{
    QString target = dir.filePath(QStringLiteral("no/such/ZAN.INI"));
    EXPECT_FALSE(write(target, QStringLiteral("PARAM"), QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace

// An editor that saves in UTF-8 may put a byte-order mark at the head: it is
// no part of the first line (the section under it is found), and a write
// leaves it; the file is told to be in UTF-8, which its Chinese values are
// read wrong in.
namespace {

TEST_F(IniFileTest, AByteOrderMarkIsNoPartOfTheFirstLineAndAFileInUtf8IsToldSo)
{
    put("\xEF\xBB\xBF[PARAM]\r\nKPFileDir1=/srv/pos1\r\n");
    EXPECT_EQ(read(file(), QStringLiteral("PARAM"), QStringLiteral("KPFileDir1")), QStringLiteral("/srv/pos1"));
    ASSERT_TRUE(write(file(), QStringLiteral("PARAM"), QStringLiteral("StoreNo"), QStringLiteral("S001")));
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[PARAM]\r\nKPFileDir1=/srv/pos1\r\nStoreNo=S001\r\n"));

    // A mark is enough by itself, even before plain ASCII. Without one, only non-ASCII bytes can
    // tell the encodings apart, so pure ASCII is reported as not UTF-8.
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } files[] = {
        {"a mark", "\xEF\xBB\xBF[PARAM]\r\n", true},
        {"Chinese in UTF-8", QStringLiteral("[PARAM]\r\nAppTitle=廚房\r\n").toUtf8(), true},
        {"Chinese in code page 950", platform::Cp950::encode(QStringLiteral("[PARAM]\r\nAppTitle=廚房\r\n")), false},
        {"ASCII alone", "[PARAM]\r\nStoreNo=S001\r\n", false},
    };
    for (const auto& each : files) {
        SCOPED_TRACE(each.what);
        put(each.bytes);
        EXPECT_EQ(platform::IniFile::inUtf8(file()), each.utf8);
    }
}

}  // namespace
