// The converter works on two tables built once from glibc's iconv "CP950":
// byte codes to Unicode and Unicode (BMP) to byte codes. Table lookups keep the
// hot paths (print-file import, grid and ticket layout) free of iconv calls and
// make the "?" rules exact.
#include "Cp950.h"

#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace platform::Cp950 {
namespace {

constexpr char16_t kUnmapped = 0xFFFF;     // in the decode table
constexpr quint16 kNoCode = 0xFFFF;        // in the encode table (no trail byte is 0xFF)

struct Tables {
    std::array<char16_t, 256> single{};     // single-byte codes
    std::array<bool, 256> lead{};           // bytes that open a double-byte code
    std::vector<char16_t> pair;             // index lead*256+trail
    std::vector<quint16> code;              // index: UTF-16 code unit (BMP)

    Tables() : pair(65536, kUnmapped), code(65536, kNoCode)
    {
        iconv_t toUnicode = iconv_open("UTF-16LE", "CP950");
        iconv_t fromUnicode = iconv_open("CP950", "UTF-16LE");
        for (int b = 0; b < 256; ++b) {
            char in[1] = {char(b)};
            char16_t out = kUnmapped;
            int r = convert(toUnicode, in, 1, &out);
            single[b] = r == 0 ? out : kUnmapped;
            lead[b] = r == EINVAL;
        }
        for (int l = 0x81; l <= 0xFE; ++l) {
            if (!lead[l])
                continue;
            for (int t = 0x40; t <= 0xFE; ++t) {
                char in[2] = {char(l), char(t)};
                char16_t out = kUnmapped;
                if (convert(toUnicode, in, 2, &out) == 0)
                    pair[l * 256 + t] = out;
            }
        }
        for (int u = 0; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            char16_t in = char16_t(u);
            unsigned char out[4];
            char* inp = reinterpret_cast<char*>(&in);
            char* outp = reinterpret_cast<char*>(out);
            size_t inLeft = 2, outLeft = sizeof out;
            iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
            if (iconv(fromUnicode, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
                continue;
            size_t n = sizeof out - outLeft;
            if (n == 1)
                code[u] = out[0];
            else if (n == 2)
                code[u] = quint16(out[0] << 8 | out[1]);
        }
        iconv_close(toUnicode);
        iconv_close(fromUnicode);
    }

    // 0 on success, else the errno iconv gave (EINVAL: input cut short).
    static int convert(iconv_t cd, char* in, size_t len, char16_t* out)
    {
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = len, outLeft = sizeof(char16_t);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) == size_t(-1))
            return errno;
        return inLeft == 0 && outLeft == 0 ? 0 : EILSEQ;
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

}  // namespace

bool isLeadByte(unsigned char byte)
{
    return tables().lead[byte];
}

QByteArray encode(QStringView text)
{
    const Tables& t = tables();
    // Written through a pointer into room for the longest result (two bytes
    // a character): a day's export is megabytes, one append per byte was
    // the most of its encoding.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* next = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // outside the BMP: code page 950 has none of these
            *next++ = '?';
            continue;
        }
        quint16 c = (u >= 0xD800 && u <= 0xDFFF) ? kNoCode : t.code[u];
        if (c == kNoCode) {
            *next++ = '?';
        } else if (c > 0xFF) {
            *next++ = char(c >> 8);
            *next++ = char(c & 0xFF);
        } else {
            *next++ = char(c);
        }
    }
    out.truncate(next - out.data());
    return out;
}

QString decode(QByteArrayView bytes)
{
    const Tables& t = tables();
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        unsigned char b = bytes[i];
        if (!t.lead[b]) {
            out.append(t.single[b] == kUnmapped ? QChar('?') : QChar(t.single[b]));
            continue;
        }
        if (i + 1 >= bytes.size()) {  // a double-byte character cut at the end
            out.append(QChar('?'));
            break;
        }
        unsigned char trail = bytes[i + 1];
        if (!isTrailByte(trail)) {     // broken pair: the next byte stands alone
            out.append(QChar('?'));
            continue;
        }
        char16_t u = t.pair[b * 256 + trail];
        out.append(u == kUnmapped ? QChar('?') : QChar(u));
        ++i;
    }
    return out;
}

int byteWidth(QStringView text)
{
    const Tables& t = tables();
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        quint16 c = (u >= 0xD800 && u <= 0xDFFF) ? kNoCode : t.code[u];
        width += (c != kNoCode && c > 0xFF) ? 2 : 1;
    }
    return width;
}

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith(kByteOrderMark) ? bytes.sliced(kByteOrderMark.size()) : bytes;
}

bool isUtf8Instead(QByteArrayView bytes)
{
    if (bytes.startsWith(kByteOrderMark))
        return true;
    if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; }))
        return false;  // ASCII alone is both
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8(bytes);
    return !utf8.hasError();
}

QString notCp950Text(const QString& path)
{
    return QStringLiteral("設定檔不是Big5(CP950)編碼(可能存成了UTF-8), 其中的中文會讀錯, 請改以Big5存檔:") + path;
}

}  // namespace platform::Cp950
