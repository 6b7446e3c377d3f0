/*
 * Converts short texts to code page 950 bytes and back, and checks exact bytes, lengths and the
 * question mark that stands in for what cannot be converted. The tests share no state and need no
 * order. The widths byteWidth gives are those of the encoded text, so ü counts one, like its
 * question mark.
 */
#include <Cp950.h>

#include <gtest/gtest.h>

using platform::Cp950::byteWidth;
using platform::Cp950::decode;
using platform::Cp950::encode;

TEST(Cp950, RoundTripsChineseAndLatinText)
{
    const QString text = QStringLiteral("外帶99號 Joe's 麵\r\n");
    QByteArray bytes = encode(text);
    // Nineteen bytes: 外帶 4, 99 2, 號 2, a space 1, Joe's 5, a space 1, 麵 2, the line end 2.
    EXPECT_EQ(bytes.size(), 4 + 2 + 2 + 1 + 5 + 1 + 2 + 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xA5\x7E"));  // 外
    EXPECT_EQ(decode(bytes), text);
}

TEST(Cp950, TrailBytesThatLookLikeAsciiStayInsideTheirCharacter)
{
    // 功 is A5 5C: its trail byte is a backslash; 許 is B3 5C.
    QByteArray bytes = encode(QStringLiteral("功許|"));
    EXPECT_EQ(bytes, QByteArray("\xA5\x5C\xB3\x5C|"));
    EXPECT_EQ(decode(bytes), QStringLiteral("功許|"));
}

TEST(Cp950, QuestionMarkRules)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"cut double-byte character at the end", QByteArray("AB\xA4"), QStringLiteral("AB?")},
        {"lead byte before a line end keeps the line end", QByteArray("\xA4\r\n"), QStringLiteral("?\r\n")},
        {"empty input", QByteArray(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes), c.text) << c.what;

    // A QString holds this emoji as two UTF-16 units, yet one question mark comes out, not two.
    EXPECT_EQ(encode(QStringLiteral("a😀b")), QByteArray("a?b"));     // outside the code page
    EXPECT_EQ(encode(QStringLiteral("ü中")), QByteArray("?\xA4\xA4"));
}

TEST(Cp950, ByteWidthCountsTwoForChineseOneForTheRest)
{
    EXPECT_EQ(byteWidth(QStringLiteral("內用12號")), 2 + 2 + 2 + 2);
    EXPECT_EQ(byteWidth(QStringLiteral("ab")), 2);
    EXPECT_EQ(byteWidth(QStringLiteral("ü")), 1);
}
