// Byte arrays, hex, UTF-8 and checksums: hex texts of bytes, texts and 32-bit
// numbers and back, hex dumps for logs, UTF-8 encoding and decoding, copying
// and growing byte arrays, one bit of a number, and a simple text checksum.
// Hex is written upper-case and read in either case; a group of digits is
// read up to its first character that is no hex digit ("1Z" is 1, "Z1" 0).
#include "basBase.h"
#include "VbRuntime.h"

#include <AppError.h>
#include <Cp950.h>

#include <QDateTime>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>

namespace basBase {
namespace {

int hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// The value of a group of hex digits, read up to its first non-digit.
quint32 hexValue(QStringView digits)
{
    quint32 value = 0;
    for (QChar c : digits) {
        int d = hexDigitValue(c);
        if (d < 0)
            break;
        value = value << 4 | quint32(d);
    }
    return value;
}

QString hexByte(quint8 byte)
{
    return QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

// The text's UTF-16 code units, each low byte first ("AB" is 41 00 42 00).
QByteArray utf16Bytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QString dump(const QByteArray& bytes, qint16 perLine)
{
    QString out;
    int onLine = 0;
    for (char byte : bytes) {
        if (onLine == perLine) {
            out += QStringLiteral("\r\n");
            onLine = 0;
        }
        if (onLine == 0)
            out += u'.';
        out += hexByte(quint8(byte)) + u' ';
        ++onLine;
    }
    return out;
}

// A character's code in code page 950 as the runtime's Asc gives it: one byte,
// or the two bytes of a double-byte character as a signed 16-bit value.
qint32 codePageCode(QChar c)
{
    QByteArray bytes = platform::Cp950::encode(QStringView(&c, 1));
    if (bytes.size() == 2)
        return qint16(quint16(quint8(bytes[0]) << 8 | quint8(bytes[1])));
    return quint8(bytes[0]);
}

[[noreturn]] void subscriptOutOfRange()
{
    throw platform::AppError(9, QStringLiteral("Subscript out of range"));
}

}  // namespace

QString ByteToHex(const QVariant& value)
{
    return hexByte(quint8(vb::CLng(value) & 0xFF));
}

QString BytesToHex(const QByteArray& bytes)
{
    QString out;
    for (char byte : bytes)
        out += hexByte(quint8(byte));
    return out;
}

QString StrToHex(const QString& text)
{
    QString out;
    for (QChar c : text)
        out += hexByte(quint8(codePageCode(c) & 0xFF));
    return out;
}

QString HexOut(const QString& text)
{
    try {
        return BytesToHex(utf16Bytes(text));
    } catch (...) {
        ShowError(QStringLiteral("HexOut"));
        return {};
    }
}

quint8 HexByteAt(const QString& hex, int pair)
{
    if (pair < 1 || hex.size() < 2 * qsizetype(pair))
        return 0;
    return quint8(hexValue(QStringView(hex).mid(2 * (pair - 1), 2)));
}

QString HexToStr(const QString& hex)
{
    QString out;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        char byte = char(hexValue(QStringView(hex).mid(i, 2)));
        // A lone byte from 0x81 on opens a double-byte character and has no
        // character of its own: it comes out as "?", as the converter gives it.
        out += platform::Cp950::decode(QByteArrayView(&byte, 1));
    }
    return out;
}

QByteArray HexToBytes(const QString& hex)
{
    QString even = hex.size() % 2 ? u'0' + hex : hex;
    QByteArray bytes;
    bytes.reserve(even.size() / 2);
    for (qsizetype i = 0; i < even.size(); i += 2)
        bytes.append(char(hexValue(QStringView(even).mid(i, 2))));
    return bytes;
}

QList<qint32> HexToLongs(const QString& hex)
{
    QList<qint32> longs;
    for (qsizetype i = 0; i + 8 <= hex.size(); i += 8)
        longs.append(qint32(hexValue(QStringView(hex).mid(i, 8))));
    return longs;
}

QString LongsToHex(const QList<qint32>& longs)
{
    QString out;
    for (qint32 value : longs)
        out += QString::number(quint32(value), 16).toUpper().rightJustified(8, u'0');
    return out;
}

QString RandomHexByte()
{
    // Seeded once per program run from the clock.
    static std::mt19937 generator(quint32(QDateTime::currentMSecsSinceEpoch()));
    static std::uniform_real_distribution<double> unit(0.0, 1.0);
    return hexByte(quint8(qint32(vb::RoundHalfEven(unit(generator) * 256)) & 0xFF));
}

QString HexDump(const QString& text, qint16 perLine)
{
    try {
        return dump(utf16Bytes(text), perLine);
    } catch (...) {
        ShowError(QStringLiteral("HexDump"));
        return {};
    }
}

QString HexDumpA(const QByteArray& bytes, qint16 perLine)
{
    try {
        if (bytes.isEmpty())
            subscriptOutOfRange();
        return dump(bytes, perLine);
    } catch (...) {
        ShowError(QStringLiteral("HexDumpA"));
        return {};
    }
}

QByteArray EncodeToBytes(const QString& text)
{
    try {
        return text.toUtf8();
    } catch (...) {
        ShowError(QStringLiteral("basBase_EncodeToBytes"));
        return {};
    }
}

QString UTF8ToStr(const QByteArray& bytes, int count)
{
    if (bytes.isEmpty())
        subscriptOutOfRange();
    return QString::fromUtf8(bytes.left(std::max(count, 0)));
}

bool BArrayCopy(const QByteArray& source, QByteArray& target, const QVariant& count)
{
    try {
        qsizetype n = vb::IsEmpty(count) ? source.size() : vb::CLng(count);
        for (qsizetype i = 0; i < n; ++i) {
            if (i >= source.size() || i >= target.size())
                subscriptOutOfRange();  // the target is never grown
            target[i] = source[i];
        }
        return true;
    } catch (...) {
        ShowError(QStringLiteral("BArrayCopy"));
        return false;
    }
}

bool BArrayMove(const QByteArray& source, QByteArray& target, const QVariant& offset)
{
    if (source.isEmpty())
        return false;
    try {
        qsizetype at = vb::IsEmpty(offset) ? 0 : vb::CLng(offset);
        if (at < 0)
            subscriptOutOfRange();
        if (target.size() < at + source.size())
            target.resize(at + source.size(), '\0');
        target.replace(at, source.size(), source);
        return true;
    } catch (...) {
        ShowError(QStringLiteral("BArrayMove"));
        return false;
    }
}

bool BArrayAppend(const QByteArray& source, QByteArray& target, const QVariant& count)
{
    if (source.isEmpty())
        subscriptOutOfRange();
    qsizetype n = vb::IsEmpty(count) ? source.size() : vb::CLng(count);
    if (n < 0)
        subscriptOutOfRange();
    target.append(source.left(std::min(n, source.size())));
    return true;
}

bool GetBit(const QVariant& value, const QVariant& bitNumber, int& bit)
{
    try {
        double number = vb::CDbl(value);
        qint32 n = vb::CLng(bitNumber);
        if (n < 0 || n > 7)
            return false;
        double whole = std::floor(number / double(1 << n));
        bit = int(std::fmod(whole, 2.0));
        return true;
    } catch (...) {
        ShowError(QStringLiteral("GetBit"));
        return false;
    }
}

qint32 StrChkSum(const QString& text)
{
    if (text.size() > 32767)
        throw platform::AppError(6, QStringLiteral("Overflow"));
    qint64 sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qint64 code = codePageCode(text[i]);
        sum += code * code * (i + 1);
        if (sum > std::numeric_limits<qint32>::max())
            throw platform::AppError(6, QStringLiteral("Overflow"));
    }
    return qint32(sum);
}

bool ChkSumOK(const QString& text, qint32 expected)
{
    return StrChkSum(text) == expected;
}

void HexLongsSelfTest()
{
    (void)LongsToHex(HexToLongs(QStringLiteral("FEDCBA9876543210")));
}

}  // namespace basBase
