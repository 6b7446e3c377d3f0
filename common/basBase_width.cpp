// Big5 byte-width layout: receipt printers, label printers and the customer
// display lay text out in columns counted in bytes of the code-page-950 text
// (a Latin character one byte, a Chinese one two). All cutting happens on the
// CP950 bytes and the bytes go back through the one converter, so trail
// bytes such as 0x5C "\" and 0x7C "|" are never seen as characters.
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Cp950.h>

namespace basBase {
namespace {

// The value's text cut to at most width bytes. A cut through a double-byte
// character leaves its first byte, which converts back as one "?", so the
// result is exactly as wide as the bytes kept.
QString cutToWidth(const QVariant& value, int width, int& byteCount)
{
    QByteArray bytes = platform::Cp950::encode(vb::CStr(value));
    if (bytes.size() > width)
        bytes.truncate(width);
    byteCount = int(bytes.size());
    return platform::Cp950::decode(bytes);
}

QString filled(const QVariant& value, int width, QChar fill, bool fillInFront)
{
    if (width < 0)
        return {};
    int count = 0;
    QString text = cutToWidth(value, width, count);
    QString padding(width - count, fill);
    return fillInFront ? padding + text : text + padding;
}

// NUL as one blank (optional) and the full-width blank as two.
QString withBlanks(QString text, bool replaceNul)
{
    if (replaceNul)
        text.replace(QChar(u'\0'), QChar(u' '));
    text.replace(QChar(0x3000), QStringLiteral("  "));
    return text;
}

// The bytes from start (counted from 1) on, count of them; "" for a start
// below 1 or a negative count.
QByteArray bytesAt(const QByteArray& bytes, int start, int count)
{
    if (start < 1 || count < 0)
        return {};
    return bytes.mid(start - 1, count);
}

}  // namespace

QString PadLeftB(const QVariant& value, int width)
{
    return filled(value, width, u' ', true);
}

QString PadRightB(const QVariant& value, int width)
{
    return filled(value, width, u' ', false);
}

QString ZeroPadB(const QVariant& value, int width)
{
    return filled(value, width, u'0', true);
}

QString MidAnsi(const QByteArray& bytes, int start, int count)
{
    return withBlanks(platform::Cp950::decode(bytesAt(bytes, start, count)), true);
}

QString MidAnsiTrim(const QByteArray& bytes, int start, int count)
{
    return vb::Trim(withBlanks(platform::Cp950::decode(bytesAt(bytes, start, count)), false));
}

QString AnsiToStr(const QByteArray& bytes)
{
    return vb::Trim(withBlanks(platform::Cp950::decode(bytes), true));
}

QString InvPrinter_getAnsiSubStr(const QVariant& value, qint16 width, QString& rest)
{
    try {
        if (width < 1)
            throw platform::AppError(5, QStringLiteral("Invalid procedure call or argument"));
        const QByteArray text = platform::Cp950::encode(vb::CStr(value));
        QByteArray field;
        field.reserve(width);
        qsizetype next = 0;  // the next text byte to place
        for (int position = 1; position <= width; ++position) {
            if (next >= text.size()) {
                field.append(' ');
                continue;
            }
            bool lead = static_cast<unsigned char>(text[next]) >= 0x80 && next + 1 < text.size();
            if (lead && position == width) {
                // No room for both halves: the whole character goes to the rest.
                field.append(' ');
                break;
            }
            if (lead) {
                field.append(text.mid(next, 2));
                next += 2;
                ++position;
            } else {
                field.append(text[next++]);
            }
        }
        if (next < text.size())
            rest = platform::Cp950::decode(QByteArrayView(text).sliced(next));
        return platform::Cp950::decode(field);
    } catch (...) {
        ShowError(QStringLiteral("InvPrinter_getAnsiSubStr"));
        return {};
    }
}

}  // namespace basBase
