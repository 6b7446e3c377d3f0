// SQL text literals and the small text routines of the table loaders and file
// readers. None of them throws or logs: a failing step is skipped.
#include "basBase.h"
#include "VbRuntime.h"

#include <Cp950.h>

namespace basBase {
namespace {

// Quotes are doubled first, then blanks cut at the ends: "  O'Neil " gives 'O''Neil' with
// trimLeading and '  O''Neil' without it. Only blanks are cut, not tabs or line ends, and a text
// of nothing but blanks gives ''.
QString quoted(const QVariant& value, bool trimLeading)
{
    QString text = vb::CStr(value);
    text.replace(u'\'', QStringLiteral("''"));
    qsizetype begin = 0, end = text.size();
    if (trimLeading)
        while (begin < end && text[begin] == u' ')
            ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return u'\'' + text.mid(begin, end - begin) + u'\'';
}

bool isQuoteChar(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The lowest character from `from` upward that is not `avoid` and nowhere in
// the text.
QChar placeholderFor(const QString& text, char16_t from, const QString& avoid)
{
    for (char16_t c = from; c < 0xD800; ++c) {
        QChar candidate(c);
        if (QString(candidate).compare(avoid, Qt::CaseInsensitive) != 0 && !text.contains(candidate))
            return candidate;
    }
    return QChar();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QString QuotStr(const QVariant& value)
{
    return quoted(value, true);
}

QVariant QuotStrV(const QVariant& value)
{
    return quoted(value, true);
}

QVariant QuotStrR(const QVariant& value)
{
    return quoted(value, false);
}

// Nothing takes the place of a removed line end, so the last word of one line joins the first of
// the next.
QVariant RemoveCRLF(const QVariant& value)
{
    QString text = vb::CStr(value);
    text.remove(QStringLiteral("\r\n"));
    text.remove(u'\n');
    text.remove(u'\r');
    return text;
}

// The two ends are tested separately and need not match: 'ab" gives ab, and 'ab loses just its
// first character. Null and texts shorter than two characters come back as the value itself, not
// as text.
QVariant UnQuote(const QVariant& value)
{
    if (vb::IsNull(value))
        return value;
    QString text = vb::CStr(value);
    if (text.size() < 2)
        return value;
    if (text == QStringLiteral("''"))
        return QString();
    qsizetype start = 0, length = text.size();
    if (isQuoteChar(text.front())) {
        start = 1;
        --length;
    }
    if (isQuoteChar(text.back()))
        --length;
    if (length < 1)
        return value;
    return text.mid(start, length);
}

// Delimiters that must not split are swapped for characters absent from the text, the text is
// split, and each part gets them back. With a comma and the quote ", the text a,"b,c",d gives
// three parts, the middle one "b,c".
QStringList SplitQuoted(const QString& text, const QString& delimiter, const QString& quote, bool collapse,
                        const QString& escape, bool dropEscape, bool stripQuotes)
{
    if (text.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {text};
    QString work = text;
    QChar inQuotes = placeholderFor(work, 1, delimiter);
    QChar escaped;
    if (!escape.isEmpty()) {
        // The search starts one above the first placeholder, so the two can never be the same
        // character.
        escaped = placeholderFor(work, inQuotes.unicode() + 1, escape);
        work.replace(escape + delimiter, QString(escaped));
    }
    // One pass only halves a run: three delimiters become two, so it repeats until no pair is
    // left.
    if (collapse)
        while (work.contains(delimiter + delimiter))
            work.replace(delimiter + delimiter, delimiter);
    if (!quote.isEmpty()) {
        bool inside = false;
        for (qsizetype i = 0; i < work.size(); ++i) {
            if (QStringView(work).mid(i).startsWith(quote))
                inside = !inside;
            // Only a one-character delimiter is shielded; a longer one splits inside quotes too.
            // An unclosed quote shields everything after it.
            if (inside && work[i] == delimiter.front() && delimiter.size() == 1)
                work[i] = inQuotes;
        }
    }
    QStringList parts = work.split(delimiter);
    for (QString& part : parts) {
        part.replace(inQuotes, delimiter);
        if (stripQuotes && !quote.isEmpty())
            part.remove(quote);
        // Put back after the quotes are removed, so a quote character within the escape text
        // survives.
        if (!escaped.isNull())
            part.replace(escaped, dropEscape ? delimiter : escape + delimiter);
    }
    return parts;
}

QString URLDecode(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString plus = text;
    // Must come before the % decoding, or the plus that %2B stands for would turn into a blank
    // too.
    plus.replace(u'+', u' ');
    QByteArray in = platform::Cp950::encode(plus);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // The value of the hex digits among the next two, up to the first that
        // is no hex digit ("%4G" gives 4, "%G4" gives 0).
        int value = 0;
        for (qsizetype j = i + 1; j < i + 3 && j < in.size(); ++j) {
            int digit = hexDigit(in[j]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        out.append(char(value));
        i += 2;
    }
    return out.isEmpty() ? QString() : UTF8ToStr(out, int(out.size()));
}

}  // namespace basBase
