/*
 * Feeds tables of inputs to the text helpers of basBase: quoting for SQL, removing quotes and line
 * breaks, splitting and URL decoding. Each row stands alone and goes straight from input to
 * result. Several helpers take and return QVariant, so null values are covered beside empty text,
 * and most results are compared as text.
 */
#include <basBase.h>

#include <QDate>
#include <gtest/gtest.h>

namespace {

// A null that still has the type QString, unlike QVariant(), which has no type at all.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

TEST(QuotStr, MakesTheSqlTextLiteral)
{
    // QuotStr trims spaces at both ends, QuotStrR only at the right. A leading tab stays, and a
    // quote inside is doubled: it's becomes 'it''s'.
    struct Case {
        QVariant value;
        QString quoted, quotedRight;
    } cases[] = {
        {QString(), "''", "''"},
        {kNull, "''", "''"},
        {QVariant(), "''", "''"},
        {QStringLiteral("  a b  "), "'a b'", "'  a b'"},
        {QStringLiteral("it's"), "'it''s'", "'it''s'"},
        {QStringLiteral("O'Brien "), "'O''Brien'", "'O''Brien'"},
        {QStringLiteral("\tx"), "'\tx'", "'\tx'"},
        {QStringLiteral("  "), "''", "''"},
        {12, "'12'", "'12'"},
        {1.5, "'1.5'", "'1.5'"},
        {true, "'True'", "'True'"},
        {QStringLiteral("Joe's 麵"), QStringLiteral("'Joe''s 麵'"), QStringLiteral("'Joe''s 麵'")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(basBase::QuotStr(c.value), c.quoted) << c.value.toString().toStdString();
        EXPECT_EQ(basBase::QuotStrV(c.value).toString(), c.quoted);
        EXPECT_EQ(basBase::QuotStrR(c.value).toString(), c.quotedRight);
    }
}

TEST(UnQuote, TakesOneQuoteOffEachEnd)
{
    // Each end is treated by itself, so the two marks need not match. Doubled quotes inside stay
    // doubled, which means that UnQuote does not fully undo QuotStr.
    struct Case {
        QVariant value;
        QVariant result;
    } cases[] = {
        {QStringLiteral("'abc'"), QStringLiteral("abc")},
        {QStringLiteral("'abc"), QStringLiteral("abc")},
        {QStringLiteral("abc\""), QStringLiteral("abc")},
        {QStringLiteral("'a\""), QStringLiteral("a")},
        {QStringLiteral("''"), QString()},
        {QStringLiteral("\"\""), QStringLiteral("\"\"")},
        {QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("'it''s'"), QStringLiteral("it''s")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::UnQuote(c.value).toString(), c.result.toString()) << c.value.toString().toStdString();
    // Checked with isNull, because as text a null and an empty string look the same.
    EXPECT_TRUE(basBase::UnQuote(kNull).isNull());
}

TEST(RemoveCRLF, RemovesEveryLineBreak)
{
    EXPECT_EQ(basBase::RemoveCRLF(QStringLiteral("a\r\nb\nc\r")).toString(), QStringLiteral("abc"));
    EXPECT_EQ(basBase::RemoveCRLF(kNull).toString(), QString());
}

TEST(SplitQuoted, HonoursQuotesCollapseAndEscapes)
{
    using L = QStringList;
    // With collapse, empty parts are dropped. An escaped separator does not split, and dropEscape
    // then decides whether a^,b comes back as a,b. Empty text gives no parts, not one empty part.
    struct Case {
        QString text, quote, escape;
        bool collapse, dropEscape, strip;
        QStringList parts;
    } cases[] = {
        {"a,'b,c',d", "'", "", false, false, true, L{"a", "b,c", "d"}},
        {"a,'b,c',d", "'", "", false, false, false, L{"a", "'b,c'", "d"}},
        {"a,,b", "", "", true, false, false, L{"a", "b"}},
        {"a,,b", "", "", false, false, false, L{"a", "", "b"}},
        {"a^,b,c", "", "^", false, true, false, L{"a,b", "c"}},
        {"a^,b,c", "", "^", false, false, false, L{"a^,b", "c"}},
        {"", "'", "", false, false, false, L{}},
    };
    // The call takes collapse before escape, an order that differs from the fields of Case.
    for (const Case& c : cases)
        EXPECT_EQ(basBase::SplitQuoted(c.text, QStringLiteral(","), c.quote, c.collapse, c.escape, c.dropEscape, c.strip),
                  c.parts)
            << c.text.toStdString();
}

TEST(URLDecode, DecodesPlusPercentAndUtf8)
{
    // The three bytes E4 B8 AD form one character, so they must be decoded together. %2B stays a
    // plus and is not turned into a space. In %4G just the 4 counts as a hex digit, giving
    // character 4.
    struct Case {
        QString in, out;
    } cases[] = {
        {"a+b%20c", "a b c"},
        {"%E4%B8%AD", QStringLiteral("中")},
        {"%2B", "+"},
        {"%4G", QString(QChar(4))},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(basBase::URLDecode(c.in), c.out) << c.in.toStdString();
}

}  // namespace
