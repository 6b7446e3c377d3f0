// Number words, validators and stroke counts.
#include "TestSupport.h"

#include <VbRuntime.h>
#include <basBase.h>

namespace {

using testsupport::ProgramFolderTest;

class Numbers : public ProgramFolderTest {};

TEST_F(Numbers, Num2Cstr8WritesEightNumerals)
{
    // Short values are led by zeros up to eight characters. 12.5 has four, so four zeros lead, and
    // as the point yields no numeral the result has seven numerals.
    struct Case {
        QVariant value;
        QString words;
    } cases[] = {
        {1234, "零零零零壹貳參肆"},
        {0, "零零零零零零零零"},
        {12.5, "零零零零壹貳伍"},
        {QStringLiteral("98765"), "零零零玖捌柒陸伍"},
        {12345678, "壹貳參肆伍陸柒捌"},
        {QStringLiteral("abc"), ""},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::Num2Cstr8(c.value), c.words) << vb::CStr(c.value).toStdString();
    // Must come before the nine-digit call, because shownMessages adds up over the test.
    EXPECT_TRUE(shownMessages.isEmpty());

    // Nine digits exceed the eight places: the result is empty and a message is shown.
    EXPECT_EQ(basBase::Num2Cstr8(123456789), QString());
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("(basBase_Num2Cstr8)")));
}

TEST(CheckBNO, ChecksTheUnifiedBusinessNumber)
{
    // Weights 1, 2, 1, 2, 1, 2, 4, 1 apply, and the digits of the products are added. 10000009
    // gives 1 + 9 = 10 and passes, 10000008 gives 9 and fails. In 00000079 the seven yields 28, so
    // 2 + 8 = 10, which may count as 1 instead: 1 + 9 = 10 passes.
    struct Case {
        QVariant value;
        bool valid;
    } cases[] = {
        {QStringLiteral("10000009"), true},
        {QStringLiteral("10000008"), false},
        {QStringLiteral("00000079"), true},    // only through the rule for a seventh "7"
        {QStringLiteral("00000070"), true},
        {QStringLiteral("00000071"), false},
        {QStringLiteral("04595257"), true},
        {QStringLiteral("1234567"), false},
        {QStringLiteral("123456789"), false},
        {QStringLiteral("1000000a"), false},
        {10000009, true},
        {QVariant(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::CheckBNO(c.value), c.valid) << vb::CStr(c.value).toStdString();
}

TEST_F(Numbers, IdCkNumChecksATypedNumberAgainstAPattern)
{
    // Result 0 means the text fits the pattern, 1 that it does not. #,##0.00 has four whole places
    // and two decimals, so 12345 and 1.234 are refused, yet still come back formatted. A minus
    // sign takes a place: with ##0, -12 fits and -123 does not.
    struct Case {
        QString text, pattern;
        int result;
        QString formatted;
    } cases[] = {
        {"1234.5", "#,##0.00", 0, "1,234.50"},
        {"12345", "#,##0.00", 1, "12,345.00"},
        {"1.234", "#,##0.00", 1, "1.23"},
        {"12a", "#,##0.00", 1, ""},
        {"", "#,##0.00", 0, "0.00"},
        {"1-2", "#,##0.00", 1, ""},
        {" 99 ", "#,##0.00", 0, "99.00"},
        {"-12", "##0", 0, "-12"},
        {"-123", "##0", 1, "-123"},
        {"+5", "##0", 0, "5"},
        {"5", "", 1, ""},
        {"1.2.3", "#,##0.00", 1, "1.2.3"},
    };
    for (const Case& c : cases) {
        // A start value that must be overwritten even in refused rows, where some expect empty
        // text.
        QString formatted = QStringLiteral("before");
        EXPECT_EQ(basBase::IdCkNum(c.text, c.pattern, formatted), c.result) << c.text.toStdString();
        EXPECT_EQ(formatted, c.formatted) << c.text.toStdString();
    }
    EXPECT_TRUE(shownMessages.isEmpty());
}

TEST(CardType, TellsTheBrandFromTheNumber)
{
    // Prefix and length decide together: 62 with 16 or 19 digits has a brand, with 15 it has none.
    struct Case {
        QString number, brand;
    } cases[] = {
        {"4111111111111111", "VISA"}, {"4222222222222", "VISA"},      {"5212345678901234", "Master"},
        {"5512345678901234", "Master"}, {"5612345678901234", ""},     {"371234567890123", "AE"},
        {"341234567890123", "AE"},     {"36123456789012", "Diners"},  {"180012345678901", "JCB"},
        {"213112345678901", "JCB"},    {"3512345678901234", "JCB"},   {"6212345678901234", "銀聯卡"},
        {"6212345678901234567", "銀聯卡"}, {"621234567890123", ""},   {"411111111111", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::getCreditCardType(c.number), c.brand) << c.number.toStdString();
}

TEST(Big5Strokes, CountsFromTheBig5Code)
{
    // 中文 gives 4 and not 8, so the counts of several characters are not added up.
    struct Case {
        QString text;
        int strokes;
    } cases[] = {
        {"一", 1},  {"中", 4},  {"中文", 4}, {"許", 11}, {"功", 5},  {"餐", 16}, {"四", 5},
        {"A", 0},   {"", 0},    {"1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::Big5Strokes(c.text), c.strokes) << c.text.toStdString();
}

}  // namespace
