// Big5 byte-width layout: fill, cut and split on the CP950 bytes.
#include "TestSupport.h"

#include <Cp950.h>
#include <VbRuntime.h>
#include <basBase.h>

namespace {

using testsupport::ProgramFolderTest;

// A null that still has the type QString, unlike QVariant(), which has no type. The fill routines
// must treat both as empty text.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

// Widths count bytes, and a Chinese character takes two, so results are compared in encoded form.
QByteArray cp950(const QString& text)
{
    return platform::Cp950::encode(text);
}

// Each routine returns exactly the asked number of bytes, or nothing for a width of 0 or less.
// Text that is too long loses its end, also in PadLeftB: "123456" at 4 gives "1234". At width 3
// the four bytes of "中文" are cut inside the second character, whose remaining half becomes "?".
TEST(FillRoutines, CutAtExactlyTheWidthAndFill)
{
    struct Case {
        QVariant value;
        int width;
        QByteArray left, right, zero;   // CP950 bytes of PadLeftB, PadRightB, ZeroPadB
    } cases[] = {
        {QStringLiteral("中文"), 6, "  \xA4\xA4\xA4\xE5", "\xA4\xA4\xA4\xE5  ", "00\xA4\xA4\xA4\xE5"},
        {QStringLiteral("中文"), 4, "\xA4\xA4\xA4\xE5", "\xA4\xA4\xA4\xE5", "\xA4\xA4\xA4\xE5"},
        {QStringLiteral("中文"), 3, "\xA4\xA4?", "\xA4\xA4?", "\xA4\xA4?"},
        {QStringLiteral("中文"), 0, "", "", ""},
        {QStringLiteral("中文"), -1, "", "", ""},
        {QStringLiteral("12"), 5, "   12", "12   ", "00012"},
        {QStringLiteral("123456"), 4, "1234", "1234", "1234"},
        {kNull, 4, "    ", "    ", "0000"},
        {QVariant(), 2, "  ", "  ", "00"},
        {7, 3, "  7", "7  ", "007"},
        {1.5, 4, " 1.5", "1.5 ", "01.5"},
        // Trail bytes 0x5C "\" and 0x7C "|" stay part of their characters.
        {QStringLiteral("許功餐四"), 9, " \xB3\x5C\xA5\x5C\xC0\x5C\xA5\x7C", "\xB3\x5C\xA5\x5C\xC0\x5C\xA5\x7C ",
         "0\xB3\x5C\xA5\x5C\xC0\x5C\xA5\x7C"},
        {QStringLiteral("許功"), 3, "\xB3\x5C?", "\xB3\x5C?", "\xB3\x5C?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vb::CStr(c.value).toStdString() + " width " + std::to_string(c.width));
        EXPECT_EQ(cp950(basBase::PadLeftB(c.value, c.width)), c.left);
        EXPECT_EQ(cp950(basBase::PadRightB(c.value, c.width)), c.right);
        EXPECT_EQ(cp950(basBase::ZeroPadB(c.value, c.width)), c.zero);
    }
}

TEST(ByteTextFields, TakeBytesAndReplaceBlanks)
{
    // Six bytes: A at 1, the wide blank at 2 and 3, B at 4, zero bytes at 5 and 6. The length 2 is
    // passed because a plain C string would end at its first zero byte.
    const QByteArray record = cp950(QStringLiteral("A\u3000B")) + QByteArray("\0\0", 2);
    EXPECT_EQ(basBase::AnsiToStr(record), QStringLiteral("A  B"));
    EXPECT_EQ(basBase::MidAnsi(record, 1, 4), QStringLiteral("A  B"));
    // MidAnsi turns the two zero bytes into blanks; MidAnsiTrim below keeps them and strips only
    // the blanks around the text.
    EXPECT_EQ(basBase::MidAnsi(record, 4, 3), QStringLiteral("B  "));
    EXPECT_EQ(basBase::MidAnsiTrim(record, 4, 3), QStringLiteral("B") + QChar(0) + QChar(0));
    EXPECT_EQ(basBase::MidAnsiTrim(cp950(QStringLiteral("  許功 ")), 1, 7), QStringLiteral("許功"));
    EXPECT_EQ(basBase::MidAnsi(cp950(QStringLiteral("ab許功c")), 3, 4), QStringLiteral("許功"));
    // Positions count from 1, so a start of 0 or less gives an empty text, as does one past the
    // end. A length that runs over is cut: from byte 5 only two bytes are left.
    EXPECT_EQ(basBase::MidAnsi(record, 0, 3), QString());
    EXPECT_EQ(basBase::MidAnsiTrim(record, -1, 3), QString());
    EXPECT_EQ(basBase::MidAnsi(record, 20, 3), QString());
    EXPECT_EQ(basBase::MidAnsi(record, 5, 99), QStringLiteral("  "));
    EXPECT_EQ(basBase::AnsiToStr(QByteArray()), QString());
}

// The fixture is needed for shownMessages, where the routine's error box ends up.
class SplitLine : public ProgramFolderTest {};

// The line is filled up to the width when the next character would not fit whole. For "a許功餐四b" at
// 6, "a許功" takes 5 bytes and "餐" would reach 7, so one blank is added and "餐四b" is the rest.
TEST_F(SplitLine, NeverSplitsAChineseCharacter)
{
    struct Case {
        QString text;
        qint16 width;
        QString line, rest;   // rest "<kept>" when the argument keeps its value
    } cases[] = {
        {QStringLiteral("中文字"), 5, QStringLiteral("中文 "), QStringLiteral("字")},
        {QStringLiteral("ab中"), 3, QStringLiteral("ab "), QStringLiteral("中")},
        {QStringLiteral("abcde"), 4, QStringLiteral("abcd"), QStringLiteral("e")},
        {QStringLiteral("ab"), 4, QStringLiteral("ab  "), QStringLiteral("<kept>")},
        {QStringLiteral("中文字"), 6, QStringLiteral("中文字"), QStringLiteral("<kept>")},
        {QStringLiteral("a許功餐四b"), 6, QStringLiteral("a許功 "), QStringLiteral("餐四b")},
        {QStringLiteral("許功餐四"), 7, QStringLiteral("許功餐 "), QStringLiteral("四")},
        {QString(), 2, QStringLiteral("  "), QStringLiteral("<kept>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString rest = QStringLiteral("<kept>");
        QString line = basBase::InvPrinter_getAnsiSubStr(c.text, c.width, rest);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(cp950(line).size(), c.width);
        EXPECT_EQ(rest, c.rest);
    }
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST_F(SplitLine, SplitsALongTextInALoopWithoutLosingAByte)
{
    const QString text = QStringLiteral("許功蓋餐廳四號桌 A套餐x2 飲料|冰");
    QString all, rest = text;
    // Each pass takes at least four of the five bytes, so 20 passes are ample; the bound ends the
    // loop if the rest never becomes empty.
    for (int i = 0; i < 20 && !rest.isEmpty(); ++i) {
        QString piece = rest;
        // The routine leaves the rest untouched when the text fits. Without this clearing the last
        // piece would come back again and be added repeatedly.
        rest.clear();
        QString line = basBase::InvPrinter_getAnsiSubStr(piece, 5, rest);
        EXPECT_EQ(cp950(line).size(), 5);
        // The text has no "?" of its own, so one here would mean a character cut in half.
        EXPECT_FALSE(line.contains(u'?'));
        all += line.trimmed();
    }
    // Trimming a line removes its fill but also any blank of the text at the line's edge, so both
    // sides are compared without blanks.
    QString compact = text;
    compact.remove(u' ');
    all.remove(u' ');
    EXPECT_EQ(all, compact);
}

// A width of 0 returns an empty line, leaves the rest alone and shows one box naming the routine.
TEST_F(SplitLine, AWidthBelowOneShowsTheErrorBox)
{
    QString rest = QStringLiteral("before");
    EXPECT_EQ(basBase::InvPrinter_getAnsiSubStr(QStringLiteral("abc"), 0, rest), QString());
    EXPECT_EQ(rest, QStringLiteral("before"));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("InvPrinter_getAnsiSubStr")));
}

}  // namespace
