// Byte arrays, hex, UTF-8 and checksums.
#include "TestSupport.h"

#include <AppError.h>
#include <Cp950.h>
#include <basBase.h>

namespace {

using testsupport::ProgramFolderTest;

TEST(Hex, WritesBytesAndTexts)
{
    struct {
        // A QVariant, because ByteToHex also takes numbers written as text: "65" is the value 65,
        // hex 41. Only the lowest byte is used, so 256 (hex 100) gives "00" and -1 gives "FF".
        QVariant value;
        QString hex;
    } bytes[] = {{10, "0A"}, {255, "FF"}, {256, "00"}, {-1, "FF"}, {QStringLiteral("65"), "41"}};
    for (const auto& c : bytes)
        EXPECT_EQ(basBase::ByteToHex(c.value), c.hex);
    EXPECT_THROW(basBase::ByteToHex(QStringLiteral("x")), platform::AppError);

    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(basBase::BytesToHex(QByteArray("\x00\x1B\xFF", 3)), QStringLiteral("001BFF"));
    EXPECT_EQ(basBase::BytesToHex(QByteArray()), QString());
    EXPECT_EQ(basBase::StrToHex(QStringLiteral("A中")), QStringLiteral("41A4"));
    // Only the low byte of a character's code page 950 code is written: 許 is B35C and gives 5C.
    // That loses information, so HexToStr can't bring the character back and reads 5C as a
    // backslash.
    EXPECT_EQ(basBase::StrToHex(QStringLiteral("許|")), QStringLiteral("5C7C"));
    // HexOut writes the UTF-16 units with the low byte first: "A" is 0041 and becomes 4100, 中 is
    // 4E2D and becomes 2D4E.
    EXPECT_EQ(basBase::HexOut(QStringLiteral("AB")), QStringLiteral("41004200"));
    EXPECT_EQ(basBase::HexOut(QStringLiteral("中")), QStringLiteral("2D4E"));
    EXPECT_EQ(basBase::HexOut(QString()), QString());
}

TEST(Hex, ReadsPairsGroupsAndLongs)
{
    // The position counts pairs from 1, not digits from 0; a position before the first or after
    // the last pair gives 0.
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("0A1B"), 1), 10);
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("0A1B"), 2), 27);
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("0A1B"), 3), 0);
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("0a1b"), 2), 27);
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("0A1B"), 0), 0);
    // Reading stops at the first character that isn't a hex digit, so "1Z" is 1 and "Z1" is 0.
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("1Z"), 1), 1);
    EXPECT_EQ(basBase::HexByteAt(QStringLiteral("Z1"), 1), 0);

    // With an odd number of digits the first one stands alone, as if a zero came before it: 0A BC.
    EXPECT_EQ(basBase::HexToBytes(QStringLiteral("ABC")), QByteArray("\x0A\xBC", 2));
    EXPECT_EQ(basBase::HexToBytes(QStringLiteral("00ff")), QByteArray("\x00\xFF", 2));
    EXPECT_TRUE(basBase::HexToBytes(QString()).isEmpty());

    // Here the odd digit is dropped at the end, the opposite of HexToBytes.
    EXPECT_EQ(basBase::HexToStr(QStringLiteral("41426")), QStringLiteral("AB"));
    EXPECT_EQ(basBase::HexToStr(QStringLiteral("5C7C")), QStringLiteral("\\|"));
    // A4 alone is only the first half of a two-byte character and can't be decoded.
    EXPECT_EQ(basBase::HexToStr(QStringLiteral("A4")), QStringLiteral("?"));

    const QList<qint32> longs = basBase::HexToLongs(QStringLiteral("FEDCBA9876543210"));
    // Each group of eight digits is one signed 32-bit value, so FEDCBA98, with its top bit set,
    // comes out negative.
    EXPECT_EQ(longs, (QList<qint32>{-19088744, 1985229328}));
    EXPECT_EQ(basBase::LongsToHex(longs), QStringLiteral("FEDCBA9876543210"));
    EXPECT_EQ(basBase::LongsToHex({255}), QStringLiteral("000000FF"));
    EXPECT_EQ(basBase::HexToLongs(QStringLiteral("FFFFFFFF")), QList<qint32>{-1});
    // Digits that don't fill a group of eight are dropped; seven digits alone therefore give an
    // empty list.
    EXPECT_EQ(basBase::HexToLongs(QStringLiteral("FFFFFFFF123")), QList<qint32>{-1});
    EXPECT_TRUE(basBase::HexToLongs(QStringLiteral("1234567")).isEmpty());
    EXPECT_EQ(basBase::LongsToHex({}), QString());
    basBase::HexLongsSelfTest();
}

TEST(Hex, RandomByteIsTwoHexDigits)
{
    // Repeated because the value is random: a missing leading zero would only show for values
    // below 16.
    for (int i = 0; i < 50; ++i) {
        QString hex = basBase::RandomHexByte();
        ASSERT_EQ(hex.size(), 2);
        EXPECT_EQ(basBase::HexToBytes(hex).size(), 1);
        EXPECT_EQ(hex, hex.toUpper());
    }
}

// Fixture for functions that report errors in a message box, which the plain tests can't observe.
class ByteErrors : public ProgramFolderTest {};

TEST_F(ByteErrors, HexDumpsStartEveryLineWithADot)
{
    EXPECT_EQ(basBase::HexDump(QStringLiteral("AB")), QStringLiteral(".41 00 42 00 "));
    // "AB" is the four UTF-16 bytes 41 00 42 00, so a width of 3 breaks the line after the third.
    EXPECT_EQ(basBase::HexDump(QStringLiteral("AB"), 3), QStringLiteral(".41 00 42 \r\n.00 "));
    // A width of 0 puts one line break in front and none between the bytes.
    EXPECT_EQ(basBase::HexDump(QStringLiteral("AB"), 0), QStringLiteral("\r\n.41 00 42 00 "));
    EXPECT_EQ(basBase::HexDumpA(QByteArray("\x01\x02\x03\x04", 4), 2), QStringLiteral(".01 02 \r\n.03 04 "));
    EXPECT_EQ(basBase::HexDump(QString()), QString());
    EXPECT_TRUE(shownMessages.isEmpty());

    // An empty byte array is an error with a box, while HexDump accepts an empty text quietly.
    EXPECT_EQ(basBase::HexDumpA(QByteArray()), QString());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(HexDumpA)")));
}

TEST(Utf8, EncodesAndDecodes)
{
    const QByteArray bytes = basBase::EncodeToBytes(QStringLiteral("中"));
    EXPECT_EQ(bytes, QByteArray("\xE4\xB8\xAD"));
    EXPECT_EQ(basBase::UTF8ToStr(bytes, 3), QStringLiteral("中"));
    // The length counts bytes, not characters: two of the five bytes are decoded and 中 is left
    // out.
    EXPECT_EQ(basBase::UTF8ToStr(QByteArray("ab\xE4\xB8\xAD"), 2), QStringLiteral("ab"));
    EXPECT_EQ(basBase::UTF8ToStr(QByteArray("a\xFF"), 2), QStringLiteral("a\uFFFD"));
    EXPECT_TRUE(basBase::EncodeToBytes(QString()).isEmpty());
    EXPECT_THROW(basBase::UTF8ToStr(QByteArray(), 1), platform::AppError);
}

TEST_F(ByteErrors, CopyMoveAndAppend)
{
    QByteArray target("xyz");
    // BArrayCopy writes over the start of the target and never makes it longer; the optional last
    // argument limits how many bytes are copied.
    EXPECT_TRUE(basBase::BArrayCopy("ab", target));
    EXPECT_EQ(target, QByteArray("abz"));
    EXPECT_TRUE(basBase::BArrayCopy("123", target, 1));
    EXPECT_EQ(target, QByteArray("1bz"));

    // A target too small: the elements that fitted, then the error box.
    QByteArray small("..");
    EXPECT_FALSE(basBase::BArrayCopy("abcd", small));
    EXPECT_EQ(small, QByteArray("ab"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(BArrayCopy)")));

    QByteArray moved("abc");
    // For BArrayMove the last argument is the start position in the target, counted from 0. Unlike
    // BArrayCopy it extends the target: two bytes at position 2 turn a length of 3 into 4.
    EXPECT_TRUE(basBase::BArrayMove("XY", moved, 2));
    EXPECT_EQ(moved, QByteArray("abXY"));
    EXPECT_TRUE(basBase::BArrayMove("Q", moved));
    EXPECT_EQ(moved, QByteArray("QbXY"));
    QByteArray grown;
    EXPECT_TRUE(basBase::BArrayMove("Z", grown, 2));
    // The positions before the start are filled with zero bytes.
    EXPECT_EQ(grown, QByteArray("\0\0Z", 3));
    EXPECT_FALSE(basBase::BArrayMove(QByteArray(), moved, 0));
    EXPECT_EQ(moved, QByteArray("QbXY"));
    EXPECT_FALSE(basBase::BArrayMove("Z", moved, QStringLiteral("x")));
    // One box came from BArrayCopy above, so just one of the last two failures showed a box.
    EXPECT_EQ(shownMessages.size(), 2);

    QByteArray appended("ab");
    // For BArrayAppend the last argument is the largest number of bytes to take; 9 is more than
    // the source has, so the whole source is added.
    EXPECT_TRUE(basBase::BArrayAppend("123", appended, 2));
    EXPECT_EQ(appended, QByteArray("ab12"));
    EXPECT_TRUE(basBase::BArrayAppend("xy", appended, 9));
    EXPECT_EQ(appended, QByteArray("ab12xy"));
    EXPECT_TRUE(basBase::BArrayAppend("!", appended));
    EXPECT_EQ(appended, QByteArray("ab12xy!"));
    EXPECT_THROW(basBase::BArrayAppend(QByteArray(), appended), platform::AppError);
}

TEST_F(ByteErrors, GetBitReadsBitsZeroToSeven)
{
    // 5 is binary 101, with bit 0 the lowest.
    const int expected[] = {1, 0, 1};
    for (int n = 0; n < 3; ++n) {
        int bit = -1;
        EXPECT_TRUE(basBase::GetBit(5, n, bit));
        EXPECT_EQ(bit, expected[n]);
    }
    // A value no bit can have, to show whether GetBit wrote its result.
    int bit = 42;
    EXPECT_TRUE(basBase::GetBit(128, 7, bit));
    EXPECT_EQ(bit, 1);
    bit = 42;
    // A bit number outside 0 to 7 is refused quietly, leaving the result variable untouched; a
    // value that isn't a number shows a box.
    EXPECT_FALSE(basBase::GetBit(5, 8, bit));
    EXPECT_FALSE(basBase::GetBit(5, -1, bit));
    EXPECT_EQ(bit, 42);
    EXPECT_TRUE(shownMessages.isEmpty());
    EXPECT_FALSE(basBase::GetBit(QStringLiteral("x"), 0, bit));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(GetBit)")));
}

TEST(Checksum, SumsSquaredCodesByPosition)
{
    // "AB": 65^2 x 1 + 66^2 x 2
    EXPECT_EQ(basBase::StrChkSum(QStringLiteral("AB")), 4225 + 8712);
    EXPECT_EQ(basBase::StrChkSum(QString()), 0);
    // A4A4 as a signed 16-bit code is -23388.
    EXPECT_EQ(basBase::StrChkSum(QStringLiteral("中")), 23388 * 23388);
    EXPECT_TRUE(basBase::ChkSumOK(QStringLiteral("AB"), 12937));
    EXPECT_FALSE(basBase::ChkSumOK(QStringLiteral("AB"), 12938));
    // One 中 squared is 546998544, and the positions 1+2+3+4 multiply it by 10, far above the
    // signed 32-bit limit of 2147483647. Two of them, with a factor of 3, would still fit.
    EXPECT_THROW(basBase::StrChkSum(QStringLiteral("中中中中")), platform::AppError);
    // The code of "a" is 97 and its square 9409, so the sum would pass the same limit at position
    // 676, long before the end of this text.
    EXPECT_THROW(basBase::StrChkSum(QString(32768, u'a')), platform::AppError);
}

}  // namespace
