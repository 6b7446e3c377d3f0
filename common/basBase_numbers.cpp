// Routines for Taiwanese business forms: an amount as eight upper-case
// Chinese numerals, the check of a company's unified business number
// (統一編號), a typed number against a number pattern, a payment card's brand
// from its number, and a Chinese character's stroke count from its Big5 code.
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Cp950.h>

#include <array>

namespace basBase {
namespace {

// Integer and decimal positions of a number text or pattern: the characters
// before the first "." (all when there is none) and after it.
struct Positions {
    qsizetype whole = 0;
    qsizetype decimals = 0;
};

// "12.50" gives 2 and 2, "100" gives 3 and 0. A leading sign counts as a whole position, so "-12"
// gives 3.
Positions positionsOf(const QString& text)
{
    qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return {text.size(), 0};
    return {point, text.size() - point - 1};
}

// Big5 orders its frequent characters (from A440) and its less frequent ones
// (from C940) by stroke count; a few characters stand outside those runs.
struct StrokeRange {
    // Both ends belong to the range; a character standing alone has first equal to last.
    quint16 first, last;
    qint16 strokes;
};

// Rows are grouped by stroke count, not sorted by code, so a binary search would fail here. The
// ranges don't overlap, so a code matches at most one row.
constexpr std::array kStrokeRanges = {
    StrokeRange{0xA440, 0xA441, 1},
    StrokeRange{0xA442, 0xA453, 2}, StrokeRange{0xC940, 0xC944, 2},
    StrokeRange{0xA454, 0xA47E, 3}, StrokeRange{0xC945, 0xC94C, 3},
    StrokeRange{0xA4A1, 0xA4FD, 4}, StrokeRange{0xC94D, 0xC962, 4},
    StrokeRange{0xA4FE, 0xA5DF, 5}, StrokeRange{0xC963, 0xC9AA, 5},
    StrokeRange{0xA5E0, 0xA6E9, 6}, StrokeRange{0xC9AB, 0xCA59, 6},
    StrokeRange{0xA6EA, 0xA8C2, 7}, StrokeRange{0xCA5A, 0xCBB0, 7},
    StrokeRange{0xA260, 0xA260, 8}, StrokeRange{0xA8C3, 0xAB44, 8}, StrokeRange{0xCBB1, 0xCDDC, 8},
    StrokeRange{0xA259, 0xA259, 9}, StrokeRange{0xAB45, 0xADBB, 9}, StrokeRange{0xCDDD, 0xD0C7, 9},
    StrokeRange{0xF9DA, 0xF9DA, 9},
    StrokeRange{0xA25A, 0xA25A, 10}, StrokeRange{0xADBC, 0xB0AD, 10}, StrokeRange{0xD0C8, 0xD44A, 10},
    StrokeRange{0xA25B, 0xA25C, 11}, StrokeRange{0xB0AE, 0xB3C2, 11}, StrokeRange{0xD44B, 0xD850, 11},
    StrokeRange{0xB3C3, 0xB6C2, 12}, StrokeRange{0xD851, 0xDCB0, 12}, StrokeRange{0xF9DB, 0xF9DB, 12},
    StrokeRange{0xA25D, 0xA25D, 13}, StrokeRange{0xA25F, 0xA25F, 13}, StrokeRange{0xB6C3, 0xB9AB, 13},
    StrokeRange{0xC6A1, 0xC6A1, 13}, StrokeRange{0xDCB1, 0xE0EF, 13}, StrokeRange{0xF9D6, 0xF9D6, 13},
    StrokeRange{0xF9D8, 0xF9D8, 13},
    StrokeRange{0xB9AC, 0xBBF4, 14}, StrokeRange{0xE0F0, 0xE4E5, 14}, StrokeRange{0xF9DC, 0xF9DC, 14},
    StrokeRange{0xA261, 0xA261, 15}, StrokeRange{0xBBF5, 0xBEA6, 15}, StrokeRange{0xE4E6, 0xE8F3, 15},
    StrokeRange{0xA25E, 0xA25E, 16}, StrokeRange{0xBEA7, 0xC074, 16}, StrokeRange{0xE8F4, 0xECB8, 16},
    StrokeRange{0xF9D7, 0xF9D7, 16}, StrokeRange{0xF9D9, 0xF9D9, 16},
    StrokeRange{0xC075, 0xC24E, 17}, StrokeRange{0xECB9, 0xEFB6, 17},
    StrokeRange{0xC24F, 0xC35E, 18}, StrokeRange{0xEFB7, 0xF1EA, 18},
    StrokeRange{0xC35F, 0xC454, 19}, StrokeRange{0xF1EB, 0xF3FC, 19},
    StrokeRange{0xC455, 0xC4D6, 20}, StrokeRange{0xF3FD, 0xF5BF, 20},
    StrokeRange{0xC4D7, 0xC56A, 21}, StrokeRange{0xF5C0, 0xF6D5, 21},
    StrokeRange{0xC56B, 0xC5C7, 22}, StrokeRange{0xF6D6, 0xF7CF, 22},
    StrokeRange{0xC5C8, 0xC5F0, 23}, StrokeRange{0xF7D0, 0xF8A4, 23},
    StrokeRange{0xC5F1, 0xC654, 24}, StrokeRange{0xF8A5, 0xF8ED, 24},
    StrokeRange{0xC655, 0xC664, 25}, StrokeRange{0xF8EE, 0xF96A, 25},
    StrokeRange{0xC665, 0xC66B, 26}, StrokeRange{0xF96B, 0xF9A1, 26},
    StrokeRange{0xC66C, 0xC675, 27}, StrokeRange{0xF9A2, 0xF9B9, 27},
    StrokeRange{0xC676, 0xC678, 28}, StrokeRange{0xF9BA, 0xF9C5, 28},
    StrokeRange{0xC679, 0xC67C, 29}, StrokeRange{0xF9C7, 0xF9CB, 29},
    StrokeRange{0xC67D, 0xC67D, 30}, StrokeRange{0xF9CC, 0xF9CF, 30},
    StrokeRange{0xF9D0, 0xF9D0, 31},
    StrokeRange{0xC67E, 0xC67E, 32}, StrokeRange{0xF9D1, 0xF9D1, 32},
    StrokeRange{0xF9C6, 0xF9C6, 33}, StrokeRange{0xF9D2, 0xF9D2, 33},
    StrokeRange{0xF9D3, 0xF9D3, 35},
    StrokeRange{0xF9D4, 0xF9D4, 36},
    StrokeRange{0xF9D5, 0xF9D5, 48},
};

}  // namespace

QString Num2Cstr8(const QVariant& value)
{
    static const QString numerals = QStringLiteral("零壹貳參肆伍陸柒捌玖");
    try {
        if (!vb::IsNumeric(value))
            return {};
        const QString text = vb::CStr(value);
        // The limit counts characters, not digits. The error is caught below, so the caller sees a
        // message and gets an empty string.
        if (text.size() > 8)
            throw platform::AppError(5, QStringLiteral("Invalid procedure call or argument"));
        // Starts with the leading zeros: "1234" gives four 零 and then 壹貳參肆. The size test above
        // keeps this count from going negative.
        QString result(8 - text.size(), numerals[0]);
        for (QChar c : text)
            if (c >= u'0' && c <= u'9')
                result += numerals[c.unicode() - u'0'];
        return result;
    } catch (...) {
        ShowError(QStringLiteral("basBase_Num2Cstr8"));
        return {};
    }
}

// Weighs the eight digits, adds up the digits of each product and wants a total divisible by 10.
// For 12345606 the parts are 1, 4, 3, 8, 5, 3 (from 12), 0 and 6, which make 30, so it passes.
bool CheckBNO(const QVariant& value)
{
    static const int weights[8] = {1, 2, 1, 2, 1, 2, 4, 1};
    try {
        const QString text = vb::CStr(value);
        if (text.size() != 8 || !vb::IsNumeric(text))
            return false;
        const bool seventhIsSeven = text[6] == u'7';
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            // A seventh digit of 7 gives 7 x 4 = 28, and 2 + 8 = 10, which may count as 1 or 0. It
            // is left out here and both readings are tried after the loop.
            if (i == 6 && seventhIsSeven)
                continue;
            int digit = text[i] >= u'0' && text[i] <= u'9' ? text[i].unicode() - u'0' : 0;
            int product = digit * weights[i];
            // The largest product is 9 x 4 = 36, so a tens part and a units part are enough.
            sum += product / 10 + product % 10;
        }
        // For 12345675 the other seven digits make 29; 29 fails but 29 + 1 = 30 passes, so the
        // number is accepted.
        if (seventhIsSeven)
            return sum % 10 == 0 || (sum + 1) % 10 == 0;
        return sum % 10 == 0;
    } catch (...) {
        ShowError(QStringLiteral("basBase_CheckBNO"));
        return false;
    }
}

// Returns 0 when the number fits the pattern and 1 when it doesn't. A result of 1 doesn't mean
// that formatted is empty.
qint16 IdCkNum(const QString& text, const QString& pattern, QString& formatted)
{
    try {
        formatted.clear();
        QString number = vb::Trim(text);
        const QString form = vb::Trim(pattern);
        bool anyDigit = false;
        for (qsizetype i = 0; i < number.size(); ++i) {
            QChar c = number[i];
            if (c >= u'0' && c <= u'9')
                anyDigit = true;
            else if ((c == u'+' || c == u'-') && i == 0)
                continue;
            else if (c != u'.')
                return 1;
        }
        // An empty text, a lone sign or a lone point is treated as zero and not refused.
        if (!anyDigit)
            number = QStringLiteral("0");
        if (form.isEmpty())
            return 1;
        // Filled in before the size test, so a number with too many digits returns 1 but still
        // hands back its formatted text.
        formatted = vb::Format(number, form);

        Positions given = positionsOf(number);
        Positions allowed = positionsOf(form);
        // Grouping commas hold no digit. "#,##0.00" has 5 characters before the point, less 1
        // comma, so it allows 4 whole positions and 2 decimals: 1234.56 fits, 12345.6 doesn't.
        allowed.whole -= form.count(u',');
        if ((given.whole == 0 && given.decimals == 0) || (allowed.whole == 0 && allowed.decimals == 0) ||
            given.whole > allowed.whole || given.decimals > allowed.decimals)
            return 1;
        formatted = vb::Format(number, form);
        return 0;
    } catch (...) {
        ShowError(QStringLiteral("IdCkNum"));
        return 1;
    }
}

// Goes by length and leading digits alone; no check digit is computed. Spaces or dashes count
// towards the length, so the number should come without them. An unknown pattern gives an empty
// string.
QString getCreditCardType(const QVariant& cardNumber)
{
    try {
        const QString number = vb::CStr(cardNumber);
        const qsizetype length = number.size();
        if (length < 13)
            return {};
        if ((length == 13 || length == 16) && number.startsWith(u'4'))
            return QStringLiteral("VISA");
        // The numeric test comes first so that CDbl gets only text it can convert; both 51 and 55
        // are included.
        if (length == 16 && vb::IsNumeric(number.left(2))) {
            double prefix = vb::CDbl(number.left(2));
            if (prefix >= 51 && prefix <= 55)
                return QStringLiteral("Master");
        }
        if (length == 15 && (number.startsWith(QStringLiteral("34")) || number.startsWith(QStringLiteral("37"))))
            return QStringLiteral("AE");
        if (length == 14 && number.startsWith(QStringLiteral("36")))
            return QStringLiteral("Diners");
        if ((length == 15 && (number.startsWith(QStringLiteral("1800")) || number.startsWith(QStringLiteral("2131")))) ||
            (length == 16 && number.startsWith(QStringLiteral("35"))))
            return QStringLiteral("JCB");
        // This prefix is settled here: a length outside 16 to 19 gives an empty string.
        if (number.startsWith(QStringLiteral("62")))
            return length >= 16 && length <= 19 ? QStringLiteral("銀聯卡") : QString();
        return {};
    } catch (...) {
        ShowError(QStringLiteral("basBase_getCreditCardType"));
        return {};
    }
}

qint16 Big5Strokes(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Only the first UTF-16 unit is looked at; the rest of the text is ignored.
    QByteArray bytes = platform::Cp950::encode(QStringView(text).left(1));
    // Single-byte characters such as Latin letters and digits have no stroke count and give 0.
    if (bytes.size() != 2)
        return 0;
    // The quint8 casts matter where char is signed: without them a byte of 0xA4 would be negative
    // and spoil the code. For 一 the bytes A4 and 40 make 0xA440, which the first row counts as 1
    // stroke.
    const quint16 code = quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
    for (const StrokeRange& range : kStrokeRanges)
        if (code >= range.first && code <= range.last)
            return range.strokes;
    // A two-byte character outside the table, such as a punctuation mark, gives 0, the same answer
    // as for empty text.
    return 0;
}

}  // namespace basBase
